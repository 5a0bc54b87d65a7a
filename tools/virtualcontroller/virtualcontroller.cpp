#include "tools/virtualcontroller/virtualcontroller.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

bool MakeRaw(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

int MillisecondsUntil(Clock::time_point when)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// In stream order, so a reader sees each fault and command next to its batch.
void HandInStreamOrder(const std::vector<servoBatch>& batches, const std::vector<decodeError>& errors,
                       const std::vector<servoCommand>& commands,
                       const std::function<void(const servoBatch&)>& batchHandler,
                       const std::function<void(const decodeError&)>& errorHandler,
                       const std::function<void(const servoCommand&)>& commandHandler)
{
    constexpr std::uint64_t kEnd = ~std::uint64_t(0);
    std::size_t b = 0;
    std::size_t e = 0;
    std::size_t c = 0;
    while (b < batches.size() || e < errors.size() || c < commands.size()) {
        const std::uint64_t nBatch = b < batches.size() ? batches[b].offset : kEnd;
        const std::uint64_t nError = e < errors.size() ? errors[e].offset : kEnd;
        const std::uint64_t nCommand = c < commands.size() ? commands[c].offset : kEnd;
        if (e < errors.size() && nError <= nBatch && nError <= nCommand) {
            if (errorHandler)
                errorHandler(errors[e]);
            ++e;
        } else if (c < commands.size() && nCommand <= nBatch) {
            if (commandHandler)
                commandHandler(commands[c]);
            ++c;
        } else {
            if (batchHandler)
                batchHandler(batches[b]);
            ++b;
        }
    }
}

}  // namespace

CVirtualController::CVirtualController()
    : m_pDecoder(std::make_unique<CServoBatchDecoder>())
{
}

CVirtualController::~CVirtualController()
{
    Stop();
}

bool CVirtualController::Start(unsigned nBytesPerSecond)
{
    if (m_bRunning.load()) {
        errno = EBUSY;
        return false;
    }
    m_nBytesPerSecond = nBytesPerSecond;

    m_hMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char path[128];
    if (m_hMaster < 0 || ::grantpt(m_hMaster) != 0 || ::unlockpt(m_hMaster) != 0
        || ::ptsname_r(m_hMaster, path, sizeof path) != 0) {
        const int error = errno;
        CloseAll();
        errno = error;
        return false;
    }
    m_strSlavePath = path;
    // Raw on both sides: no echo of the keypad bytes, no line-end translation
    // before the program has configured the port itself.
    m_hSlave = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    const int flags = ::fcntl(m_hMaster, F_GETFL);
    if (m_hSlave < 0 || !MakeRaw(m_hSlave) || !MakeRaw(m_hMaster) || flags < 0
        || ::fcntl(m_hMaster, F_SETFL, flags | O_NONBLOCK) != 0
        || ::pipe2(m_hWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int error = errno;
        CloseAll();
        errno = error;
        return false;
    }

    m_bRunning.store(true);
    m_thread = std::thread(&CVirtualController::Run, this);
    return true;
}

void CVirtualController::Stop()
{
    if (!m_bRunning.exchange(false))
        return;
    const char wake = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_hWake[1], &wake, 1);
    if (m_thread.joinable())
        m_thread.join();

    {
        std::lock_guard<std::mutex> sendLock(m_sendMutex);
        CloseAll();
    }

    // Whatever was left half done is reported now.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pDecoder->Flush();
    }
    DeliverPending();
}

void CVirtualController::LineQuiet()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pDecoder->LineQuiet();
    }
    DeliverPending();
}

void CVirtualController::DeliverPending()
{
    std::vector<decodeError> errors;
    std::vector<servoCommand> commands;
    std::function<void(const decodeError&)> errorHandler;
    std::function<void(const servoCommand&)> commandHandler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        errors = m_pDecoder->TakeErrors();
        commands = m_pDecoder->TakeCommands();
        if (errors.empty() && commands.empty())
            return;
        if (m_bKeepHistory) {
            m_errors.insert(m_errors.end(), errors.begin(), errors.end());
            m_commands.insert(m_commands.end(), commands.begin(), commands.end());
        }
        errorHandler = m_errorHandler;
        commandHandler = m_commandHandler;
    }
    m_changed.notify_all();
    HandInStreamOrder({}, errors, commands, {}, errorHandler, commandHandler);
}

void CVirtualController::CloseAll()
{
    for (int* fd : {&m_hMaster, &m_hSlave, &m_hWake[0], &m_hWake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool CVirtualController::IsRunning() const
{
    return m_bRunning.load();
}

std::string CVirtualController::SlavePath() const
{
    return m_strSlavePath;
}

void CVirtualController::Run()
{
    if (m_nBytesPerSecond != 0) {
        RunAtLineSpeed();
        return;
    }
    char buffer[4096];
    while (m_bRunning.load()) {
        if (WaitWhilePaused())
            continue;
        pollfd fds[2] = {{m_hWake[0], POLLIN, 0}, {m_hMaster, POLLIN, 0}};
        const int ready = ::poll(fds, 2, 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready == 0)
            LineQuiet();
        if (ready <= 0 || (fds[0].revents & POLLIN))
            continue;  // timeout, signal, or Stop (the loop condition sees it)
        if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = ::read(m_hMaster, buffer, sizeof buffer);
        if (n > 0)
            Process(buffer, static_cast<std::size_t>(n), Clock::now());
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            ::poll(fds, 1, 50);  // no slave open (cannot happen while we hold one): do not spin
    }
}

void CVirtualController::RunAtLineSpeed()
{
    char buffer[4096];
    const double rate = m_nBytesPerSecond;
    auto bytesIn = [rate](Clock::duration d) { return std::chrono::duration<double>(d).count() * rate; };
    auto timeOf = [rate](double bytes) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bytes / rate));
    };
    // About 10 ms of line per wake-up.
    const double slice = std::clamp(rate / 100.0, 1.0, static_cast<double>(sizeof buffer));

    // The line's clock: when every byte read so far had been delivered. It
    // runs on while bytes wait, so a late wake-up reads more, not later.
    Clock::time_point delivered = Clock::now();
    bool bIdle = true;  // nothing was waiting at the last read

    while (m_bRunning.load()) {
        if (WaitWhilePaused()) {
            bIdle = true;
            continue;
        }
        const Clock::time_point now = Clock::now();
        const Clock::time_point due = delivered + timeOf(slice);
        const bool bWantData = bIdle || now >= due;
        pollfd fds[2] = {{m_hWake[0], POLLIN, 0}, {m_hMaster, static_cast<short>(bIdle ? POLLIN : 0), 0}};
        const int timeout = bIdle ? 100 : (bWantData ? 0 : MillisecondsUntil(due));
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            continue;  // Stop: the loop condition sees it
        if (bIdle) {
            if (ready == 0)
                LineQuiet();
            if (ready > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                // The first byte of a new run starts on the line now.
                delivered = std::max(delivered, Clock::now());
                bIdle = false;
            }
            continue;
        }
        if (Clock::now() < due)
            continue;

        const double deliverable = bytesIn(Clock::now() - delivered);
        const std::size_t want = std::clamp<std::size_t>(static_cast<std::size_t>(deliverable), 1, sizeof buffer);
        const ssize_t n = ::read(m_hMaster, buffer, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            bIdle = true;
            continue;
        }
        const Clock::time_point lineStart = delivered;
        delivered += timeOf(static_cast<double>(n));
        if (static_cast<std::size_t>(n) < want)
            bIdle = true;  // the line ran dry before now

        // What still waits is the machine's lag behind the newest byte.
        int waiting = 0;
        if (::ioctl(m_hMaster, FIONREAD, &waiting) != 0)
            waiting = 0;
        const unsigned lagMs = static_cast<unsigned>(waiting * 1000.0 / rate + 0.5);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_report.nMaxLagMs = std::max(m_report.nMaxLagMs, lagMs);
        }
        Process(buffer, static_cast<std::size_t>(n), lineStart);
    }
}

bool CVirtualController::WaitWhilePaused()
{
    if (!m_bPaused.load())
        return false;
    pollfd wake{m_hWake[0], POLLIN, 0};
    ::poll(&wake, 1, 10);
    return true;
}

void CVirtualController::PauseReading(bool bPaused)
{
    m_bPaused.store(bPaused);
}

void CVirtualController::Process(const char* pData, std::size_t nCount, Clock::time_point lineStart)
{
    std::vector<servoBatch> batches;
    std::vector<decodeError> errors;
    std::vector<servoCommand> commands;
    std::function<void(const servoBatch&)> batchHandler;
    std::function<void(const decodeError&)> errorHandler;
    std::function<void(const servoCommand&)> commandHandler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pDecoder->Feed(pData, nCount);
        batches = m_pDecoder->TakeBatches();
        // Each batch came off the line with its last byte.
        const double rate = m_nBytesPerSecond != 0 ? m_nBytesPerSecond : 0.0;
        for (servoBatch& batch : batches) {
            const double bytes = static_cast<double>(batch.offset + batch.nBytes - m_nReceived);
            batch.arrived = rate == 0.0 ? lineStart
                                        : lineStart + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(bytes / rate));
        }
        errors = m_pDecoder->TakeErrors();
        commands = m_pDecoder->TakeCommands();
        m_nReceived += nCount;
        m_nBatches += batches.size();
        m_report.nBytes += nCount;
        m_report.nBatches += batches.size();
        if (m_bKeepHistory) {
            m_strReceived.append(pData, nCount);
            m_batches.insert(m_batches.end(), batches.begin(), batches.end());
            m_errors.insert(m_errors.end(), errors.begin(), errors.end());
            m_commands.insert(m_commands.end(), commands.begin(), commands.end());
        }
        batchHandler = m_batchHandler;
        errorHandler = m_errorHandler;
        commandHandler = m_commandHandler;
    }
    m_changed.notify_all();

    HandInStreamOrder(batches, errors, commands, batchHandler, errorHandler, commandHandler);
    // Counted again only now, so whoever waits for a batch also sees what
    // its handler did with it.
    if (!batches.empty()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_nHandled += batches.size();
        }
        m_changed.notify_all();
    }
}

bool CVirtualController::SendBytes(const char* pBytes, std::size_t nCount)
{
    std::lock_guard<std::mutex> sendLock(m_sendMutex);
    if (!m_bRunning.load() || m_hMaster < 0)
        return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(1);
    std::size_t done = 0;
    while (done < nCount) {
        const ssize_t n = ::write(m_hMaster, pBytes + done, nCount - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        // The program is not reading and the buffer is full: wait a little.
        pollfd pfd{m_hMaster, POLLOUT, 0};
        const int left = MillisecondsUntil(deadline);
        if (left == 0 || (::poll(&pfd, 1, left) < 0 && errno != EINTR))
            return false;
    }
    return true;
}

bool CVirtualController::SendBytes(const std::string& bytes)
{
    return SendBytes(bytes.data(), bytes.size());
}

std::string CVirtualController::KeypadMessage(char letter, bool bPressed)
{
    return std::string{'(', 'K', letter, bPressed ? '0' : '1', ')'};
}

bool CVirtualController::SendKey(char letter, bool bPressed)
{
    return SendBytes(KeypadMessage(letter, bPressed));
}

std::vector<servoBatch> CVirtualController::Batches() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_batches;
}

std::vector<decodeError> CVirtualController::Errors() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errors;
}

std::string CVirtualController::Received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strReceived;
}

std::size_t CVirtualController::ReceivedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nReceived;
}

std::size_t CVirtualController::BatchCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nBatches;
}

std::array<int, 6> CVirtualController::CurrentValues() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pDecoder->CurrentValues();
}

lineReport CVirtualController::TakeLineReport()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const lineReport report = m_report;
    m_report = lineReport{};
    return report;
}

bool CVirtualController::WaitForBatches(std::size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_nHandled >= n; });
}

bool CVirtualController::WaitForReceived(std::size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_nReceived >= n; });
}

void CVirtualController::SetKeepHistory(bool bKeep)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bKeepHistory = bKeep;
}

void CVirtualController::SetBatchHandler(std::function<void(const servoBatch&)> handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_batchHandler = std::move(handler);
}

void CVirtualController::SetErrorHandler(std::function<void(const decodeError&)> handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errorHandler = std::move(handler);
}

void CVirtualController::SetCommandHandler(std::function<void(const servoCommand&)> handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commandHandler = std::move(handler);
}

std::vector<servoCommand> CVirtualController::Commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

void CVirtualController::SetDecoder(std::unique_ptr<CPoseDecoder> pDecoder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pDecoder = std::move(pDecoder);
}

std::string CVirtualController::FormatValue(int nValue) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pDecoder->FormatValue(nValue);
}
