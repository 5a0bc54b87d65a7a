#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// What the line is doing, for the status line.
struct linkStats {
    bool bOpen = false;
    unsigned nBatchesPerSecond = 0;   // pose batches written during the last second
    unsigned long nReplaced = 0;      // poses replaced by a newer one since the link opened
    unsigned nLagMs = 0;              // line time still needed for everything handed over
};

// The one way out to a serial line. Everything written to the link goes
// through one queue, in order, and is written by the writer's own thread, so
// nobody who moves the platform ever waits for the line.
//
// A 42-byte pose batch takes 43.75 ms at 9600 baud, and every mover can ask
// for more poses than that. So pose batches are paced: the next one is
// written only when the line has (nearly) sent what it already has, judged by
// the line's byte rate and, where the driver reports it, by the kernel's
// output queue. A pseudo-terminal takes bytes at once and buffers 64 KiB, so
// the byte rate alone must do there. While a pose waits, a newer pose
// replaces it: the machine always gets the newest pose, at most about two
// batches behind the user, and the last pose of a motion is always sent.
//
// Raw bytes (single-servo commands, the communication test's text) are never
// replaced and never held back: they go out as soon as everything before
// them has. Nothing is ever written inside another item, and items keep the
// order in which they were handed over.
//
// With coalescing off, every pose is written in order as soon as the ones
// before it are, and the kernel queues what the line cannot carry yet, as the
// link always did.
//
// Threads: Queue*, WriteAndWait and Stats may be called from any thread.
// Start, Finish, WaitIdle and WaitIdleFor belong to the owner of the link (the
// user-interface thread). The line's write function is called on the
// writer's thread only, with no lock of the writer held.
class CLinkWriter {
public:
    enum class WriteResult { Written, Failed, LineClosed };
    // Writes all bytes to the line in one piece.
    using LineWrite = std::function<WriteResult(const char* pBytes, std::size_t nCount)>;
    // Bytes the driver still holds for the line; -1 when it cannot tell.
    using LineQueue = std::function<int()>;

    // More than this waiting in the queue makes the next caller wait for
    // room, as a full kernel queue always did; only reached when the line
    // is stuck or coalescing is off.
    static constexpr std::size_t kMaxQueuedBytes = 64 * 1024;

    CLinkWriter(LineWrite write, LineQueue queued, unsigned nBytesPerSecond);
    ~CLinkWriter();

    CLinkWriter(const CLinkWriter&) = delete;
    CLinkWriter& operator=(const CLinkWriter&) = delete;

    // The link has opened: take items from now on.
    void Start(bool bCoalesce);
    // The link is about to close: take nothing more, send what is queued
    // (only the newest of poses that follow each other) without pacing, and
    // wait for it up to the timeout; the rest is dropped.
    void Finish(std::chrono::milliseconds timeout);
    // Waits until no write is in progress (the owner aborts a stuck one).
    void WaitIdle();
    // The same for at most the timeout; false when a write is still in
    // progress then.
    bool WaitIdleFor(std::chrono::milliseconds timeout);

    // A whole pose batch; replaces the last queued item when that is an
    // unwritten pose and coalescing is on. False when the link is closed.
    bool QueuePose(const std::string& batch);
    // Raw bytes, in order; false when the link is closed.
    bool QueueBytes(const std::string& bytes);
    // Raw bytes, in order; waits until they are written. False when the link
    // is closed or the write failed.
    bool WriteAndWait(const std::string& bytes);

    linkStats Stats() const;

private:
    enum class State { Closed, Open, Finishing };
    struct completion {
        bool bDone = false;
        bool bWritten = false;
    };
    struct item {
        std::string bytes;
        bool bPose = false;
        std::shared_ptr<completion> done;
    };
    using Clock = std::chrono::steady_clock;

    bool Queue(item next, bool bMayReplace);
    void Run();
    // How long the line still needs for what it was given; caller holds m_mutex.
    Clock::duration LineBacklog(Clock::time_point now, int nDriverQueued) const;
    void DropAll();  // caller holds m_mutex
    static void Complete(item& done, bool bWritten);
    void CountBatch(Clock::time_point when);  // caller holds m_mutex

    const LineWrite m_write;
    const LineQueue m_queued;
    const double m_fBytesPerSecond;

    mutable std::mutex m_mutex;  // guards everything below
    std::condition_variable m_changed;
    State m_state = State::Closed;
    bool m_bCoalesce = true;
    bool m_bStop = false;
    bool m_bInFlight = false;
    std::deque<item> m_queue;
    std::size_t m_nQueuedBytes = 0;
    Clock::time_point m_lineFreeAt{};          // when the line has sent all it was given
    std::deque<Clock::time_point> m_recentBatches;
    unsigned long m_nReplaced = 0;
    std::thread m_thread;                      // started on the first Start
};
