// The joystick and the 3D mouse in the running program, with the demo
// hexapod and the virtual controller on "COM1": a deflected SDL virtual
// stick moves the platform and the controller gets clean batches; the
// window's activation starts and suspends polling; closing the program
// while the stick is held ends cleanly and stores the joystick's keys.

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <thread>

#include <QTest>
#include <QWidget>

#include "input/3dmouse.h"
#include "input/joystick.h"
#include "linkedappfixture.h"
#include "programprocess.h"
#include "support/fakespacenavd.h"
#include "support/virtualjoystick.h"

using namespace std::chrono_literals;

namespace {

class JoystickFrameTest : public CLinkedAppFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_stick.IsAttached());
        CopyDemo();
    }

    // The demo with these lines added to the configuration.
    void AddToConfiguration(const std::string& lines) { WriteTextFile(Ini(), ReadTextFile(Ini()) + lines); }

    void StartWithJoystick()
    {
        AddToConfiguration(
            "[joystick]\r\ninit=1\r\ntranslationfactor=1\r\nrotationfactor=1\r\nsleeptime=10\r\nsuspendtime=50\r\n\r\n");
        ASSERT_TRUE(StartWithController());
        ASSERT_TRUE(OpenLink());
        ASSERT_NE(theJoystick, nullptr);
        Activate(&Frame());
    }

    void Activate(QWidget* window)
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 5000));
    }

    // No pass of the polling thread is under way.
    static bool BetweenPasses() { return theJoystick->PassesEnded() == theJoystick->PassesStarted(); }

    CVirtualJoystick m_stick{4, 1};
};

}  // namespace

TEST_F(JoystickFrameTest, ADeflectedStickMovesThePlatformAndTheControllerGetsCleanBatches)
{
    StartWithJoystick();
    EXPECT_TRUE(theJoystickActive);
    m_stick.SetAxes(0, 32768);
    ASSERT_TRUE(WaitUntil([this] { return Position().x < -2.0f; }, 10s));
    ASSERT_TRUE(m_controller.WaitForBatches(3, 10s));
    EXPECT_TRUE(m_controller.Errors().empty());
    EXPECT_FLOAT_EQ(Position().y, 21.0f);

    // Button 2: back to the zero position.
    m_stick.Release();
    m_stick.SetButtons(2);
    ASSERT_TRUE(WaitUntil([this] { return Position().x == 0.0f; }, 10s));
    m_stick.Release();
}

TEST_F(JoystickFrameTest, DeactivatingTheWindowStopsTheMovesAndActivatingResumesThem)
{
    StartWithJoystick();
    m_stick.SetAxes(65535, 32768);
    ASSERT_TRUE(WaitUntil([this] { return Position().x > 1.0f; }, 10s));

    QWidget other;
    other.setWindowTitle(QStringLiteral("another application"));
    Activate(&other);
    ASSERT_TRUE(WaitUntil([] { return !theJoystickActive; }));
    ASSERT_TRUE(WaitUntil([] { return BetweenPasses(); }));
    const float x = Position().x;
    const unsigned long passes = theJoystick->PassesStarted();
    RunEventsFor(300ms);  // thirty periods of a stick held all along
    EXPECT_EQ(Position().x, x);
    EXPECT_EQ(theJoystick->PassesStarted(), passes);

    Activate(&Frame());
    EXPECT_TRUE(theJoystickActive);
    ASSERT_TRUE(WaitUntil([this, x] { return Position().x > x; }, 10s));
    m_stick.Release();
}

TEST_F(JoystickFrameTest, MinimisingTheWindowSuspendsPolling)
{
    StartWithJoystick();
    ASSERT_TRUE(theJoystickActive);
    Frame().showMinimized();
    EXPECT_FALSE(theJoystickActive);
    Frame().showNormal();
    Activate(&Frame());
    EXPECT_TRUE(theJoystickActive);
}

TEST_F(JoystickFrameTest, ButtonsThreeAndFourRecordAndStop)
{
    StartWithJoystick();
    m_stick.SetButtons(4);
    ASSERT_TRUE(WaitUntil([this] { return View().IsRecording(); }, 10s));
    m_stick.SetButtons(0);
    m_stick.SetAxes(0, 32768);
    ASSERT_TRUE(WaitUntil([this] { return Position().x < -1.0f; }, 10s));
    m_stick.Release();
    m_stick.SetButtons(8);
    ASSERT_TRUE(WaitUntil([this] { return !View().IsRecording(); }, 10s));
    m_stick.Release();
    // The recording reached its file, written on the user-interface thread.
    EXPECT_NE(ReadTextFile(m_dir.File("recordfile.txt")).find("starttime="), std::string::npos);
}

TEST_F(JoystickFrameTest, ClosingWhileTheStickIsHeldEndsCleanlyAndStoresTheKeys)
{
    StartWithJoystick();
    theJoystick->m_translationFactor = 0.5f;
    theJoystick->m_sleepTime = 12;
    m_stick.SetAxes(0, 0);
    ASSERT_TRUE(WaitUntil([this] { return Position().x < -1.0f; }, 10s));
    {
        CWatchdog watchdog(30s, "closing the program while the joystick moves");
        Stop();
    }
    EXPECT_EQ(theJoystick, nullptr);
    const std::string ini = ReadTextFile(Ini());
    EXPECT_NE(ini.find("[joystick]\r\ninit=1\r\ntranslationfactor=0.5\r\nrotationfactor=1\r\nsleeptime=12\r\n"
                       "suspendtime=50\r\n"),
              std::string::npos)
        << ini;
}

TEST_F(JoystickFrameTest, TheThreeDMousePushesThroughTheViewsFilter)
{
    CFakeSpacenavd daemon;
    ASSERT_TRUE(daemon.IsListening());
    AddToConfiguration("[3Dmouse]\r\ninit=1\r\n\r\n");
    ASSERT_TRUE(StartWithController());
    ASSERT_TRUE(OpenLink());
    ASSERT_NE(the3DMouse, nullptr);
    ASSERT_TRUE(the3DMouse->m_bDeviceOpen);
    ASSERT_TRUE(daemon.AcceptClient());
    ASSERT_TRUE(daemon.SendMotion(0, 840, 0, 0, 0, 0));
    ASSERT_TRUE(WaitUntil([this] { return Position().y > 21.0f; }, 10s));
    EXPECT_TRUE(m_controller.WaitForBatches(1, 10s));
    EXPECT_EQ(m_box.Count(), 0u);
    Stop();
    EXPECT_EQ(the3DMouse, nullptr);
}

TEST_F(JoystickFrameTest, WithoutASpacenavDaemonTheProgramSaysSoOnceAndRuns)
{
    CFakeSpacenavd::UseFor(m_dir.File("no-daemon.sock"));
    AddToConfiguration("[3Dmouse]\r\ninit=1\r\n\r\n");
    ASSERT_TRUE(StartWithController());
    ASSERT_EQ(m_box.Count(), 1u);
    EXPECT_EQ(m_box.Messages()[0].text, "Could not open a 3DxWare device");
    ASSERT_TRUE(OpenLink());
    Tap(Qt::Key_Left);
    EXPECT_FLOAT_EQ(Position().x, -0.5f);
    EXPECT_EQ(m_box.Count(), 1u);
    ::unsetenv("SPNAV_SOCKET");
}

// SDL must not take over SIGTERM: the program still ends in order and saves
// the configuration, the joystick's keys included.
TEST(JoystickProgram, EndsInOrderOnSigtermWhilePolling)
{
    CTempDir dir;
    const std::string configuration =
        "[COM]\nport=0\nconnect=0\n\n[joystick]\ninit=1\nsleeptime=10\nsuspendtime=20\n";
    WriteTextFile(dir.File("Kelmarind.ini"), configuration);
    CProgram program(dir.Path());
    ASSERT_TRUE(program.Started());
    // The handlers come first thing in main(), SDL with the joystick's
    // first pass while the window is made; nothing outside shows either.
    std::this_thread::sleep_for(2500ms);
    program.Signal(SIGTERM);
    ASSERT_EQ(program.WaitForExit(30s), 0);
    const std::string written = ReadTextFile(dir.File("Kelmarind.ini"));
    EXPECT_NE(written.find("sleeptime=10\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("translationfactor=0\r\n"), std::string::npos) << written;
}
