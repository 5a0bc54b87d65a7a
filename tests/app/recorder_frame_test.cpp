// The recorder in the running program: recording with keys, the script file
// beside the configuration, and playback to the controller on the serial
// line, stopped with F7 or by closing the program.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "config/numbertext.h"
#include "linkedappfixture.h"
#include "programprocess.h"
#include "recorder/recorder.h"
#include "recorder/script.h"
#include "support/runtool.h"
#include "support/starttimes.h"

using namespace std::chrono_literals;

namespace {

// A script of two parts: the platform glides to x = 2 in 1001 steps, then
// returns to the centre. It plays for as long as the steps take.
const std::string kLongScript =
    "[1]\r\nx=2\r\ny=21\r\nz=0\r\nrx=0\r\nry=0\r\nrz=0\r\nstarttime=0\r\nendtime=100000\r\nmovement_type=2\r\n\r\n"
    "[2]\r\nx=0\r\ny=21\r\nz=0\r\nrx=0\r\nry=0\r\nrz=0\r\nstarttime=0\r\nendtime=0\r\nmovement_type=0\r\n\r\n";

class RecorderFrameTest : public CLinkedAppFixture {
protected:
    void SetUp() override
    {
        CopyDemo();
        ASSERT_TRUE(StartWithController());
        ASSERT_TRUE(OpenLink());
    }

    std::string ScriptFile() const { return m_dir.File(kScriptFileName); }

    // Record (F5), three keys a little apart, Stop (F7).
    void RecordThreeKeys()
    {
        Tap(Qt::Key_F5);
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_PageUp, Qt::Key_D}) {
            RunEventsFor(20ms);
            Tap(key);
        }
        Tap(Qt::Key_F7);
    }
};

}  // namespace

// The recording itself (its sections, times and the store's switch) is
// tested on the recorder; here: F5 and F7 reach it from the keyboard, the
// frame shows its state, and the program's whole configuration survives.
TEST_F(RecorderFrameTest, F5AndF7ReachTheRecorderAndTheConfigurationSurvivesTheScriptFile)
{
    m_app->m_iniFile.SetString("SCENE", "changed_in_a_dialog", "42", true);
    EXPECT_TRUE(Enabled(ID_RECORD_RECORD));
    EXPECT_FALSE(Enabled(ID_RECORD_STOP));

    Tap(Qt::Key_F5);
    EXPECT_TRUE(View().IsRecording());
    EXPECT_EQ(Frame().MessageText(), "Aufnahme gestartet");
    EXPECT_FALSE(Enabled(ID_RECORD_RECORD));
    EXPECT_FALSE(Enabled(ID_RECORD_PLAY));
    EXPECT_TRUE(Enabled(ID_RECORD_STOP));
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_PageUp, Qt::Key_D}) {
        RunEventsFor(20ms);
        Tap(key);
    }
    EXPECT_FALSE(std::filesystem::exists(ScriptFile()));  // only at Stop
    Tap(Qt::Key_F7);
    EXPECT_FALSE(View().IsRecording());
    EXPECT_TRUE(RecorderIdle());
    EXPECT_EQ(Frame().MessageText(), "Aufnahme beendet");
    EXPECT_TRUE(Enabled(ID_RECORD_RECORD));

    // The three keys, as the demo binds them, each made one section.
    const std::string script = ReadTextFile(ScriptFile());
    ASSERT_EQ(StartTimes(script).size(), 3u) << script;
    EXPECT_NE(script.find("[3]\r\nx=0.5\r\ny=21.5\r\nz=0\r\nrx=0\r\nry=359\r\n"), std::string::npos) << script;

    // The store holds the configuration again, the change made before too,
    // and the configuration file was saved whole before the switch.
    const CIniFile& ini = m_app->m_iniFile;
    EXPECT_EQ(ini.GetFileName(), "Kelmarind.ini");
    EXPECT_EQ(ini.GetString("SCENE", "changed_in_a_dialog"), "42");
    EXPECT_EQ(ini.GetString("servo6", "usedangle"), "1");
    EXPECT_EQ(ini.GetInt("keyboard", "zeroposition"), 36);
    EXPECT_EQ(ini.GetString("COM", "device1"), m_controller.SlavePath());
    const std::string config = ReadTextFile(Ini());
    for (const char* text : {"changed_in_a_dialog=42\r\n", "[plattform]\r\n", "[servo6]\r\n", "[keyboard]\r\n"})
        EXPECT_NE(config.find(text), std::string::npos) << text;
    EXPECT_EQ(config.find("starttime"), std::string::npos);
    EXPECT_EQ(m_box.Count(), 0u);
}

TEST_F(RecorderFrameTest, APlaybackSendsTheRecordedBatchesToThePeerInTheSameOrder)
{
    RecordThreeKeys();
    ASSERT_TRUE(m_controller.WaitForBatches(3, 5s));
    const std::string recorded = m_controller.Received();
    ASSERT_EQ(recorded.size(), 3u * 42u);
    const Vector3 position = Position();
    const Vector3 orientation = Orientation();

    Tap(Qt::Key_F6);
    ASSERT_TRUE(WaitUntil([] { return RecorderIdle(); }, 10s));
    ASSERT_TRUE(m_controller.WaitForBatches(6, 5s));
    EXPECT_EQ(m_controller.Received(), recorded + recorded);
    EXPECT_EQ(Position(), position);
    EXPECT_EQ(Orientation(), orientation);
    EXPECT_EQ(CScript::Instances(), 0);
    EXPECT_EQ(Frame().MessageText(), "Wiedergabe beendet");
    // Every step ended with the view's key release.
    EXPECT_EQ(Frame().GetActiveMove(), 0);
    EXPECT_TRUE(Enabled(ID_RECORD_PLAY));
    EXPECT_FALSE(Enabled(ID_RECORD_STOP));
    // Playing does not touch the script file.
    EXPECT_EQ(StartTimes(ReadTextFile(ScriptFile())).size(), 3u);
}

TEST_F(RecorderFrameTest, F7InTheMiddleOfAPlaybackTakesNoFurtherStep)
{
    WriteTextFile(ScriptFile(), kLongScript);
    Tap(Qt::Key_F6);
    EXPECT_FALSE(Enabled(ID_RECORD_PLAY));
    ASSERT_TRUE(WaitUntil([this] { return m_controller.BatchCount() >= 5; }, 10s));

    Tap(Qt::Key_F7);
    EXPECT_TRUE(RecorderIdle());
    EXPECT_EQ(CScript::Instances(), 0);
    const float x = Position().x;
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(x, 2.0f);
    RunEventsFor(200ms);
    const std::size_t batches = m_controller.BatchCount();
    RunEventsFor(300ms);
    EXPECT_EQ(m_controller.BatchCount(), batches);
    EXPECT_LT(batches, 1001u);
    EXPECT_FLOAT_EQ(Position().x, x);
    // The status line keeps what the last step left there.
    EXPECT_EQ(Frame().MessageText(), "Bereit");
    EXPECT_TRUE(Enabled(ID_RECORD_RECORD));
    EXPECT_TRUE(Enabled(ID_RECORD_PLAY));
    EXPECT_FALSE(Enabled(ID_RECORD_STOP));
    EXPECT_EQ(ReadTextFile(ScriptFile()), kLongScript);
}

TEST_F(RecorderFrameTest, ClosingTheProgramWhilePlayingStopsThePlaybackFirst)
{
    WriteTextFile(ScriptFile(), kLongScript);
    Tap(Qt::Key_F6);
    ASSERT_TRUE(WaitUntil([this] { return m_controller.BatchCount() >= 3; }, 10s));
    // Nobody handles events now: the playback thread comes to wait for this
    // thread with its next key release.
    std::this_thread::sleep_for(50ms);
    {
        CWatchdog watchdog(20s, "closing the program during a playback");
        Stop();
    }
    EXPECT_TRUE(RecorderIdle());
    EXPECT_EQ(CScript::Instances(), 0);
    EXPECT_EQ(ReadTextFile(ScriptFile()), kLongScript);
    EXPECT_NE(ReadTextFile(Ini()).find("[plattform]\r\n"), std::string::npos);
    EXPECT_EQ(m_box.Count(), 0u);
}

// The real program, playing when it is told to end: it ends in order, and in
// time, and saves its configuration.
TEST(RecorderProgram, EndsInOrderWhenSignalledDuringAPlayback)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    CVirtualController controller;
    ASSERT_TRUE(controller.Start());
    CTempDir dir;
    const std::filesystem::path examples = KELMARIND_EXAMPLES_DIR;
    std::filesystem::copy(examples / "Geometrie", dir.Path() / "Geometrie");
    std::string config = ReadTextFile((examples / "Kelmarind.ini").string());
    const std::string com = "[COM]\r\nport=1\r\nconnect=0\r\n";
    ASSERT_NE(config.find(com), std::string::npos);
    config.replace(config.find(com), com.size(),
                   "[COM]\r\nport=1\r\nconnect=1\r\ndevice1=" + controller.SlavePath() + "\r\n");
    WriteTextFile(dir.File("Kelmarind.ini"), config);
    WriteTextFile(dir.File(kScriptFileName), kLongScript);

    CProgram program(dir.Path());
    ASSERT_TRUE(program.Started());
    // F6 into the program's window once it is there and has the focus.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (controller.BatchCount() < 3 && std::chrono::steady_clock::now() < deadline) {
        // Refused until the window is there: tried again until it is.
        (void)RunTool("xdotool search --onlyvisible --name '^Kelmarind$' windowfocus --sync key F6");
        controller.WaitForBatches(3, 1s);
    }
    ASSERT_GE(controller.BatchCount(), 3u) << "the playback did not start";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(30s), 0);
    EXPECT_EQ(ReadTextFile(dir.File(kScriptFileName)), kLongScript);
    const std::string written = ReadTextFile(dir.File("Kelmarind.ini"));
    EXPECT_NE(written.find("[plattform]\r\n"), std::string::npos);
    EXPECT_NE(written.find("connect=1\r\n"), std::string::npos);
}
