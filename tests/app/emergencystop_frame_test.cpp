// The emergency stop in the running program: the keys, the tool-bar button,
// the remote keypad's stop letter; every mover held, the line quiet after the
// command being written, and releasing moves nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <QAction>

#include "link/servocommands.h"
#include "linkedappfixture.h"
#include "model/motioncore.h"
#include "model/servo.h"
#include "recorder/recorder.h"
#include "recorder/script.h"

using namespace std::chrono_literals;

namespace {

// The platform glides to x = 2 in 1001 steps: a playback that runs until
// something stops it.
const std::string kLongScript =
    "[1]\r\nx=2\r\ny=21\r\nz=0\r\nrx=0\r\nry=0\r\nrz=0\r\nstarttime=0\r\nendtime=100000\r\nmovement_type=2\r\n\r\n";

class EmergencyStopFrameTest : public CLinkedAppFixture {
protected:
    void Begin(const std::string& keyboardLines = "left=37\nright=39")
    {
        CopyDemoWithKeyboard(keyboardLines);
        ASSERT_TRUE(StartWithController());
        ASSERT_TRUE(OpenLink());
    }

    CMotionCore& Core() { return m_app->MotionCore(); }

    // Whatever was being written has left the writer and the line.
    bool LineQuiet() { return m_app->m_serialCom.LineStats().nLagMs == 0; }
};

}  // namespace

TEST_F(EmergencyStopFrameTest, PauseEndsThePlaybackHoldsTheKeypadAndTheLineGoesQuiet)
{
    Begin();
    WriteTextFile(m_dir.File(kScriptFileName), kLongScript);
    Tap(Qt::Key_F6);
    ASSERT_TRUE(WaitUntil([this] { return m_controller.BatchCount() >= 3; }, 10s));

    Tap(Qt::Key_Pause);
    EXPECT_TRUE(Core().IsStopped());
    EXPECT_TRUE(Pressed(ID_CONTROL_EMERGENCY_STOP));
    EXPECT_TRUE(WaitUntil([] { return RecorderIdle(); }));
    ASSERT_TRUE(WaitUntil([this] { return LineQuiet(); }));
    const std::size_t batches = m_controller.BatchCount();
    const Vector3 held = Position();

    // Keypad presses and keys are refused and counted, without a sound.
    const unsigned long refusedBefore = Core().RefusedMoves();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m_controller.SendKey('A', true));
    ASSERT_TRUE(WaitUntil([&] { return Core().RefusedMoves() >= refusedBefore + 5; }));
    Tap(Qt::Key_Right);
    EXPECT_EQ(Core().RefusedMoves(), refusedBefore + 6);
    EXPECT_TRUE(Frame().MessageText().startsWith("NOT-HALT aktiv"));
    EXPECT_EQ(m_sound.warnings, 0);
    RunEventsFor(200ms);
    EXPECT_EQ(m_controller.BatchCount(), batches);
    EXPECT_EQ(Position(), held);
    // The last batch on the line is the pose the model shows.
    EXPECT_EQ(m_controller.Batches().back().values,
              Core().Read([] {
                  std::array<int, 6> values{};
                  for (int n = 1; n <= 6; ++n)
                      values[n - 1] = CommandValue(*FindServo(n));
                  return values;
              }));

    // Releasing moves nothing; the next move starts from the held pose.
    Frame().ReleaseEmergencyStop(false);
    EXPECT_FALSE(Core().IsStopped());
    EXPECT_FALSE(Pressed(ID_CONTROL_EMERGENCY_STOP));
    RunEventsFor(200ms);
    EXPECT_EQ(m_controller.BatchCount(), batches);
    Tap(Qt::Key_Right);
    ASSERT_TRUE(m_controller.WaitForBatches(batches + 1, 5s));
    EXPECT_FLOAT_EQ(Position().x, held.x + 0.5f);
}

TEST_F(EmergencyStopFrameTest, SpaceStops)
{
    Begin();
    Tap(Qt::Key_Space);
    EXPECT_TRUE(Core().IsStopped());
}

TEST_F(EmergencyStopFrameTest, SpaceBoundToAMoveMoves)
{
    Begin("left=32");
    const float x = Position().x;
    Tap(Qt::Key_Space);
    EXPECT_FALSE(Core().IsStopped());
    EXPECT_FLOAT_EQ(Position().x, x - 0.5f);
}

TEST_F(EmergencyStopFrameTest, TheKeypadsStopLetterStopsAndTheButtonAsksBeforeReleasing)
{
    Begin();
    ASSERT_TRUE(m_controller.SendKey('S', true));
    ASSERT_TRUE(WaitUntil([this] { return Core().IsStopped(); }));

    // The button again asks; "Nein" keeps the stop.
    Frame().Action(ID_CONTROL_EMERGENCY_STOP)->trigger();
    ASSERT_EQ(m_box.Count(), 1u);
    EXPECT_EQ(m_box.Messages()[0].text.rfind("Not-Halt aufheben?", 0), 0u);
    EXPECT_TRUE(Core().IsStopped());
    m_box.ScriptAnswer(MessageAnswer::Yes);
    Frame().Action(ID_CONTROL_EMERGENCY_STOP)->trigger();
    EXPECT_FALSE(Core().IsStopped());
}

TEST_F(EmergencyStopFrameTest, TheStopLetterIsConfigurable)
{
    CopyDemo();
    std::string text = ReadTextFile(Ini());
    text += "[keypad]\r\nstop=P\r\n\r\n";
    WriteTextFile(Ini(), text);
    ASSERT_TRUE(StartWithController());
    ASSERT_TRUE(OpenLink());
    ASSERT_TRUE(m_controller.SendKey('S', true));
    ASSERT_TRUE(m_controller.SendKey('P', true));
    ASSERT_TRUE(WaitUntil([this] { return Core().IsStopped(); }));
}
