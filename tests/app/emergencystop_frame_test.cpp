// The emergency stop in the running program: the keys, the tool-bar button,
// the remote keypad's stop letter; every mover held, the line quiet after the
// command being written, and releasing moves nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/dlgconfigkeyboard.h"
#include "input/keytranslation.h"
#include "link/servocommands.h"
#include "linkedappfixture.h"
#include "model/motioncore.h"
#include "model/servo.h"
#include "recorder/recorder.h"
#include "recorder/script.h"
#include "support/typekeys.h"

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

    // A playback of the long script, under way on the line.
    void StartLongPlayback()
    {
        WriteTextFile(m_dir.File(kScriptFileName), kLongScript);
        const std::size_t batches = m_controller.BatchCount();
        Tap(Qt::Key_F6);
        ASSERT_TRUE(WaitUntil([&] { return m_controller.BatchCount() >= batches + 3; }, 10s));
    }

    std::string StatusLine() { return Frame().MessageText().toStdString(); }

    // The last frame the program drew into the main view shows the red band:
    // red along the whole width of its top sixth, away from the lettering at
    // both ends, with the white lettering in its middle row, and nothing red
    // below it at the left edge.
    bool BandShown()
    {
        const QImage frame = View().m_openGL.GrabFrame(&View());
        if (frame.isNull())
            return false;
        const auto isRed = [&](int x, int y) { return frame.pixelColor(x, y).rgb() == qRgb(255, 0, 0); };
        const int bandRow = frame.height() / 12;
        bool bLettering = false;
        for (int x = 0; x < frame.width(); ++x)
            bLettering = bLettering || frame.pixelColor(x, bandRow).rgb() == qRgb(255, 255, 255);
        return isRed(1, bandRow) && isRed(frame.width() - 2, bandRow) && isRed(1, 1) && bLettering
               && !isRed(1, frame.height() / 3);
    }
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
    // The status line says what the stop ended.
    EXPECT_EQ(StatusLine(), "NOT-HALT aktiv: 0 Bewegungen abgewiesen, Wiedergabe abgebrochen");

    // Keypad presses and keys are refused and counted, without a sound.
    const unsigned long refusedBefore = Core().RefusedMoves();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m_controller.SendKey('A', true));
    ASSERT_TRUE(WaitUntil([&] { return Core().RefusedMoves() >= refusedBefore + 5; }));
    Tap(Qt::Key_Right);
    EXPECT_EQ(Core().RefusedMoves(), refusedBefore + 6);
    EXPECT_EQ(StatusLine(), Core().StopStatusText());
    EXPECT_NE(StatusLine().find("Wiedergabe abgebrochen"), std::string::npos);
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
    EXPECT_EQ(StatusLine(), "Not-Halt aufgehoben");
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

TEST_F(EmergencyStopFrameTest, WhileTheStopHoldsPlayIsRefusedAndNoOtherTextReplacesTheStops)
{
    Begin();
    WriteTextFile(m_dir.File(kScriptFileName), kLongScript);
    Tap(Qt::Key_Pause);
    ASSERT_TRUE(Core().IsStopped());

    // Record and Stop are no movers: they act, but their texts stay hidden.
    const struct {
        Qt::Key key;
        unsigned long nRefused;
    } cases[] = {{Qt::Key_F6, 1}, {Qt::Key_F5, 1}, {Qt::Key_F7, 1}, {Qt::Key_F6, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Tap(c.key);
        EXPECT_EQ(Core().RefusedMoves(), c.nRefused);
        EXPECT_EQ(StatusLine(), "NOT-HALT aktiv: " + std::to_string(c.nRefused)
                                    + (c.nRefused == 1 ? " Bewegung" : " Bewegungen") + " abgewiesen");
    }
    EXPECT_TRUE(RecorderIdle());
    RunEventsFor(200ms);
    EXPECT_EQ(m_controller.BatchCount(), 0u);
    EXPECT_EQ(StatusLine(), "NOT-HALT aktiv: 2 Bewegungen abgewiesen");
}

TEST_F(EmergencyStopFrameTest, TheViewShowsTheRedBandExactlyWhileTheStopHolds)
{
    Begin();
    ASSERT_TRUE(WaitUntil([this] { return !View().m_openGL.GrabFrame(&View()).isNull(); }));
    EXPECT_FALSE(BandShown());

    Tap(Qt::Key_Pause);
    EXPECT_TRUE(WaitUntil([this] { return BandShown(); }));
    Frame().ReleaseEmergencyStop(false);
    EXPECT_TRUE(WaitUntil([this] { return !BandShown(); }));
}

// Pause while a field of the keyboard dialog waits for its key, from a row's
// button or in the sequence of "&Neu": the keys come from the X server to the
// dialog's window. Pause stops as in every window and never becomes a key;
// the field goes on waiting for one.
TEST_F(EmergencyStopFrameTest, PauseDuringAKeyCaptureStopsThePlaybackAndIsNeverCaptured)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    Begin();
    CDlgConfigKeyboard& dialog = Frame().m_dlgConfigKeyboard;
    const auto click = [&dialog](int nControl) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ctl%1").arg(nControl)), Qt::LeftButton);
    };
    QLineEdit* const field = dialog.findChild<QLineEdit*>(QStringLiteral("ctl1174"));
    ASSERT_NE(field, nullptr);

    const struct {
        const char* what;
        int nControl;  // the button that starts the capture
    } cases[] = {{"the row's button", 1161}, {"the sequence", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Frame().ReleaseEmergencyStop(false);
        StartLongPlayback();
        Frame().OnCommand(ID_CONTROL_KEYBOARD);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 5000));
        click(c.nControl);
        ASSERT_TRUE(WaitUntil([&dialog] { return dialog.CaptureField() == 1174; }));
        const QString shown = field->text();
        ASSERT_TRUE(Type("windowfocus --sync " + std::to_string(dialog.winId())));
        ASSERT_TRUE(WaitUntil([&dialog] { return QGuiApplication::focusWindow() == dialog.windowHandle(); }));

        ASSERT_TRUE(Type("key Pause"));
        EXPECT_TRUE(WaitUntil([this] { return Core().IsStopped(); }));
        EXPECT_TRUE(WaitUntil([] { return RecorderIdle(); }));
        EXPECT_EQ(dialog.CaptureField(), 1174);
        EXPECT_EQ(field->text(), shown);

        ASSERT_TRUE(Type("key f"));
        EXPECT_TRUE(WaitUntil([&] { return field->text() == "F"; }));
        click(1);
        EXPECT_EQ(theKeyBindings[0], 70);
        EXPECT_EQ(std::count(theKeyBindings.begin(), theKeyBindings.end(), KEY_EMERGENCY_STOP), 0);
    }
}
