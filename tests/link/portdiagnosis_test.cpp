// The line under the link's open-failure message that names the cause:
// a missing device, one the user may not open, one another program holds.

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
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

TEST_F(PortDiagnosisTest, ADeviceWithoutPermissionNamesTheGroupAndTheCommand)
{
    CVirtualController controller;
    ASSERT_TRUE(controller.Start(0));
    SetDevice(1, controller.SlavePath());
    ASSERT_EQ(::chmod(controller.SlavePath().c_str(), 0600), 0);

    std::string cause;
    if (::geteuid() == 0) {
        cause = CauseAsNobody();
    } else {
        ASSERT_EQ(::chmod(controller.SlavePath().c_str(), 0), 0);
        const std::string text = OpenFailureText();
        ASSERT_EQ(text.substr(0, kNoPort.size() + 1), kNoPort + "\n");
        cause = text.substr(kNoPort.size() + 1);
    }
    EXPECT_EQ(cause.rfind("Ursache: keine Berechtigung für " + controller.SlavePath() + " (Gruppe ", 0), 0u) << cause;
    EXPECT_NE(cause.find("Abhilfe: sudo adduser "), std::string::npos) << cause;
    EXPECT_NE(cause.find(", danach neu anmelden."), std::string::npos) << cause;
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
