#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/inifile.h"
#include "link/portscan.h"
#include "link/serialcom.h"
#include "support/lockingchild.h"
#include "support/openwatch.h"
#include "tempdir.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace {

// Every port points at a missing file, so the machine's own serial devices
// never matter; each test puts pseudo-terminals where it needs them.
class PortScanTest : public ::testing::Test {
protected:
    PortScanTest()
    {
        for (int n = 1; n <= 32; ++n)
            SetDevice(n, m_dir.File("missing" + std::to_string(n)));
    }

    void SetDevice(int n, const std::string& path)
    {
        m_ini.SetString("COM", "device" + std::to_string(n), path, true);
    }

    std::string AttachController(int n)
    {
        auto& controller = m_controllers[n];
        controller = std::make_unique<CVirtualController>();
        EXPECT_TRUE(controller->Start());
        SetDevice(n, controller->SlavePath());
        return controller->SlavePath();
    }

    CTempDir m_dir;
    CIniFile m_ini;
    std::unique_ptr<CVirtualController> m_controllers[33];
};

}  // namespace

TEST_F(PortScanTest, LockedPseudoTerminalIsLeftOutAndNoDeviceIsOpened)
{
    const std::string first = AttachController(1);
    const std::string locked = AttachController(2);
    const std::string third = AttachController(3);
    CLockingChild other(locked);
    ASSERT_TRUE(other.Locked());

    COpenWatch opens;
    for (const std::string& path : {first, locked, third})
        ASSERT_TRUE(opens.Watch(path)) << path;

    CSerialCom link;
    EXPECT_EQ(link.ScanPorts(), 0b101u);
    EXPECT_TRUE(link.PortAvailable(1));
    EXPECT_FALSE(link.PortAvailable(2));
    EXPECT_TRUE(link.PortAvailable(3));
    EXPECT_EQ(opens.TakeOpens(), 0);

    // The lock goes with its process.
    other.Release();
    EXPECT_EQ(link.ScanPorts(), 0b111u);
    EXPECT_EQ(opens.TakeOpens(), 0);

    // The watch itself sees opens: the port the user chooses is opened.
    ASSERT_TRUE(link.OpenPort(3));
    EXPECT_GE(opens.TakeOpens(), 1);
    // Held by this program now, so not offered again.
    EXPECT_EQ(link.ScanPorts(), 0b011u);
}

TEST_F(PortScanTest, OnlyTerminalsCountAsConfiguredDevices)
{
    const std::string file = m_dir.File("plain");
    WriteTextFile(file, "x");
    const std::string fifo = m_dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string pty = AttachController(6);

    const struct {
        std::string path;
        bool bAvailable;
    } cases[] = {
        {pty, true},
        {"/dev/null", false},   // a character device, but no terminal
        {file, false},
        {fifo, false},
        {m_dir.Path().string(), false},
        {m_dir.File("missing"), false},
        {"", false},
    };
    CPortScan scan;
    scan.ReadSystemState();
    for (const auto& c : cases)
        EXPECT_EQ(scan.DeviceAvailable(c.path, true), c.bAvailable) << c.path;
}

TEST_F(PortScanTest, TablePathsNeedARealSerialDriver)
{
    // A fake sysfs tree beside a real pseudo-terminal, whose own sysfs has no
    // driver for it: the table rule then follows the tree.
    const std::string pty = AttachController(1);
    const std::string name = std::filesystem::path(pty).filename().string();
    CTempDir sysfs;
    CPortScan::systemPaths paths;
    paths.sysClassTty = sysfs.Path().string();
    const std::filesystem::path port = sysfs.Path() / name;

    const struct {
        const char* what;
        bool bDriver;
        const char* type;  // nullptr: no "type" file
        bool bAvailable;
    } cases[] = {
        {"no sysfs entry", false, nullptr, false},
        {"USB serial driver", true, nullptr, true},
        {"UART found", true, "4\n", true},
        {"no UART at the address", true, "0\n", false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(port);
        if (c.bDriver) {
            std::filesystem::create_directories(port / "device" / "driver");
            if (c.type)
                WriteTextFile((port / "type").string(), c.type);
        }
        CPortScan scan(paths);
        scan.ReadSystemState();
        EXPECT_EQ(scan.DeviceAvailable(pty, false), c.bAvailable) << c.what;
    }

    // The real sysfs has no driver behind a pseudo-terminal.
    CPortScan real;
    real.ReadSystemState();
    EXPECT_FALSE(real.DeviceAvailable(pty, false));
    EXPECT_TRUE(real.DeviceAvailable(pty, true));
}

TEST_F(PortScanTest, LockFileOfARunningProcessHoldsThePort)
{
    const std::string pty = AttachController(1);
    const std::string name = std::filesystem::path(pty).filename().string();
    CTempDir lockDir;
    CPortScan::systemPaths paths;
    paths.lockDir = lockDir.Path().string();
    const std::string lockFile = lockDir.File("LCK.." + name);

    // A process that surely runs, and one that surely does not any more.
    CLockingChild running(m_dir.File("missing"));
    const pid_t live = running.Pid();
    const pid_t gone = [] {
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(0);
        ::waitpid(pid, nullptr, 0);
        return pid;
    }();
    std::string binaryLive(sizeof(int), '\0');
    const int livePid = live;
    std::memcpy(binaryLive.data(), &livePid, sizeof livePid);

    const struct {
        const char* what;
        std::string content;  // empty: no lock file
        bool bAvailable;
    } cases[] = {
        {"no lock file", "", true},
        {"ASCII pid, running", "     " + std::to_string(live) + "\n", false},
        {"binary pid, running", binaryLive, false},
        {"ASCII pid, gone", "     " + std::to_string(gone) + "\n", true},
        {"no pid in it", "garbage\n", true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(lockFile);
        if (!c.content.empty())
            WriteTextFile(lockFile, c.content);
        CPortScan scan(paths);
        scan.ReadSystemState();
        EXPECT_EQ(scan.DeviceAvailable(pty, true), c.bAvailable) << c.what;
    }
}

// Both forms of lock file, and binary pids whose first bytes look like the
// ASCII form. Before, pid 12345 written as an int ("90\0\0") was read as
// pid 90, so a port locked by a running process could show as free.
TEST(LockFilePid, ReadsTheASCIIAndTheBinaryForm)
{
    const auto binary = [](int pid) {
        std::string bytes(sizeof pid, '\0');
        std::memcpy(bytes.data(), &pid, sizeof pid);
        return bytes;
    };
    const struct {
        const char* what;
        std::string content;
        long pid;
    } cases[] = {
        {"ten digits and a newline", "     12345\n", 12345},
        {"digits alone", "4321", 4321},
        {"four bytes, digits and a newline", "123\n", 123},
        {"binary", binary(0x00012345), 0x00012345},
        {"binary, begins with digits", binary(12345), 12345},
        {"binary, begins with a blank and a digit", binary(0x00003120), 0x00003120},
        {"binary, begins with a tab and a digit", binary(0x00003109), 0x00003109},
        {"garbage", "garbage\n", 0},
        {"empty", "", 0},
        {"eleven digits", "12345678901\n", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LockFilePid(c.content), c.pid) << c.what;
}

TEST_F(PortScanTest, LockTableLinesAreMatchedByDeviceAndInode)
{
    // A lock table that names the pty's inode, beside lines of other forms.
    const std::string pty = AttachController(1);
    struct stat st {};
    ASSERT_EQ(::stat(pty.c_str(), &st), 0);
    char own[128];
    std::snprintf(own, sizeof own, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    char otherInode[128];
    std::snprintf(otherInode, sizeof otherInode, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino) + 1);

    const struct {
        const char* what;
        std::string table;
        bool bAvailable;
    } cases[] = {
        {"empty", "", true},
        {"flock", std::string("1: FLOCK  ADVISORY  WRITE 4711 ") + own + " 0 EOF\n", false},
        {"POSIX lock", std::string("2: POSIX  ADVISORY  WRITE 4711 ") + own + " 0 EOF\n", false},
        {"another inode", std::string("1: FLOCK  ADVISORY  WRITE 4711 ") + otherInode + " 0 EOF\n", true},
        {"garbage", "1: ::: x:y:z\n\n\x01\x02\n", true},
    };
    for (const auto& c : cases) {
        const std::string table = m_dir.File("locks");
        WriteTextFile(table, c.table);
        CPortScan::systemPaths paths;
        paths.procLocks = table;
        CPortScan scan(paths);
        scan.ReadSystemState();
        EXPECT_EQ(scan.DeviceAvailable(pty, true), c.bAvailable) << c.what;
    }
}
