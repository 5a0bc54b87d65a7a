// The line under the link's open-failure message that names the cause:
// a missing device, one the user may not open, one another program holds.

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "link/portdiagnosis.h"
#include "link/serialcom.h"
#include "tempdir.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace {

const std::string kNoPort = "Es ist kein serielles Port COM1 .. COM32 verfügbar!";

// Every port names a missing file, except those a test wires to a controller.
class PortDiagnosisTest : public ::testing::Test {
protected:
    PortDiagnosisTest()
    {
        for (int n = 1; n <= 32; ++n)
            SetDevice(n, m_dir.File("missing" + std::to_string(n)));
    }

    void SetDevice(int n, const std::string& path)
    {
        m_ini.SetString("COM", "device" + std::to_string(n), path, true);
    }

    // The message OpenPort(1) shows; it must be the only one.
    std::string OpenFailureText()
    {
        CFakeMessageBox messages;
        CSerialCom link;
        EXPECT_FALSE(link.OpenPort(1));
        EXPECT_EQ(messages.Count(), 1u);
        return messages.Count() ? messages.Messages()[0].text : std::string();
    }

    CTempDir m_dir;
    CIniFile m_ini;
};

// Runs PortFailureCause(1) as a user without rights (root's rights reach
// every device) in a child process and returns its line.
std::string CauseAsNobody()
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(1);
        const std::string cause = PortFailureCause(1);
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], cause.data(), cause.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    ::waitpid(pid, nullptr, 0);
    return text;
}

}  // namespace

TEST_F(PortDiagnosisTest, AMissingDeviceIsNamedWithTheWayToConfigureIt)
{
    const std::string text = OpenFailureText();
    EXPECT_EQ(text, kNoPort + "\nUrsache: das Gerät " + m_dir.File("missing1")
                        + " ist nicht vorhanden. Abhilfe: Adapter anschließen oder in Kelmarind.ini unter [COM] "
                          "mit device<n>= das richtige Gerät angeben.");
}

TEST_F(PortDiagnosisTest, NoPermissionAdvisesOnlyWhatWouldGiveAccess)
{
    // The cause is found as a user without rights (root's rights reach every
    // device), so the device is given owners and modes only root can give.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the device another owner needs root";
    CVirtualController controller;
    ASSERT_TRUE(controller.Start(0));
    const std::string device = controller.SlavePath();
    SetDevice(1, device);
    const group* dialoutEntry = ::getgrnam("dialout");
    const gid_t dialout = dialoutEntry ? dialoutEntry->gr_gid : 20;
    const std::string dialoutName = dialoutEntry ? "dialout" : "20";
    const passwd* daemonEntry = ::getpwuid(1);
    const std::string daemonName = daemonEntry ? daemonEntry->pw_name : "1";
    const std::string noAccess = "Ursache: keine Berechtigung für " + device;
    const std::string administrator = " Abhilfe: der Verwalter des Rechners gibt das Gerät einer Gruppe mit Lese- und "
                                      "Schreibrecht (udev-Regel mit GROUP=\"dialout\", MODE=\"0660\").";
    const struct {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        std::string expected;
    } cases[] = {
        {"its group may read and write", 0, dialout, 0660,
         noAccess + " (Gruppe " + dialoutName + "). Abhilfe: sudo adduser nobody " + dialoutName
             + ", danach neu anmelden."},
        {"root:root 0600", 0, 0, 0600,
         noAccess + " (root:root, Rechte 0600): nur root darf es öffnen." + administrator},
        {"the group is root", 0, 0, 0660,
         noAccess + " (root:root, Rechte 0660): nur root darf es öffnen." + administrator},
        {"its group may only read", 0, dialout, 0640,
         noAccess + " (root:" + dialoutName + ", Rechte 0640): nur root darf es öffnen." + administrator},
        {"another user's device", 1, dialout, 0600,
         noAccess + " (" + daemonName + ":" + dialoutName + ", Rechte 0600): nur root und " + daemonName
             + " dürfen es öffnen." + administrator},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(::chown(device.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(device.c_str(), c.mode), 0);
        EXPECT_EQ(CauseAsNobody(), c.expected) << c.what;
    }
}

TEST_F(PortDiagnosisTest, ADeviceHeldByAnotherProgramSaysSo)
{
    CVirtualController controller;
    ASSERT_TRUE(controller.Start(0));
    SetDevice(1, controller.SlavePath());

    // The other program: opens the device, locks it, and waits to be killed.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(controller.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);

    const std::string text = OpenFailureText();
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    EXPECT_EQ(text, kNoPort + "\nUrsache: " + controller.SlavePath()
                        + " wird von einem anderen Programm benutzt. Abhilfe: das andere Programm beenden (fuser -v "
                        + controller.SlavePath() + " zeigt es).");
}

TEST(PortFailureCause, IsEmptyForANumberThatNamesNoPort)
{
    EXPECT_EQ(PortFailureCause(0), "");
    EXPECT_EQ(PortFailureCause(33), "");
}
