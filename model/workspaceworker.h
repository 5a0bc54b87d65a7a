#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "model/workspace.h"
#include "model/workspacesurface.h"

// One finished workspace: the grid and its surface, for one geometry and
// orientation.
struct workspaceResult {
    long generation = 0;  // the request it answers
    workspaceGrid grid;
    workspaceSurface surface;
};

// Recomputes the workspace on a thread of its own, so the window never
// waits for it. A new request stops the computation that is running (its
// result is dropped) and replaces one that has not started yet; only the
// newest request is ever answered.
//
// Threads: Request, Cancel and the destructor from one thread (the
// user-interface thread). The handlers run on the worker thread: they must
// hand their work to the user-interface thread themselves and must not call
// back into the worker.
class CWorkspaceWorker {
public:
    using resultHandler = std::function<void(std::shared_ptr<const workspaceResult>)>;
    using progressHandler = std::function<void(long generation, long checked)>;

    CWorkspaceWorker(resultHandler onResult, progressHandler onProgress);
    // Stops the computation and waits for the thread (a stop takes effect
    // within a few hundred grid points).
    ~CWorkspaceWorker();

    CWorkspaceWorker(const CWorkspaceWorker&) = delete;
    CWorkspaceWorker& operator=(const CWorkspaceWorker&) = delete;

    // Returns the request's generation number.
    // limits: the pose bounds the workspace keeps to.
    long Request(const hexapodGeometry& geometry, const Pose& pose, float step, const motionLimits& limits = {});
    // Drops the pending request and stops the running one.
    void Cancel();

    // Computations stopped before they finished, since construction.
    long StoppedCount() const { return m_nStopped.load(); }
    // Whether a request is waiting or being computed.
    bool Busy() const;

private:
    struct request {
        long generation = 0;
        hexapodGeometry geometry;
        Pose pose;
        float step = 0.25f;
        motionLimits limits;
    };

    void Run();

    resultHandler m_onResult;
    progressHandler m_onProgress;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::unique_ptr<request> m_pending;
    bool m_bRunning = false;
    bool m_bQuit = false;
    long m_nGeneration = 0;
    std::atomic<bool> m_bStop{false};
    std::atomic<long> m_nStopped{0};
    std::thread m_thread;
};
