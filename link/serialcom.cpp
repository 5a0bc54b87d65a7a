#include "link/serialcom.h"

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "config/inifile.h"
#include "config/messagebox.h"
#include "link/portdiagnosis.h"
#include "link/portnames.h"
#include "link/portscan.h"

namespace {

const char* const kClosedName = "COM?";
const char* const kWriteError = "CSerialCom::WriteByte()\n\nFehler beim Schreiben.";

// Opens the device of port n for exclusive reading and writing; -1 when it
// is missing, not a terminal or taken. O_NONBLOCK keeps open() from waiting
// for a modem's carrier. bKeep also bars other programs with TIOCEXCL; a mere
// probe leaves that flag alone, because it outlives the probe while any other
// descriptor keeps the terminal open.
int OpenDevice(int nPort, bool bKeep)
{
    const std::string path = PortDevicePath(nPort);
    if (path.empty())
        return -1;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // flock is per open file: it also refuses a second open by this process,
    // which TIOCEXCL does not do for root.
    if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0
        || (bKeep && ::ioctl(fd, TIOCEXCL) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void CloseDevice(int fd)
{
    ::ioctl(fd, TIOCNXCL);  // fails harmlessly on a vanished device
    ::close(fd);
}

// 9600 baud, 8N1, raw, on top of whatever the port had.
bool ConfigurePort(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    if (::cfsetispeed(&tio, B9600) != 0 || ::cfsetospeed(&tio, B9600) != 0)
        return false;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

// A read returns what is there or gives up after 100 ms. The descriptor
// stays non-blocking: the writer waits for room in poll(), where a close can
// break the wait off; reads always poll first.
bool SetTimeouts(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return false;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 1;  // tenths of a second
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Writes every byte, resuming after short writes and interruptions and
// waiting for room while the line is full. Returns 0 or the errno of the
// failure (-1 when the line took nothing, ECANCELED when bAbort was set).
int WriteAll(int fd, const char* pBytes, std::size_t nCount, const std::atomic<bool>& bAbort)
{
    std::size_t done = 0;
    while (done < nCount) {
        const ssize_t n = ::write(fd, pBytes + done, nCount - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (bAbort.load())
                return ECANCELED;
            pollfd pfd{fd, POLLOUT, 0};
            if (::poll(&pfd, 1, 50) < 0 && errno != EINTR)
                return errno;
            continue;
        }
        return n < 0 ? errno : -1;
    }
    return 0;
}

bool DeviceGone(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

// "COM" "coalesce": 1 when missing, 0 for every batch in order.
bool CoalesceSetting()
{
    if (!theIniFile || !theIniFile->KeyExists("COM", "coalesce"))
        return true;
    return theIniFile->GetInt("COM", "coalesce") != 0;
}

}  // namespace

CSerialCom::CSerialCom()
    : m_hPort(-1), m_nPort(0), m_szName(kClosedName),
      m_writer([this](const char* pBytes, std::size_t nCount) { return WriteNow(pBytes, nCount); },
               [this] { return DriverQueuedBytes(); }, kLineBytesPerSecond)
{
}

CSerialCom::~CSerialCom()
{
    ClosePort();
}

bool CSerialCom::OpenPort(int nPort)
{
    // Callers close first; doing it here as well never leaks a locked device.
    if (IsOpen())
        ClosePort();

    const int n = ChoosePort(nPort);
    if (n == 0)
        return false;

    const std::string name = "COM" + std::to_string(n);
    const int fd = OpenDevice(n, true);
    if (fd < 0) {
        ShowMessage("CSerialCom::OpenPort()\n\nFehler beim Öffnen von " + name + ".\nPort closed..."
                    + PortFailureLine(n));
        return false;
    }
    if (!ConfigurePort(fd)) {
        CloseDevice(fd);
        ShowMessage("CSerialCom::OpenPort()\n\nFehler bei ConfigurePort() für " + name + ".\nPort closed...");
        return false;
    }
    if (!SetTimeouts(fd)) {
        CloseDevice(fd);
        return false;
    }

    // Published only now, so no writer sees a half-configured port.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::lock_guard<std::mutex> stateLock(m_stateMutex);
        m_hPort.store(fd);
        m_nPort = n;
        m_szName = name;
    }
    m_writer.Start(CoalesceSetting());
    CallPollTimerHook(true);
    return true;
}

void CSerialCom::ClosePort()
{
    // The machine gets the last pose; a line that takes nothing more is
    // given up after the timeout. A command already on its way is finished,
    // so the machine never gets half of one; only a write stuck on a line
    // that takes nothing more is broken off.
    m_writer.Finish(kFinishTimeout);
    if (!m_writer.WaitIdleFor(kCompleteTimeout))
        m_bAbortWrite.store(true);
    m_writer.WaitIdle();
    bool bStopTimer = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        bStopTimer = CloseLocked();
    }
    m_bAbortWrite.store(false);
    if (bStopTimer)
        CallPollTimerHook(false);
}

bool CSerialCom::CloseLocked()
{
    const int fd = m_hPort.exchange(-1);
    if (fd >= 0) {
        // A reader still waiting on the descriptor finishes first.
        std::lock_guard<std::mutex> readLock(m_readMutex);
        CloseDevice(fd);
    }
    std::lock_guard<std::mutex> stateLock(m_stateMutex);
    const bool bWasOpen = m_nPort != 0;
    m_nPort = 0;
    m_szName = kClosedName;
    return bWasOpen && fd >= 0;
}

bool CSerialCom::IsOpen() const
{
    return m_hPort.load() >= 0;
}

std::string CSerialCom::GetPortName() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_szName;
}

bool CSerialCom::WriteBytes(const char* pBytes, std::size_t nCount)
{
    return m_writer.WriteAndWait(std::string(pBytes, nCount));
}

bool CSerialCom::QueueBytes(const char* pBytes, std::size_t nCount)
{
    return m_writer.QueueBytes(std::string(pBytes, nCount));
}

bool CSerialCom::QueueServoCommand(const std::string& command)
{
    return m_writer.QueueServoCommand(command);
}

bool CSerialCom::QueueBatch(const std::string& batch, std::uint64_t nTag)
{
    return m_writer.QueuePose(batch, nTag);
}

void CSerialCom::HaltLine()
{
    m_writer.Halt();
}

void CSerialCom::ResumeLine()
{
    m_writer.Resume();
}

bool CSerialCom::LineHalted() const
{
    return m_writer.Halted();
}

void CSerialCom::SetShaping(const CServoShaper::Rates& rates)
{
    m_writer.SetShaping(rates);
}

void CSerialCom::SetLastSentValues(const std::array<int, 6>& values)
{
    m_writer.SetLastSentValues(values);
}

writtenPose CSerialCom::LastWrittenPose() const
{
    return m_writer.LastWrittenPose();
}

std::array<int, 6> CSerialCom::ServoRamps() const
{
    return m_writer.ServoRamps();
}

linkStats CSerialCom::LineStats() const
{
    return m_writer.Stats();
}

CLinkWriter::WriteResult CSerialCom::WriteNow(const char* pBytes, std::size_t nCount)
{
    bool bStopTimer = false;
    int error = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int fd = m_hPort.load();
        // Closed under the writer (device gone): already reported.
        if (fd < 0)
            return CLinkWriter::WriteResult::LineClosed;
        error = WriteAll(fd, pBytes, nCount, m_bAbortWrite);
        if (error != 0 && DeviceGone(error))
            bStopTimer = CloseLocked();
    }
    if (error == 0)
        return CLinkWriter::WriteResult::Written;
    // Broken off by ClosePort on a line that took nothing more: no message.
    if (error == ECANCELED)
        return CLinkWriter::WriteResult::Failed;
    if (bStopTimer)
        CallPollTimerHook(false);
    ShowMessage(kWriteError);
    return IsOpen() ? CLinkWriter::WriteResult::Failed : CLinkWriter::WriteResult::LineClosed;
}

int CSerialCom::DriverQueuedBytes() const
{
    // Asked by the status line too, which must not wait for a write.
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return -1;
    const int fd = m_hPort.load();
    int queued = 0;
    if (fd < 0 || ::ioctl(fd, TIOCOUTQ, &queued) != 0)
        return -1;
    return queued;
}

bool CSerialCom::WriteByte(char byte)
{
    return WriteBytes(&byte, 1);
}

bool CSerialCom::ReadByte(char& byte)
{
    std::lock_guard<std::mutex> readLock(m_readMutex);
    const int fd = m_hPort.load();
    if (fd < 0)
        return false;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(100);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready < 0 && errno == EINTR && left.count() > 0)
            continue;
        // Nothing within the time, or only a hang-up or error to report.
        if (ready <= 0 || !(pfd.revents & POLLIN))
            return false;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n == 1)
            return true;
        if (n < 0 && errno == EINTR && left.count() > 0)
            continue;
        return false;
    }
}

std::size_t CSerialCom::ReadAvailable(char* pBuffer, std::size_t nMax)
{
    std::lock_guard<std::mutex> readLock(m_readMutex);
    const int fd = m_hPort.load();
    if (fd < 0)
        return 0;

    std::size_t got = 0;
    while (got < nMax) {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(pfd.revents & POLLIN))
            break;
        // Data is there, so this read returns at once.
        const ssize_t n = ::read(fd, pBuffer + got, nMax - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::uint32_t CSerialCom::ScanPorts() const
{
    // Found without opening a device: opening resets many controller boards.
    CPortScan scan;
    return scan.ScanPorts();
}

bool CSerialCom::PortAvailable(int nPort) const
{
    CPortScan scan;
    return scan.PortAvailable(nPort);
}

int CSerialCom::ChoosePort(int nPort) const
{
    const std::uint32_t mask = ScanPorts();
    if (mask == 0) {
        ShowMessage("Es ist kein serielles Port COM1 .. COM32 verfügbar!" + PortFailureLine(nPort));
        return 0;
    }
    // A number outside 1 to 32 names no port, so it is never available
    // itself; the user is offered the lowest free port that is likely a
    // controller instead.
    if (nPort >= 1 && nPort <= 32 && (mask & (std::uint32_t{1} << (nPort - 1))))
        return nPort;

    // The requested number is shown as an unsigned number, as it always was.
    const std::string notAvailable =
        "Angegebenes COM" + std::to_string(static_cast<unsigned>(nPort)) + " ist nicht verfügbar.";
    const int replacement = ReplacementPort(nPort, mask);
    if (replacement == 0) {
        ShowMessage(notAvailable + PortFailureLine(nPort));
        return 0;
    }
    const std::string text = notAvailable + "\nStattdessen COM" + std::to_string(replacement) + " verwenden?";
    if (ShowMessage(text, MessageIcon::Question, MessageButtons::YesNo) == MessageAnswer::Yes)
        return replacement;
    return 0;
}

void CSerialCom::SetPollTimerHook(std::function<void(bool bRunning)> hook)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_pollTimerHook = std::move(hook);
}

void CSerialCom::CallPollTimerHook(bool bRunning)
{
    std::function<void(bool)> hook;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        hook = m_pollTimerHook;
    }
    if (hook)
        hook(bRunning);
}
