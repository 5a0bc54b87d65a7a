#include "link/linkwriter.h"

#include <algorithm>

namespace {

// A pose is written only once the line has sent what it has: then the
// emergency stop finds at most the batch being written on its way, never one
// more behind it in the driver. The writer's wake-up leaves the line idle for
// a fraction of a millisecond between batches.
constexpr std::chrono::milliseconds kLead(0);

constexpr std::size_t kCommandLength = 7;
constexpr std::size_t kServos = 6;
constexpr std::size_t kBatchLength = kServos * kCommandLength;
static_assert(kBatchLength == CLinkWriter::kPoseBatchBytes);

// The servo and value of a well-formed command "(m" digit three digits ")"
// at the start of text; digits are read as bytes, never through a locale.
bool ParseCommand(const char* pText, int& nServo, int& nValue)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (pText[0] != '(' || pText[1] != 'm' || pText[6] != ')')
        return false;
    if (!digit(pText[2]) || !digit(pText[3]) || !digit(pText[4]) || !digit(pText[5]))
        return false;
    nServo = pText[2] - '0';
    nValue = (pText[3] - '0') * 100 + (pText[4] - '0') * 10 + (pText[5] - '0');
    return nServo < static_cast<int>(kServos);
}

// The six values of a pose batch: exactly the commands of servos 0 to 5.
bool ParseBatch(const std::string& batch, std::array<int, 6>& values)
{
    if (batch.size() != kBatchLength)
        return false;
    for (std::size_t i = 0; i < kServos; ++i) {
        int nServo = 0;
        if (!ParseCommand(batch.data() + i * kCommandLength, nServo, values[i]) || nServo != static_cast<int>(i))
            return false;
    }
    return true;
}

// Values the wire can carry are three digits; a ramp stays between two
// values that came off well-formed commands.
std::string FormatCommand(int nServo, int nValue)
{
    const int nShown = std::clamp(nValue, 0, 999);
    const char command[kCommandLength] = {'(', 'm', static_cast<char>('0' + nServo),
                                          static_cast<char>('0' + nShown / 100),
                                          static_cast<char>('0' + nShown / 10 % 10),
                                          static_cast<char>('0' + nShown % 10), ')'};
    return std::string(command, kCommandLength);
}

std::string FormatBatch(const std::array<int, 6>& values)
{
    std::string batch;
    batch.reserve(kBatchLength);
    for (std::size_t i = 0; i < kServos; ++i)
        batch += FormatCommand(static_cast<int>(i), values[i]);
    return batch;
}

// Every whole command in what was written moves its servo there.
void FollowCommands(const std::string& bytes, CServoShaper& shaper)
{
    for (std::size_t at = 0; at + kCommandLength <= bytes.size();) {
        int nServo = 0;
        int nValue = 0;
        if (ParseCommand(bytes.data() + at, nServo, nValue)) {
            shaper.SetValue(nServo, nValue);
            at += kCommandLength;
        } else {
            ++at;
        }
    }
}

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
    m_owner = std::this_thread::get_id();
    m_bCoalesce = bCoalesce;
    m_nReplaced = 0;
    m_nDropped = 0;
    // The machine stood still while the link was closed.
    m_shaper.Stop();
    m_recentWrites.clear();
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
        if (m_queue[i].kind == Kind::Pose && m_queue[i + 1].kind == Kind::Pose) {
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

bool CLinkWriter::QueuePose(const std::string& batch, std::uint64_t nTag)
{
    return Queue(item{batch, Kind::Pose, nTag, nullptr});
}

bool CLinkWriter::QueueBytes(const std::string& bytes)
{
    return Queue(item{bytes, Kind::Bytes, 0, nullptr});
}

bool CLinkWriter::QueueServoCommand(const std::string& command)
{
    item next{command, Kind::Bytes, 0, nullptr};
    if (command.size() == kCommandLength && ParseCommand(command.data(), next.nServo, next.nValue))
        next.kind = Kind::Servo;
    return Queue(std::move(next));
}

bool CLinkWriter::WriteAndWait(const std::string& bytes)
{
    auto done = std::make_shared<completion>();
    if (!Queue(item{bytes, Kind::Bytes, 0, done}))
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!WaitAsCaller(lock, [&done] { return done->bDone; }))
        return false;
    return done->bWritten;
}

template <typename Condition>
bool CLinkWriter::WaitAsCaller(std::unique_lock<std::mutex>& lock, Condition condition)
{
    if (std::this_thread::get_id() == m_owner)
        return m_changed.wait_for(lock, kOwnerWait, condition);
    m_changed.wait(lock, condition);
    return true;
}

void CLinkWriter::Halt()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bHalted = true;
        m_nDropped += m_queue.size();
        DropAll();
    }
    m_changed.notify_all();
}

void CLinkWriter::Resume()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bHalted)
        return;
    m_bHalted = false;
    // The machine stopped on the values last written.
    m_shaper.Stop();
}

bool CLinkWriter::Halted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bHalted;
}

void CLinkWriter::SetShaping(const CServoShaper::Rates& rates)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shaper.SetRates(rates);
}

void CLinkWriter::SetLastSentValues(const std::array<int, 6>& values)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shaper.SetValues(values);
}

writtenPose CLinkWriter::LastWrittenPose() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastPose;
}

std::array<int, 6> CLinkWriter::ServoRamps() const
{
    std::array<int, 6> ramps{};
    ramps.fill(-1);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_shaper.HasLimits())
        return ramps;
    const CServoShaper::Values values = m_shaper.LastValues();
    for (const item& queued : m_queue) {
        if (queued.kind == Kind::Servo && m_shaper.IsKnown(queued.nServo))
            ramps[static_cast<std::size_t>(queued.nServo)] = values[static_cast<std::size_t>(queued.nServo)];
    }
    return ramps;
}

bool CLinkWriter::Queue(item next)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_state != State::Open || m_bHalted)
        return false;
    next.nSerial = m_nNextSerial++;
    if (Replaces(next)) {
        m_nQueuedBytes += next.bytes.size();
        m_nQueuedBytes -= m_queue.back().bytes.size();
        m_queue.back() = std::move(next);
        ++m_nReplaced;
        m_changed.notify_all();
        return true;
    }
    const bool bRoom = WaitAsCaller(lock, [&] {
        return m_state != State::Open || m_bHalted || m_queue.empty()
            || m_nQueuedBytes + next.bytes.size() <= kMaxQueuedBytes;
    });
    if (!bRoom || m_state != State::Open || m_bHalted)
        return false;
    m_nQueuedBytes += next.bytes.size();
    m_queue.push_back(std::move(next));
    m_changed.notify_all();
    return true;
}

bool CLinkWriter::Replaces(const item& next) const
{
    if (!m_bCoalesce || m_queue.empty() || m_queue.back().kind != next.kind)
        return false;
    switch (next.kind) {
    case Kind::Pose:
        return true;
    case Kind::Servo:
        // Only a target replaces a target: unshaped, a command is raw bytes.
        return m_shaper.HasLimits() && m_queue.back().nServo == next.nServo;
    case Kind::Bytes:
        return false;
    }
    return false;
}

void CLinkWriter::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStop) {
        if (m_queue.empty()) {
            m_changed.wait(lock);
            continue;
        }
        if (Paced(m_queue.front())) {
            // The driver is asked without the lock: its answer may take the
            // link's own lock.
            lock.unlock();
            const int nDriverQueued = m_queued ? m_queued() : -1;
            lock.lock();
            if (m_bStop || m_queue.empty() || !Paced(m_queue.front()))
                continue;
            const Clock::duration backlog = LineBacklog(Clock::now(), nDriverQueued);
            if (backlog > kLead) {
                // A newer pose may replace this one meanwhile; Finish wakes us.
                m_changed.wait_for(lock, backlog - kLead);
                continue;
            }
        }

        const outgoing out = Prepare(m_queue.front());
        const Kind kind = m_queue.front().kind;
        const int nServo = m_queue.front().nServo;
        const std::uint64_t nSerial = m_queue.front().nSerial;
        item next;
        if (out.bLastOfItem) {
            next = std::move(m_queue.front());
            m_queue.pop_front();
            m_nQueuedBytes -= next.bytes.size();
        }
        // The shaper follows what the machine is sent before the write: a
        // halt or a reseed meanwhile must not be undone by this write.
        if (!out.bShaped)
            FollowCommands(out.bytes, m_shaper);
        m_bInFlight = true;
        m_changed.notify_all();  // room for a waiting caller
        lock.unlock();
        const WriteResult result = m_write(out.bytes.data(), out.bytes.size());
        // What the driver still holds after it: a write the kernel's queue
        // paced returns with the line still that far behind.
        const int nDriverQueued = result == WriteResult::Written && m_queued ? m_queued() : -1;
        lock.lock();
        m_bInFlight = false;

        if (result == WriteResult::Written) {
            const Clock::time_point written = Clock::now();
            // A shaped step holds the line for the batch's time it stands
            // for, so a single servo's ramp keeps the pace of a pose's.
            const std::size_t nLineBytes = out.bShaped ? std::max(out.bytes.size(), kBatchLength) : out.bytes.size();
            const auto duration = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(static_cast<double>(nLineBytes) / m_fBytesPerSecond));
            m_lineFreeAt = std::max(m_lineFreeAt, written) + duration;
            NoteWrite(written, Lag(written, nDriverQueued), kind == Kind::Pose);
            if (kind == Kind::Pose) {
                m_lastPose = out.pose;
                m_lastPose.nWritten = ++m_nPosesWritten;
            } else if (out.nServoValue >= 0 && m_lastPose.bValid) {
                // The machine holds the last pose with this servo moved.
                m_lastPose.values[static_cast<std::size_t>(nServo)] = out.nServoValue;
                m_lastPose.bWhole = false;
            }
        }
        if (out.bLastOfItem) {
            Complete(next, result == WriteResult::Written);
        } else if (result != WriteResult::Written && !m_queue.empty() && m_queue.front().nSerial == nSerial) {
            // A ramp whose step failed ends here, as an unshaped pose would.
            m_nQueuedBytes -= m_queue.front().bytes.size();
            m_queue.pop_front();
        }
        if (result == WriteResult::LineClosed) {
            DropAll();
            m_state = State::Closed;
        }
        m_changed.notify_all();
    }
}

bool CLinkWriter::Paced(const item& front) const
{
    // A single servo's step is short on the line: unpaced, even while
    // closing, its steps would come faster than their time.
    if (front.kind == Kind::Servo)
        return m_shaper.HasLimits();
    if (front.kind == Kind::Bytes || m_state != State::Open)
        return false;
    return m_shaper.HasLimits() || (front.kind == Kind::Pose && m_bCoalesce);
}

CLinkWriter::outgoing CLinkWriter::Prepare(const item& front)
{
    if (front.kind == Kind::Servo)
        return PrepareServo(front);
    outgoing out;
    if (front.kind != Kind::Pose) {
        out.bytes = front.bytes;
        return out;
    }
    std::array<int, 6> target{};
    if (!ParseBatch(front.bytes, target)) {
        out.bytes = front.bytes;
        out.pose.nTag = front.nTag;
        out.pose.bWhole = true;
        return out;
    }
    std::array<int, 6> values = target;
    if (m_shaper.HasLimits()) {
        values = m_shaper.Step(target, StepSeconds());
        out.bShaped = true;
        out.bLastOfItem = values == target;
    }
    out.bytes = values == target ? front.bytes : FormatBatch(values);
    out.pose = writtenPose{true, values, front.nTag, out.bLastOfItem};
    return out;
}

CLinkWriter::outgoing CLinkWriter::PrepareServo(const item& front)
{
    outgoing out;
    out.nServoValue = front.nValue;
    if (!m_shaper.HasLimits()) {
        out.bytes = front.bytes;
        return out;
    }
    out.nServoValue = m_shaper.StepOne(front.nServo, front.nValue, StepSeconds());
    out.bShaped = true;
    out.bLastOfItem = out.nServoValue == front.nValue;
    out.bytes = FormatCommand(front.nServo, out.nServoValue);
    return out;
}

double CLinkWriter::StepSeconds() const
{
    // A step takes effect over the time until the next batch reaches the
    // machine, which at the line's pace is one batch's line time. A pause
    // before a ramp is rest, not time the servo could have moved in.
    return PoseBatchSeconds(m_fBytesPerSecond);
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

void CLinkWriter::NoteWrite(Clock::time_point when, Clock::duration lag, bool bPose)
{
    m_recentWrites.push_back({when, lag, bPose});
    while (!m_recentWrites.empty() && when - m_recentWrites.front().when > std::chrono::seconds(1))
        m_recentWrites.pop_front();
}

CLinkWriter::Clock::duration CLinkWriter::Lag(Clock::time_point now, int nDriverQueued) const
{
    return LineBacklog(now, nDriverQueued)
           + std::chrono::duration_cast<Clock::duration>(
               std::chrono::duration<double>(static_cast<double>(m_nQueuedBytes) / m_fBytesPerSecond));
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
    const auto milliseconds = [](Clock::duration lag) {
        return static_cast<unsigned>(std::chrono::duration<double, std::milli>(lag).count() + 0.5);
    };
    const Clock::duration lag = Lag(now, nDriverQueued);
    Clock::duration peak = lag;
    for (const lineWrite& write : m_recentWrites) {
        if (now - write.when > std::chrono::seconds(1))
            continue;
        stats.nBatchesPerSecond += write.bPose ? 1 : 0;
        peak = std::max(peak, write.lag);
    }
    stats.nReplaced = m_nReplaced;
    stats.nDropped = m_nDropped;
    stats.nLagMs = milliseconds(lag);
    stats.nPeakLagMs = milliseconds(peak);
    return stats;
}
