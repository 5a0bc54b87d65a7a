// Recording through the move commands, the recorder's command states, and a
// recording played back to the controller.

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "recorderfixture.h"
#include "support/starttimes.h"

using namespace std::chrono_literals;

TEST_F(RecorderTest, ThreeMovesAreRecordedAndWrittenAtStop)
{
    m_ini.SetString("SCENE", "changed_in_a_dialog", "42", true);
    ExecuteCommand(ID_RECORD_RECORD, 1.0f);
    EXPECT_TRUE(m_recorder->IsRecording());
    for (int command : {ID_MOVE_RIGHT, ID_MOVE_UP, ID_ROTATE_Y_RIGHT}) {
        std::this_thread::sleep_for(5ms);
        ExecuteCommand(command, 1.0f);
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir.File(kScriptFileName)));  // only at Stop
    ExecuteCommand(ID_RECORD_STOP, 1.0f);
    EXPECT_FALSE(m_recorder->IsRecording());
    EXPECT_TRUE(RecorderIdle());

    const std::string script = ReadTextFile(m_dir.File(kScriptFileName));
    const std::vector<int> t = StartTimes(script);
    ASSERT_EQ(t.size(), 3u) << script;
    EXPECT_GE(t[0], 5);
    EXPECT_GT(t[1], t[0]);
    EXPECT_GT(t[2], t[1]);
    // A turned right by one degree from 0 is 359: written as ry, B as rx.
    auto section = [](int n, const char* xyz, const char* angles, int time) {
        return "[" + std::to_string(n) + "]\r\n" + xyz + angles + "starttime=" + std::to_string(time)
               + "\r\nendtime=0\r\nmovement_type=0\r\n\r\n";
    };
    EXPECT_EQ(script, section(1, "x=0.5\r\ny=21\r\nz=0\r\n", "rx=0\r\nry=0\r\nrz=0\r\n", t[0])
                          + section(2, "x=0.5\r\ny=21.5\r\nz=0\r\n", "rx=0\r\nry=0\r\nrz=0\r\n", t[1])
                          + section(3, "x=0.5\r\ny=21.5\r\nz=0\r\n", "rx=0\r\nry=359\r\nrz=0\r\n", t[2]));

    EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"Aufnahme gestartet", "Aufnahme beendet"}));
    // The configuration came back, with what was changed before the switch.
    EXPECT_EQ(m_ini.GetFileName(), m_strConfig);
    EXPECT_EQ(m_ini.GetString("SCENE", "changed_in_a_dialog"), "42");
    EXPECT_EQ(m_ini.GetString("servo6", "usedangle"), "1");
    EXPECT_NE(ReadTextFile(m_strConfig).find("changed_in_a_dialog=42\r\n"), std::string::npos);
    EXPECT_EQ(m_messages.Count(), 0u);
}

TEST_F(RecorderTest, CommandsFollowTheRecorderState)
{
    struct Expect {
        bool record, play, stop;
    };
    auto check = [](const char* state, Expect e) {
        EXPECT_EQ(RecorderCommandEnabled(ID_RECORD_RECORD), e.record) << state;
        EXPECT_EQ(RecorderCommandEnabled(ID_RECORD_PLAY), e.play) << state;
        EXPECT_EQ(RecorderCommandEnabled(ID_RECORD_STOP), e.stop) << state;
    };
    check("idle", {true, true, false});
    ExecuteCommand(ID_RECORD_STOP, 1.0f);  // nothing happens
    EXPECT_TRUE(StatusTexts().empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir.File(kScriptFileName)));

    ExecuteCommand(ID_RECORD_RECORD, 1.0f);
    CScript* recording = theScript.load();
    ASSERT_NE(recording, nullptr);
    check("recording", {false, false, true});
    ExecuteCommand(ID_RECORD_RECORD, 1.0f);
    ExecuteCommand(ID_RECORD_PLAY, 1.0f);
    EXPECT_EQ(theScript.load(), recording);
    EXPECT_FALSE(recording->IsPlayback());
    EXPECT_EQ(CScript::Instances(), 1);
    ExecuteCommand(ID_RECORD_STOP, 1.0f);
    check("stopped", {true, true, false});

    WriteScript(Section(1, 1, 21, 0, 0, 0, 0, 0) + Section(2, 0, 21, 0, 0, 0, 0, 100000));
    ExecuteCommand(ID_RECORD_PLAY, 1.0f);
    CScript* playback = theScript.load();
    ASSERT_NE(playback, nullptr);
    check("playing", {false, false, true});
    ExecuteCommand(ID_RECORD_RECORD, 1.0f);
    ExecuteCommand(ID_RECORD_PLAY, 1.0f);
    EXPECT_EQ(theScript.load(), playback);
    EXPECT_FALSE(m_recorder->IsRecording());
    EXPECT_EQ(CScript::Instances(), 1);
    ExecuteCommand(ID_RECORD_STOP, 1.0f);
    check("stopped again", {true, true, false});
    EXPECT_EQ(CScript::Instances(), 0);
}

TEST_F(RecorderTest, ASecondRecordingReplacesTheFirstAndCountsFromItsOwnStart)
{
    ExecuteCommand(ID_RECORD_RECORD, 1.0f);
    std::this_thread::sleep_for(300ms);
    ExecuteCommand(ID_MOVE_LEFT, 1.0f);
    ExecuteCommand(ID_MOVE_LEFT, 1.0f);
    ExecuteCommand(ID_RECORD_STOP, 1.0f);
    const Clock::time_point firstStart = m_recorder->RecordStart();
    ASSERT_EQ(StartTimes(ReadTextFile(m_dir.File(kScriptFileName))).size(), 2u);

    // However slow the machine, the move's time counted from this start is
    // at most the span measured around the two commands; counted from the
    // first start it would be 300 ms more.
    const Clock::time_point before = Clock::now();
    ExecuteCommand(ID_RECORD_RECORD, 1.0f);
    ExecuteCommand(ID_MOVE_RIGHT, 1.0f);
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
    ExecuteCommand(ID_RECORD_STOP, 1.0f);
    EXPECT_GE(m_recorder->RecordStart() - firstStart, 300ms);
    const std::string script = ReadTextFile(m_dir.File(kScriptFileName));
    const std::vector<int> t = StartTimes(script);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_LE(t[0], span.count() + 1);
    EXPECT_NE(script.find("x=-0.5\r\n"), std::string::npos) << script;
}

TEST_F(RecorderTest, ARecordingPlayedBackSendsTheSameBatchesInTheSameOrder)
{
    ExecuteCommand(ID_RECORD_RECORD, 1.0f);
    const int moves[] = {ID_MOVE_RIGHT, ID_MOVE_RIGHT, ID_ROTATE_X_BACK, ID_MOVE_FORWARD, ID_ROTATE_Z_RIGHT, ID_MOVE_DOWN};
    for (int command : moves) {
        ExecuteCommand(command, 1.0f);
        std::this_thread::sleep_for(10ms);
    }
    ExecuteCommand(ID_RECORD_STOP, 1.0f);
    ASSERT_TRUE(m_controller.WaitForBatches(6, 5s));
    const std::string recorded = m_controller.Received();
    ASSERT_EQ(recorded.size(), 6u * kServoBatchLength);

    ExecuteCommand(ID_MOVE_CENTER, 1.0f);
    ASSERT_TRUE(m_controller.WaitForBatches(7, 5s));
    const size_t before = m_controller.Received().size();
    ASSERT_TRUE(PlayToEnd());
    ASSERT_TRUE(m_controller.WaitForBatches(13, 5s));
    EXPECT_EQ(m_controller.Received().substr(before), recorded);
    EXPECT_TRUE(m_controller.Errors().empty());
}

TEST_F(RecorderTest, MovesFromAnotherThreadAreRecordedWhileRecordAndStopComeAndGo)
{
    // The joystick thread moves all the time; the user starts and stops.
    std::atomic<bool> bRunning{true};
    std::atomic<int> nMoves{0};
    std::thread joystick([&] {
        for (int i = 0; bRunning; ++i) {
            ExecuteCommand(i % 2 ? ID_MOVE_LEFT : ID_MOVE_RIGHT, 0.25f);
            ++nMoves;
            std::this_thread::sleep_for(200us);
        }
    });
    for (int round = 0; round < 5; ++round) {
        ExecuteCommand(ID_RECORD_RECORD, 1.0f);
        const int first = nMoves;
        while (nMoves < first + 20)
            std::this_thread::sleep_for(1ms);
        ExecuteCommand(ID_RECORD_STOP, 1.0f);

        const std::vector<int> t = StartTimes(ReadTextFile(m_dir.File(kScriptFileName)));
        EXPECT_GE(t.size(), 19u) << "round " << round;
        for (size_t i = 1; i < t.size(); ++i)
            EXPECT_GE(t[i], t[i - 1]);
    }
    bRunning = false;
    joystick.join();
    EXPECT_EQ(CScript::Instances(), 0);
}

TEST_F(RecorderTest, ARecordingNeverStoppedIsNotWritten)
{
    ExecuteCommand(ID_RECORD_RECORD, 1.0f);
    ExecuteCommand(ID_MOVE_UP, 1.0f);
    m_recorder.reset();  // the program ends
    EXPECT_TRUE(RecorderIdle());
    EXPECT_EQ(CScript::Instances(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir.File(kScriptFileName)));
    // The hooks are gone with the recorder: a move shows "Bereit" itself.
    ExecuteCommand(ID_MOVE_DOWN, 1.0f);
    EXPECT_EQ(StatusTexts().back(), "Bereit");
}

TEST_F(RecorderTest, ARecordingWithoutAMoveKeepsTheScriptThatWasThere)
{
    const std::string kept = Section(1, 1, 21, 0, 0, 0, 0, 0) + Section(2, 0, 21, 0, 0, 0, 0, 100);
    WriteScript(kept);
    ExecuteCommand(ID_RECORD_RECORD, 1.0f);
    ExecuteCommand(ID_RECORD_STOP, 1.0f);
    EXPECT_TRUE(RecorderIdle());
    EXPECT_EQ(ReadTextFile(m_dir.File(kScriptFileName)), kept);
    EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"Aufnahme gestartet",
                                                       "Aufnahme beendet: nichts aufgenommen, recordfile.txt "
                                                       "bleibt unverändert"}));

    // Without a file there is nothing to keep: an empty one is written, as
    // ever, and plays nothing.
    std::filesystem::remove(m_dir.File(kScriptFileName));
    ExecuteCommand(ID_RECORD_RECORD, 1.0f);
    ExecuteCommand(ID_RECORD_STOP, 1.0f);
    EXPECT_EQ(ReadTextFile(m_dir.File(kScriptFileName)), "");
    ASSERT_TRUE(PlayToEnd());
    EXPECT_EQ(m_ui.Status(), std::vector<std::string>{"Wiedergabe beendet"});
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(m_messages.Count(), 0u);
}
