#include "model/workspaceworker.h"

#include <sys/resource.h>
#include <unistd.h>

CWorkspaceWorker::CWorkspaceWorker(resultHandler onResult, progressHandler onProgress)
    : m_onResult(std::move(onResult)),
      m_onProgress(std::move(onProgress)),
      m_thread([this] { Run(); })
{
}

CWorkspaceWorker::~CWorkspaceWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bQuit = true;
        m_pending.reset();
        m_bStop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

long CWorkspaceWorker::Request(const hexapodGeometry& geometry, const Pose& pose, float step, const motionLimits& limits)
{
    auto next = std::make_unique<request>();
    next->geometry = geometry;
    next->pose = pose;
    next->step = step;
    next->limits = limits;
    long generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        generation = ++m_nGeneration;
        next->generation = generation;
        m_pending = std::move(next);
        // The running computation is out of date: stop it.
        if (m_bRunning)
            m_bStop = true;
    }
    m_wake.notify_all();
    return generation;
}

void CWorkspaceWorker::Cancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nGeneration;
    m_pending.reset();
    if (m_bRunning)
        m_bStop = true;
}

bool CWorkspaceWorker::Busy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bRunning || m_pending;
}

void CWorkspaceWorker::Run()
{
    // Below the window's priority (the threads it starts inherit this), so
    // drawing never stutters while a workspace is computed.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    for (;;) {
        std::unique_ptr<request> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_bRunning = false;
            m_wake.wait(lock, [this] { return m_bQuit || m_pending; });
            if (m_bQuit)
                return;
            job = std::move(m_pending);
            m_bRunning = true;
            m_bStop = false;
        }

        auto result = std::make_shared<workspaceResult>();
        result->generation = job->generation;
        const long generation = job->generation;
        const WorkspaceResult outcome = ComputeWorkspace(
            job->geometry, job->pose, job->step, result->grid, &m_bStop,
            [this, generation](long checked) {
                if (m_onProgress)
                    m_onProgress(generation, checked);
            },
            0, job->limits);
        if (outcome == WorkspaceResult::Stopped) {
            ++m_nStopped;
            continue;
        }
        result->surface = BuildWorkspaceSurface(result->grid);
        {
            // A newer request came while the surface was built: drop this one.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bStop || generation != m_nGeneration) {
                ++m_nStopped;
                continue;
            }
        }
        if (m_onResult)
            m_onResult(result);
    }
}
