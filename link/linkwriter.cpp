#include "link/linkwriter.h"

#include <algorithm>

namespace {

// A pose is written when the line has at most this much left to send: small
// enough that the machine stays within two batches of the user, large enough
// that the writer's wake-up never leaves the line idle between batches.
constexpr std::chrono::milliseconds kLead(4);

}  // namespace

CLinkWriter::CLinkWriter(LineWrite write, LineQueue queued, unsigned nBytesPerSecond)
    : m_write(std::move(write)), m_queued(std::move(queued)),
      m_fBytesPerSecond(nBytesPerSecond > 0 ? nBytesPerSecond : 1)
{
}

CLinkWriter::~CLinkWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
        DropAll();
        m_state = State::Closed;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CLinkWriter::Start(bool bCoalesce)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A write that found the line gone may still be on its way back.
    m_changed.wait(lock, [this] { return !m_bInFlight; });
    if (!m_thread.joinable())
        m_thread = std::thread(&CLinkWriter::Run, this);
    DropAll();
    m_state = State::Open;
    m_bCoalesce = bCoalesce;
    m_nReplaced = 0;
    m_recentBatches.clear();
    m_lineFreeAt = Clock::now();
}

void CLinkWriter::Finish(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_state != State::Open)
        return;
    m_state = State::Finishing;
    // Of poses that follow each other only the newest matters now.
    for (std::size_t i = 0; i + 1 < m_queue.size();) {
        if (m_queue[i].bPose && m_queue[i + 1].bPose) {
            m_nQueuedBytes -= m_queue[i].bytes.size();
            Complete(m_queue[i], false);
            m_queue.erase(m_queue.begin() + static_cast<std::ptrdiff_t>(i));
            ++m_nReplaced;
        } else {
            ++i;
        }
    }
    m_changed.notify_all();
    m_changed.wait_for(lock, timeout, [this] { return m_queue.empty() && !m_bInFlight; });
    DropAll();
    m_state = State::Closed;
    m_changed.notify_all();
}

void CLinkWriter::WaitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_bInFlight; });
}

bool CLinkWriter::WaitIdleFor(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return !m_bInFlight; });
}

bool CLinkWriter::QueuePose(const std::string& batch)
{
    return Queue(item{batch, true, nullptr}, true);
}

bool CLinkWriter::QueueBytes(const std::string& bytes)
{
    return Queue(item{bytes, false, nullptr}, false);
}

bool CLinkWriter::WriteAndWait(const std::string& bytes)
{
    auto done = std::make_shared<completion>();
    if (!Queue(item{bytes, false, done}, false))
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&done] { return done->bDone; });
    return done->bWritten;
}

bool CLinkWriter::Queue(item next, bool bMayReplace)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_state != State::Open)
        return false;
    if (bMayReplace && m_bCoalesce && !m_queue.empty() && m_queue.back().bPose) {
        m_nQueuedBytes += next.bytes.size();
        m_nQueuedBytes -= m_queue.back().bytes.size();
        m_queue.back() = std::move(next);
        ++m_nReplaced;
        m_changed.notify_all();
        return true;
    }
    m_changed.wait(lock, [&] {
        return m_state != State::Open || m_queue.empty() || m_nQueuedBytes + next.bytes.size() <= kMaxQueuedBytes;
    });
    if (m_state != State::Open)
        return false;
    m_nQueuedBytes += next.bytes.size();
    m_queue.push_back(std::move(next));
    m_changed.notify_all();
    return true;
}

void CLinkWriter::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStop) {
        if (m_queue.empty()) {
            m_changed.wait(lock);
            continue;
        }
        if (m_queue.front().bPose && m_bCoalesce && m_state == State::Open) {
            // The driver is asked without the lock: its answer may take the
            // link's own lock.
            lock.unlock();
            const int nDriverQueued = m_queued ? m_queued() : -1;
            lock.lock();
            if (m_bStop || m_queue.empty() || !m_queue.front().bPose || m_state != State::Open)
                continue;
            const Clock::duration backlog = LineBacklog(Clock::now(), nDriverQueued);
            if (backlog > kLead) {
                // A newer pose may replace this one meanwhile; Finish wakes us.
                m_changed.wait_for(lock, backlog - kLead);
                continue;
            }
        }

        item next = std::move(m_queue.front());
        m_queue.pop_front();
        m_nQueuedBytes -= next.bytes.size();
        m_bInFlight = true;
        m_changed.notify_all();  // room for a waiting caller
        lock.unlock();
        const WriteResult result = m_write(next.bytes.data(), next.bytes.size());
        lock.lock();
        m_bInFlight = false;

        if (result == WriteResult::Written) {
            const Clock::time_point now = Clock::now();
            const auto duration = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(static_cast<double>(next.bytes.size()) / m_fBytesPerSecond));
            m_lineFreeAt = std::max(m_lineFreeAt, now) + duration;
            if (next.bPose)
                CountBatch(now);
        }
        Complete(next, result == WriteResult::Written);
        if (result == WriteResult::LineClosed) {
            DropAll();
            m_state = State::Closed;
        }
        m_changed.notify_all();
    }
}

CLinkWriter::Clock::duration CLinkWriter::LineBacklog(Clock::time_point now, int nDriverQueued) const
{
    Clock::duration backlog = m_lineFreeAt > now ? m_lineFreeAt - now : Clock::duration::zero();
    if (nDriverQueued > 0) {
        const auto driver = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(nDriverQueued / m_fBytesPerSecond));
        backlog = std::max(backlog, driver);
    }
    return backlog;
}

void CLinkWriter::DropAll()
{
    for (item& dropped : m_queue)
        Complete(dropped, false);
    m_queue.clear();
    m_nQueuedBytes = 0;
}

void CLinkWriter::Complete(item& done, bool bWritten)
{
    if (done.done) {
        done.done->bDone = true;
        done.done->bWritten = bWritten;
    }
}

void CLinkWriter::CountBatch(Clock::time_point when)
{
    m_recentBatches.push_back(when);
    while (!m_recentBatches.empty() && when - m_recentBatches.front() > std::chrono::seconds(1))
        m_recentBatches.pop_front();
}

linkStats CLinkWriter::Stats() const
{
    const int nDriverQueued = m_queued ? m_queued() : -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    linkStats stats;
    stats.bOpen = m_state == State::Open;
    if (!stats.bOpen)
        return stats;
    const Clock::time_point now = Clock::now();
    stats.nBatchesPerSecond = static_cast<unsigned>(std::count_if(
        m_recentBatches.begin(), m_recentBatches.end(),
        [now](Clock::time_point t) { return now - t <= std::chrono::seconds(1); }));
    stats.nReplaced = m_nReplaced;
    const double lagSeconds = std::chrono::duration<double>(LineBacklog(now, nDriverQueued)).count()
        + static_cast<double>(m_nQueuedBytes) / m_fBytesPerSecond;
    stats.nLagMs = static_cast<unsigned>(lagSeconds * 1000.0 + 0.5);
    return stats;
}
