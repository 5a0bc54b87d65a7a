// Playback end to end: script file, playback thread, moves, the batches the
// virtual controller receives on a real pseudo-terminal, and the hand-offs
// to the (test's) user-interface thread.

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "recorderfixture.h"
#include "support/messagetexts.h"

using namespace std::chrono_literals;

namespace {

const Vector3 kCentre{0, 21, 0};
const Vector3 kLevel{0, 0, 0};

double ProgressSeconds(const std::string& text)
{
    static const std::regex progress("Wiedergabe gestartet ([0-9]+\\.[0-9]{3})s");
    std::smatch match;
    if (!std::regex_match(text, match, progress))
        return -1.0;
    return ParseDouble(match[1].str());
}

}  // namespace

TEST_F(RecorderTest, PartsArriveInOrderAtTheirTimesWithProgressTexts)
{
    WriteScript(Section(1, 1, 21, 0, 0, 0, 0, 100) + Section(2, 0, 22, 0, 5, 0, 0, 300)
                + Section(3, 0, 21, 1, 0, 10, 0, 600));
    const std::string expected = BatchFor({1, 21, 0}, kLevel) + BatchFor({0, 22, 0}, {0, 5, 0})
                                 + BatchFor({0, 21, 1}, {10, 0, 0});
    const Clock::time_point play = Clock::now();
    ASSERT_TRUE(PlayToEnd());

    ASSERT_TRUE(m_controller.WaitForBatches(3, 5s));
    EXPECT_EQ(m_controller.Received(), expected);
    EXPECT_TRUE(m_controller.Errors().empty());
    // The first part goes at once whatever its time; the others never early.
    const std::vector<Clock::time_point> arrivals = Arrivals();
    ASSERT_EQ(arrivals.size(), 3u);
    EXPECT_GE(arrivals[1] - play, 300ms);
    EXPECT_GE(arrivals[2] - play, 600ms);

    const std::vector<std::string> status = m_ui.Status();
    ASSERT_EQ(status.size(), 4u);
    EXPECT_GE(ProgressSeconds(status[0]), 0.0) << status[0];
    EXPECT_GE(ProgressSeconds(status[1]), 0.300) << status[1];
    EXPECT_GE(ProgressSeconds(status[2]), 0.600) << status[2];
    EXPECT_EQ(status[3], "Wiedergabe beendet");
    // Every move ends in the recording hook, which shows "Bereit" while idle.
    EXPECT_EQ(StatusTexts(), std::vector<std::string>(3, "Bereit"));
    EXPECT_EQ(m_ui.m_nKeyReleases, 3);
    EXPECT_EQ(m_ui.m_nCallTimeouts, 0);
    EXPECT_EQ(CScript::Instances(), 0);
}

TEST_F(RecorderTest, InterpolatedAbsoluteAndRelativePartsTakeTheirSteps)
{
    // From x = 0: three absolute steps to x = 3 (divisors 3, 2, 1); then a
    // relative part of count 4 adding -4 in steps of -1; then A to 350 and a
    // relative +20 that wraps to 10.
    WriteScript(Section(1, 3, 21, 0, 0, 0, 0, 1000, 1250, 2) + Section(2, -4, 0, 0, 0, 0, 0, 0, 300, 10)
                + Section(3, 0, 21, 0, 0, 350, 0, 0) + Section(4, 0, 0, 0, 0, 20, 0, 0, 0, 8));
    const std::vector<std::pair<Vector3, Vector3>> poses = {
        {{1, 21, 0}, kLevel},  {{2, 21, 0}, kLevel},  {{3, 21, 0}, kLevel},
        {{2, 21, 0}, kLevel},  {{1, 21, 0}, kLevel},  {{0, 21, 0}, kLevel}, {{-1, 21, 0}, kLevel},
        {kCentre, {350, 0, 0}}, {kCentre, {10, 0, 0}},
    };
    std::string expected;
    for (const auto& pose : poses)
        expected += BatchFor(pose.first, pose.second);

    ASSERT_TRUE(PlayToEnd());
    const std::vector<sentPose> sent = Sent();
    ASSERT_EQ(sent.size(), poses.size());
    for (size_t i = 0; i < poses.size(); ++i) {
        EXPECT_EQ(sent[i].position, poses[i].first) << "step " << i;
        EXPECT_EQ(sent[i].orientation, poses[i].second) << "step " << i;
    }
    ASSERT_TRUE(m_controller.WaitForBatches(poses.size(), 5s));
    EXPECT_EQ(m_controller.Received(), expected);
    // One key release per step, one progress text per part.
    EXPECT_EQ(m_ui.m_nKeyReleases, static_cast<int>(poses.size()));
    EXPECT_EQ(m_ui.Status().size(), 5u);
}

TEST_F(RecorderTest, SkippedNoWaitAndNumberingGap)
{
    // The second part is skipped but its time is still waited for; the fourth
    // follows the third at once despite its late time; section "6" lies
    // behind the gap.
    WriteScript(Section(1, 1, 21, 0, 0, 0, 0, 0) + Section(2, 2, 21, 0, 0, 0, 0, 200, 0, 16)
                + Section(3, 0, 22, 0, 0, 0, 0, 300) + Section(4, 0, 21, 1, 0, 0, 0, 60000, 0, 4)
                + Section(6, -1, 21, 0, 0, 0, 0, 400));
    const std::string expected = BatchFor({1, 21, 0}, kLevel) + BatchFor({0, 22, 0}, kLevel)
                                 + BatchFor({0, 21, 1}, kLevel);
    const Clock::time_point play = Clock::now();
    ASSERT_TRUE(PlayToEnd(20s));

    ASSERT_TRUE(m_controller.WaitForBatches(3, 5s));
    EXPECT_EQ(m_controller.Received(), expected);
    const std::vector<Clock::time_point> arrivals = Arrivals();
    ASSERT_EQ(arrivals.size(), 3u);
    EXPECT_GE(arrivals[1] - play, 300ms);
    EXPECT_LT(arrivals[2] - play, 30s);  // not at 60 s
    const std::vector<std::string> status = m_ui.Status();
    ASSERT_EQ(status.size(), 4u);  // nothing for the skipped part
    EXPECT_EQ(status.back(), "Wiedergabe beendet");
}

TEST_F(RecorderTest, PlayWhileTheStopHoldsStartsNothingAndIsCountedAsRefused)
{
    WriteScript(Section(1, 1, 21, 0, 0, 0, 0, 0));
    m_core.EmergencyStop();
    ExecuteCommand(ID_RECORD_PLAY, 1.0f);

    EXPECT_TRUE(RecorderIdle());
    EXPECT_EQ(m_core.RefusedMoves(), 1u);
    ASSERT_FALSE(StatusTexts().empty());
    EXPECT_EQ(StatusTexts().back(), "NOT-HALT aktiv: 1 Bewegung abgewiesen");
    EXPECT_TRUE(m_ui.Status().empty());
    EXPECT_TRUE(Sent().empty());

    // Released, the same script plays.
    m_core.Release();
    ASSERT_TRUE(PlayToEnd());
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(RecorderTest, AMissingScriptFileEndsThePlaybackAtOnce)
{
    m_ini.SetString("SCENE", "changed_before_play", "42", true);
    ASSERT_TRUE(PlayToEnd());

    ASSERT_EQ(m_messages.Count(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text, IniReadErrorText(".GetStatus()", "recordfile.txt"));
    EXPECT_EQ(m_ui.Status(), std::vector<std::string>{"Wiedergabe beendet"});
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(RecorderCommandEnabled(ID_RECORD_RECORD));
    EXPECT_TRUE(RecorderCommandEnabled(ID_RECORD_PLAY));
    EXPECT_FALSE(RecorderCommandEnabled(ID_RECORD_STOP));
    // The store is back on the configuration, with what was changed in memory.
    EXPECT_EQ(m_ini.GetFileName(), m_strConfig);
    EXPECT_EQ(m_ini.GetString("servo1", "armlength"), "5");
    EXPECT_EQ(m_ini.GetString("SCENE", "changed_before_play"), "42");
    EXPECT_FALSE(std::filesystem::exists(m_dir.File(kScriptFileName)));
}

TEST_F(RecorderTest, StopInTheMiddleOfAnInterpolatedPartTakesNoFurtherStep)
{
    // 1001 small steps to x = 2.
    WriteScript(Section(1, 2, 21, 0, 0, 0, 0, 0, 100000, 2) + Section(2, 0, 21, 0, 0, 0, 0, 0));
    ExecuteCommand(ID_RECORD_PLAY, 1.0f);
    ASSERT_TRUE(m_ui.RunUntil([this] { return m_ui.m_nKeyReleases >= 5; }, 10s));

    ExecuteCommand(ID_RECORD_STOP, 1.0f);
    EXPECT_TRUE(RecorderIdle());
    EXPECT_EQ(CScript::Instances(), 0);
    const int steps = m_ui.m_nAfterSteps;
    EXPECT_LE(steps, 6);  // at most the step that was under way
    m_ui.RunFor(100ms);
    EXPECT_EQ(m_ui.m_nAfterSteps, steps);
    EXPECT_EQ(Sent().size(), static_cast<size_t>(steps));
    ASSERT_TRUE(m_controller.WaitForBatches(static_cast<size_t>(steps), 5s));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(m_controller.BatchCount(), static_cast<size_t>(steps));
    // No progress text for the broken-off part, no end text, no end call;
    // Stop switches a recording off that was not on, which shows nothing.
    EXPECT_TRUE(m_ui.Status().empty());
    EXPECT_EQ(StatusTexts(), std::vector<std::string>(static_cast<size_t>(steps), "Bereit"));
    EXPECT_EQ(m_ui.m_nPlaybackEnded, 0);
    EXPECT_EQ(m_ui.m_nCallTimeouts, 0);
}

// A stop that did not come through the window (the network's STOP) ends the
// playback as well: once released, nothing more of the script is sent.
TEST_F(RecorderTest, AStopFromAnyMoverEndsThePlaybackSoTheReleaseResumesNothing)
{
    // 1001 small steps to x = 2, over 100 s.
    WriteScript(Section(1, 2, 21, 0, 0, 0, 0, 0, 100000, 2) + Section(2, 0, 21, 0, 0, 0, 0, 0));
    ExecuteCommand(ID_RECORD_PLAY, 1.0f);
    ASSERT_TRUE(m_ui.RunUntil([this] { return m_ui.m_nKeyReleases >= 5; }, 10s));

    m_core.EmergencyStop();
    ASSERT_TRUE(m_ui.RunUntil([] { return RecorderIdle(); }, 20s)) << "the playback went on";
    EXPECT_EQ(CScript::Instances(), 0);
    EXPECT_EQ(m_ui.m_nPlaybackEnded, 1);
    EXPECT_NE(m_core.StopStatusText().find("Wiedergabe abgebrochen"), std::string::npos);

    const std::size_t nSent = Sent().size();
    m_core.Release();
    EXPECT_EQ(Sent().size(), nSent);
}

TEST_F(RecorderTest, StopWhileTheThreadWaitsForTheUserInterfaceThread)
{
    WriteScript(Section(1, 1, 21, 0, 0, 0, 0, 0) + Section(2, 0, 21, 0, 0, 0, 0, 50));
    ExecuteCommand(ID_RECORD_PLAY, 1.0f);
    // Nobody works the queue: the thread's first key release waits there.
    for (int i = 0; i < 1000 && m_ui.PendingCalls() == 0; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(m_ui.PendingCalls(), 1u);

    ExecuteCommand(ID_RECORD_STOP, 1.0f);  // aborts the program on a deadlock
    EXPECT_TRUE(RecorderIdle());
    EXPECT_EQ(CScript::Instances(), 0);
    EXPECT_EQ(m_ui.m_nWaits, 1);
    EXPECT_EQ(m_ui.m_nCallTimeouts, 0);
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(RecorderTest, StopThatMeetsTheNaturalEndDestroysTheScriptOnce)
{
    WriteScript(Section(1, 1, 21, 0, 0, 0, 0, 0));
    ExecuteCommand(ID_RECORD_PLAY, 1.0f);
    // Let the playback run out, but leave its queued end unhandled.
    ASSERT_TRUE(m_ui.RunUntil([this] { return m_ui.m_nPlaybackEnded == 1; }, 10s));
    EXPECT_FALSE(RecorderIdle());

    // Stop handles the queued end while it waits: the end leaves the script
    // to Stop, which destroys it once.
    ExecuteCommand(ID_RECORD_STOP, 1.0f);
    EXPECT_EQ(m_ui.PendingCalls(), 0u);
    EXPECT_TRUE(RecorderIdle());
    EXPECT_EQ(CScript::Instances(), 0);
    // An end that comes late finds nothing to do, also while a new playback runs.
    m_recorder->OnPlaybackEnded();
    WriteScript(Section(1, 0, 21, 0, 0, 0, 0, 0) + Section(2, 1, 21, 0, 0, 0, 0, 200));
    ExecuteCommand(ID_RECORD_PLAY, 1.0f);
    ASSERT_TRUE(m_ui.RunUntil([this] { return Sent().size() == 2; }, 10s));
    m_recorder->OnPlaybackEnded();
    EXPECT_FALSE(RecorderIdle());
    EXPECT_EQ(CScript::Instances(), 1);
    ASSERT_TRUE(m_ui.RunUntil([] { return RecorderIdle(); }, 10s));
    EXPECT_EQ(Sent().size(), 3u);
    EXPECT_EQ(CScript::Instances(), 0);
}

TEST_F(RecorderTest, PlayTwiceStartsFromTheFirstPartWithItsOwnTimeBase)
{
    WriteScript(Section(1, 1, 21, 0, 0, 0, 0, 0) + Section(2, 0, 21, 0, 0, 0, 0, 600));
    const std::string once = BatchFor({1, 21, 0}, kLevel) + BatchFor(kCentre, kLevel);
    for (int run = 0; run < 2; ++run) {
        const size_t before = Arrivals().size();
        const Clock::time_point play = Clock::now();
        ASSERT_TRUE(PlayToEnd());
        ASSERT_TRUE(m_controller.WaitForBatches(before + 2, 5s));
        EXPECT_GE(Arrivals()[before + 1] - play, 600ms) << "run " << run;
    }
    EXPECT_EQ(m_controller.Received(), once + once);

    // A playback stopped while it waits for a part due after 100 s, then one
    // whose second part has the no-wait bit: that part follows at once.
    WriteScript(Section(1, 1, 21, 0, 0, 0, 0, 0) + Section(2, 0, 21, 0, 0, 0, 0, 100000));
    ExecuteCommand(ID_RECORD_PLAY, 1.0f);
    ASSERT_TRUE(m_ui.RunUntil([this] { return m_ui.Status().size() == 7; }, 10s));
    ExecuteCommand(ID_RECORD_STOP, 1.0f);
    WriteScript(Section(1, 1, 21, 0, 0, 0, 0, 0) + Section(2, 0, 22, 0, 0, 0, 0, 0, 0, 4));
    ASSERT_TRUE(PlayToEnd(20s));
    ASSERT_TRUE(m_controller.WaitForBatches(7, 5s));
    EXPECT_EQ(m_ui.Status().size(), 10u);
    EXPECT_EQ(CScript::Instances(), 0);
}

TEST_F(RecorderTest, ClosingTheProgramDuringAPlaybackStopsIt)
{
    WriteScript(Section(1, 1, 21, 0, 0, 0, 0, 0) + Section(2, 0, 21, 0, 0, 0, 0, 100000));
    ExecuteCommand(ID_RECORD_PLAY, 1.0f);
    ASSERT_TRUE(m_ui.RunUntil([this] { return m_ui.Status().size() == 1; }, 10s));
    // The thread now waits 100 s for the second part.
    m_ui.SetRecorder(nullptr);
    m_recorder.reset();
    EXPECT_TRUE(RecorderIdle());
    EXPECT_EQ(CScript::Instances(), 0);
    EXPECT_EQ(Sent().size(), 1u);
}
