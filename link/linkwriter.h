#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/servoshaper.h"

// What the line is doing, for the status line.
struct linkStats {
    bool bOpen = false;
    unsigned nBatchesPerSecond = 0;   // pose batches written during the last second
    unsigned long nReplaced = 0;      // poses replaced by a newer one since the link opened
    unsigned long nDropped = 0;       // items dropped by Halt since the link opened
    unsigned nLagMs = 0;              // line time still needed for everything handed over
    // The largest nLagMs of the last second, as each write left it: a look
    // now and then at nLagMs mostly finds the line between two batches.
    unsigned nPeakLagMs = 0;
};

// The pose the machine last received.
struct writtenPose {
    bool bValid = false;              // a pose batch was written and its six values are known
    std::array<int, 6> values{};      // command values of servos 0 to 5
    std::uint64_t nTag = 0;           // as the pose was queued
    bool bWhole = false;              // the queued pose itself, not a step of a ramp toward it
    unsigned long nWritten = 0;       // pose batches written by this writer, this one included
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
// Raw bytes (the communication test's text) are never replaced and never
// held back: they go out as soon as everything before them has. A single
// servo's command (the servo tester's) is raw bytes too while there are no
// limits. Nothing is ever written inside another item, and items keep the
// order in which they were handed over.
//
// With coalescing off, every pose is written in order as soon as
// the ones before it are, and the kernel queues what the line cannot carry
// yet, as the link always did.
//
// Shaping (SetShaping; off until limits are set) keeps each servo within a
// speed and an acceleration limit (link/servoshaper.h). A queued pose is then
// a target: at each pacing slot the writer sends the next step from the
// values last written, with one batch's line time as the step's time (the
// time until the next step reaches the machine), and the pose stays queued until a step reaches it. A newer pose
// replaces the target as it replaces a waiting pose. Shaped poses are paced
// even with coalescing off, each ramped to before the next, so that every
// step reaches the machine when it is due. The values last written are
// followed through everything written, raw commands included;
// before anything was written the machine's position is unknown, and the
// first pose goes out as it is, unless the owner seeded the values with
// SetLastSentValues (from the model when the link opens). Closing gives a
// ramp what Finish gives the queue: without pacing, its steps are still
// spaced by line time.
//
// A single servo's command is shaped as a pose is: a target for that servo
// alone, ramped to in steps of one command, each paced and standing for one
// batch's line time as a pose's step does, so the servo moves no faster
// than a pose would move it; a newer command for the same servo replaces
// the target. The other servos keep their values and their motion.
//
// Halt is the emergency stop: it drops everything not yet begun on the line,
// a ramp included, and refuses new items until Resume. A write in progress
// is finished, never cut: the machine would take half a command and the
// start of the next for one. The machine then holds the values last written
// (LastWrittenPose), and a ramp after Resume starts there, at rest. Start
// keeps a halt as it is: only the owner lifts it.
//
// Threads: Queue*, WriteAndWait, Halt, Resume, Halted, SetShaping,
// SetLastSentValues, LastWrittenPose, ServoRamps and Stats may be called
// from any thread; Halt never waits for the line. The owner's thread, which
// also handles the emergency stop, never waits for the line longer than
// kOwnerWait: not for room in the queue, not for its own bytes. Start,
// Finish, WaitIdle and WaitIdleFor belong to the owner of the link (the
// user-interface thread).
// The line's write function is called on the writer's thread only, with no
// lock of the writer held.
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
    // The longest the owner's thread waits for the line.
    static constexpr std::chrono::milliseconds kOwnerWait{100};
    // A pose batch on the line, "(m0ddd)" to "(m5ddd)".
    static constexpr std::size_t kPoseBatchBytes = 42;
    // Its line time at this byte rate: the pacing slot of shaped poses and
    // the time each step of a ramp stands for.
    static constexpr double PoseBatchSeconds(double fBytesPerSecond)
    {
        return static_cast<double>(kPoseBatchBytes) / fBytesPerSecond;
    }

    CLinkWriter(LineWrite write, LineQueue queued, unsigned nBytesPerSecond);
    ~CLinkWriter();

    CLinkWriter(const CLinkWriter&) = delete;
    CLinkWriter& operator=(const CLinkWriter&) = delete;

    // The link has opened: take items from now on. The calling thread
    // becomes the owner.
    void Start(bool bCoalesce);
    // The link is about to close: take nothing more, send what is queued
    // (only the newest of poses that follow each other) without
    // pacing, and wait for it up to the timeout; the rest is dropped.
    void Finish(std::chrono::milliseconds timeout);
    // Waits until no write is in progress (the owner aborts a stuck one).
    void WaitIdle();
    // The same for at most the timeout; false when a write is still in
    // progress then.
    bool WaitIdleFor(std::chrono::milliseconds timeout);

    // A whole pose batch, "(m0ddd)" to "(m5ddd)"; replaces the last queued
    // item when that is an unwritten pose and coalescing is on. The tag comes
    // back with LastWrittenPose. False when the link is closed or halted.
    bool QueuePose(const std::string& batch, std::uint64_t nTag = 0);
    // Raw bytes, in order; false when the link is closed or halted, or when
    // the owner found no room within kOwnerWait.
    bool QueueBytes(const std::string& bytes);
    // One servo's command "(m" digit three digits ")", in order; shaped
    // while limits are set (anything else is raw bytes). False as QueueBytes.
    bool QueueServoCommand(const std::string& command);
    // Raw bytes, in order; waits until they are written. False when the link
    // is closed or halted, the write failed, or a halt dropped them; on the
    // owner's thread also when they are not written within kOwnerWait (they
    // stay queued, in their place).
    bool WriteAndWait(const std::string& bytes);

    // Drops everything not yet begun on the line and refuses new items until
    // Resume; waiting WriteAndWait callers get false. Returns at once.
    void Halt();
    void Resume();
    bool Halted() const;

    // Limits per servo 0 to 5; all without limits (the default) is off.
    void SetShaping(const CServoShaper::Rates& rates);
    // Where the machine is, for a ramp before anything was written.
    void SetLastSentValues(const std::array<int, 6>& values);
    writtenPose LastWrittenPose() const;
    // Where each servo stands while a shaped single command for it is still
    // on its way: the value it was last sent; -1 for every other servo.
    std::array<int, 6> ServoRamps() const;

    linkStats Stats() const;

private:
    enum class State { Closed, Open, Finishing };
    struct completion {
        bool bDone = false;
        bool bWritten = false;
    };
    enum class Kind { Pose, Bytes, Servo };
    struct item {
        std::string bytes;
        Kind kind = Kind::Bytes;
        std::uint64_t nTag = 0;
        std::shared_ptr<completion> done;
        std::uint64_t nSerial = 0;  // tells a ramp's item from one that replaced it
        int nServo = -1;            // Servo: the servo (0 to 5) and its target
        int nValue = 0;
    };
    // What goes on the line for the item at the front of the queue.
    struct outgoing {
        std::string bytes;
        bool bLastOfItem = true;    // else a ramp step: the item stays queued
        bool bShaped = false;
        writtenPose pose;           // valid for a pose that parsed
        int nServoValue = -1;       // what a single servo's command sends it
    };
    using Clock = std::chrono::steady_clock;

    bool Queue(item next);
    // Waits for the condition, on the owner's thread for at most kOwnerWait;
    // caller holds m_mutex through lock.
    template <typename Condition>
    bool WaitAsCaller(std::unique_lock<std::mutex>& lock, Condition condition);
    // Whether next replaces the last queued item; caller holds m_mutex.
    bool Replaces(const item& next) const;
    void Run();
    // Whether the front item waits for its pacing slot; caller holds m_mutex.
    bool Paced(const item& front) const;
    // Takes the next step of a shaped pose; caller holds m_mutex.
    outgoing Prepare(const item& front);
    outgoing PrepareServo(const item& front);
    // Seconds of line time between the last batch and one written now.
    // The time one ramp step stands for: one batch on the line.
    double StepSeconds() const;
    // How long the line still needs for what it was given; caller holds m_mutex.
    Clock::duration LineBacklog(Clock::time_point now, int nDriverQueued) const;
    void DropAll();  // caller holds m_mutex
    static void Complete(item& done, bool bWritten);
    // Notes a write that left the line this far behind; caller holds m_mutex.
    void NoteWrite(Clock::time_point when, Clock::duration lag, bool bPose);
    // nLagMs now; caller holds m_mutex.
    Clock::duration Lag(Clock::time_point now, int nDriverQueued) const;

    const LineWrite m_write;
    const LineQueue m_queued;
    const double m_fBytesPerSecond;

    mutable std::mutex m_mutex;  // guards everything below
    std::condition_variable m_changed;
    State m_state = State::Closed;
    bool m_bCoalesce = true;
    bool m_bStop = false;
    bool m_bInFlight = false;
    bool m_bHalted = false;
    std::thread::id m_owner;                   // the thread that started the link
    std::deque<item> m_queue;
    std::uint64_t m_nNextSerial = 1;
    std::size_t m_nQueuedBytes = 0;
    Clock::time_point m_lineFreeAt{};          // when the line has sent all it was given
    struct lineWrite {
        Clock::time_point when;
        Clock::duration lag;  // right after the write
        bool bPose;
    };
    std::deque<lineWrite> m_recentWrites;      // of the last second
    unsigned long m_nReplaced = 0;
    unsigned long m_nDropped = 0;
    CServoShaper m_shaper;                     // the values last written, and the limits
    writtenPose m_lastPose;
    unsigned long m_nPosesWritten = 0;
    std::thread m_thread;                      // started on the first Start
};
