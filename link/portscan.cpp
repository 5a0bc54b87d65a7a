#include "link/portscan.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "link/portnames.h"

namespace {

bool ParseUnsigned(const std::string& text, int base, unsigned long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text.c_str(), &end, base);
    return errno == 0 && end && *end == '\0';
}

// Reads a small file whole; empty when it cannot be read. Plain reads: the
// files of /proc and /sys are read on every refresh of the dialog.
std::string ReadSmallFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A device's own name and, for a link such as /dev/serial/by-id/..., the
// name of the device it points to.
std::vector<std::string> DeviceNames(const std::string& path)
{
    std::vector<std::string> names{BaseName(path)};
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        const std::string realName = BaseName(real);
        std::free(real);
        if (realName != names[0])
            names.push_back(realName);
    }
    return names;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool ProcessRuns(long pid)
{
    if (pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

long LockFilePid(const std::string& content)
{
    std::size_t i = 0;
    while (i < content.size() && (content[i] == ' ' || content[i] == '\t'))
        ++i;
    std::size_t j = i;
    while (j < content.size() && content[j] >= '0' && content[j] <= '9')
        ++j;
    // A binary int's bytes may begin with digits or blanks too (pid 12345
    // is "90\0\0"), so four bytes are ASCII only where the digits end the
    // file or its line. Four ASCII bytes read as an int would be a pid far
    // above the kernel's largest.
    const bool bAsciiLine = j > i && (j == content.size() || content[j] == '\n');
    if (content.size() == sizeof(int) && !bAsciiLine) {
        int pid = 0;
        std::memcpy(&pid, content.data(), sizeof pid);
        return pid;
    }
    if (j > i && j - i < 10 + 1) {
        unsigned long long pid = 0;
        if (ParseUnsigned(content.substr(i, j - i), 10, pid))
            return static_cast<long>(pid);
    }
    return 0;
}

serialPortKind SerialPortKind(const std::string& path)
{
    const std::vector<std::string> names = DeviceNames(path);
    for (const std::string& name : names) {
        if (StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM") || StartsWith(name, "usb-"))
            return serialPortKind::Usb;
    }
    for (const std::string& name : names) {
        if (StartsWith(name, "ttyS") || StartsWith(name, "ttyAMA"))
            return serialPortKind::BuiltIn;
    }
    return serialPortKind::Other;
}

int ReplacementPort(int nRequested, std::uint32_t available)
{
    const bool bBuiltInAsked = SerialPortKind(PortDevicePath(nRequested)) == serialPortKind::BuiltIn;
    for (int n = 1; n <= 32; ++n) {
        if ((available & (std::uint32_t{1} << (n - 1)))
            && (bBuiltInAsked || SerialPortKind(PortDevicePath(n)) != serialPortKind::BuiltIn))
            return n;
    }
    return 0;
}

CPortScan::CPortScan() = default;

CPortScan::CPortScan(systemPaths paths)
    : m_paths(std::move(paths))
{
}

void CPortScan::ReadSystemState()
{
    // /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 00:1a:3 0 EOF", the
    // file's device as hexadecimal major:minor, then its inode. Waiters
    // ("1: -> FLOCK ...") carry the same inode as the holder listed before.
    m_locked.clear();
    {
        std::istringstream lines(ReadSmallFile(m_paths.procLocks));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string word;
            while (words >> word) {
                const std::size_t first = word.find(':');
                const std::size_t second = first == std::string::npos ? first : word.find(':', first + 1);
                if (second == std::string::npos || first == 0)
                    continue;
                unsigned long long devMajor = 0;
                unsigned long long devMinor = 0;
                unsigned long long inode = 0;
                if (ParseUnsigned(word.substr(0, first), 16, devMajor)
                    && ParseUnsigned(word.substr(first + 1, second - first - 1), 16, devMinor)
                    && ParseUnsigned(word.substr(second + 1), 10, inode)) {
                    m_locked.push_back({static_cast<unsigned>(devMajor), static_cast<unsigned>(devMinor), inode});
                    break;
                }
            }
        }
    }

    // /proc/tty/drivers: "usbserial  /dev/ttyUSB  188 0-511 serial"; the
    // last three words are major, minor or minor range, and type.
    m_ttyRanges.clear();
    const std::string drivers = ReadSmallFile(m_paths.procTtyDrivers);
    m_bTtyDriversKnown = !drivers.empty();
    std::istringstream lines(drivers);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream wordStream(line);
        std::vector<std::string> words;
        std::string word;
        while (wordStream >> word)
            words.push_back(word);
        if (words.size() < 4)
            continue;
        const std::string& major = words[words.size() - 3];
        const std::string& minors = words[words.size() - 2];
        const std::size_t dash = minors.find('-');
        unsigned long long nMajor = 0;
        unsigned long long nFirst = 0;
        unsigned long long nLast = 0;
        if (!ParseUnsigned(major, 10, nMajor))
            continue;
        if (dash == std::string::npos) {
            if (!ParseUnsigned(minors, 10, nFirst))
                continue;
            nLast = nFirst;
        } else if (!ParseUnsigned(minors.substr(0, dash), 10, nFirst)
                   || !ParseUnsigned(minors.substr(dash + 1), 10, nLast)) {
            continue;
        }
        m_ttyRanges.push_back({static_cast<unsigned>(nMajor), static_cast<unsigned>(nFirst), static_cast<unsigned>(nLast)});
    }
}

bool CPortScan::IsTerminalNumber(dev_t device) const
{
    // Without the driver table (no /proc) the open decides later.
    if (!m_bTtyDriversKnown)
        return true;
    const unsigned nMajor = major(device);
    const unsigned nMinor = minor(device);
    for (const ttyRange& range : m_ttyRanges) {
        if (range.nMajor == nMajor && nMinor >= range.nMinorFirst && nMinor <= range.nMinorLast)
            return true;
    }
    return false;
}

bool CPortScan::HasSerialDriver(const std::string& name) const
{
    const std::string dir = m_paths.sysClassTty + "/" + name;
    if (::access((dir + "/device/driver").c_str(), F_OK) != 0)
        return false;
    // Serial-core ports report their UART type; 0 means none was found.
    const std::string type = ReadSmallFile(dir + "/type");
    return type.empty() || std::atoi(type.c_str()) != 0;
}

bool CPortScan::IsLocked(const std::string& path, dev_t fileSystem, ino_t inode) const
{
    for (const lockedInode& locked : m_locked) {
        if (locked.nInode == static_cast<unsigned long long>(inode) && locked.nDevMajor == major(fileSystem)
            && locked.nDevMinor == minor(fileSystem))
            return true;
    }
    return HasLiveLockFile(path);
}

bool CPortScan::HasLiveLockFile(const std::string& path) const
{
    // Lock files are named after the device's own name: a stable link such
    // as /dev/serial/by-id/... is looked up under the name it points to too.
    for (const std::string& name : DeviceNames(path)) {
        const std::string lockFile = m_paths.lockDir + "/LCK.." + name;
        struct stat st {};
        if (::stat(lockFile.c_str(), &st) != 0)
            continue;
        // A lock file whose process is gone (or that names none) is stale.
        if (ProcessRuns(LockFilePid(ReadSmallFile(lockFile))))
            return true;
    }
    return false;
}

bool CPortScan::DeviceAvailable(const std::string& path, bool bConfigured) const
{
    if (path.empty())
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    if (bConfigured) {
        if (!IsTerminalNumber(st.st_rdev))
            return false;
    } else {
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real)
            return false;
        const std::string name = BaseName(real);
        std::free(real);
        if (!HasSerialDriver(name))
            return false;
    }
    return !IsLocked(path, st.st_dev, st.st_ino);
}

bool CPortScan::PortAvailableNow(int nPort) const
{
    const std::string path = PortDevicePath(nPort);
    return DeviceAvailable(path, path != DefaultPortDevicePath(nPort));
}

bool CPortScan::PortAvailable(int nPort)
{
    ReadSystemState();
    return PortAvailableNow(nPort);
}

std::uint32_t CPortScan::ScanPorts()
{
    ReadSystemState();
    std::uint32_t mask = 0;
    for (int i = 0; i < 32; ++i) {
        if (PortAvailableNow(i + 1))
            mask |= std::uint32_t{1} << i;
    }
    return mask;
}
