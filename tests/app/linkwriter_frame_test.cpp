// The program's movers at the real line speed (the virtual controller reads
// 960 bytes per second): the remote keypad, the keys of the main view and a
// playback ask for a hundred moves a second, more than the line carries. The
// machine must end on the last pose right behind the user, and the window
// must keep its pace meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>

#include "config/numbertext.h"
#include "link/servocommands.h"
#include "linkedappfixture.h"
#include "recorder/recorder.h"
#include "model/motioncore.h"
#include "recorder/script.h"
#include "support/notingmotionoutput.h"
#include "support/servobatches.h"

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMovesPerSecond = 100;
constexpr auto kFloodTime = 3s;
constexpr auto kMovePeriod = std::chrono::microseconds(1000000 / kMovesPerSecond);

class LinkWriterFrameTest : public CLinkedAppFixture {
protected:
    void SetUp() override
    {
        CopyDemo();
        ASSERT_TRUE(m_controller.Start(CVirtualController::kLineSpeed));
        ASSERT_TRUE(StartWithController());
        ASSERT_TRUE(OpenLink());
        // Counts the moves handed to the link, on whichever thread moves.
        m_pProgramOutput = m_app->MotionCore().Output();
        m_counting = std::make_unique<CNotingMotionOutput>(m_pProgramOutput);
        m_counting->beforeSend = [this] { m_sendBegin = Clock::now(); };
        m_counting->afterSend = [this](int nResult) {
            const auto took = Clock::now() - m_sendBegin;
            if (took > m_longestHandOver.load())
                m_longestHandOver.store(took);
            if (nResult == 0) {
                m_lastRequest.store(Clock::now());
                m_nRequests.fetch_add(1);
            }
        };
        m_app->MotionCore().SetOutput(m_counting.get());
    }

    void TearDown() override
    {
        if (m_app)
            m_app->MotionCore().SetOutput(m_pProgramOutput);
        CLinkedAppFixture::TearDown();
    }

    // Runs the window until the next moment of a steady rate.
    static void RunEventsUntil(Clock::time_point when)
    {
        while (Clock::now() < when)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }

    // Once the movers are done: the last batch that arrives is the pose the
    // platform has now, and only a few batches came after the last request.
    void ExpectTheMachineEndsOnTheLastPose(const char* what)
    {
        std::string expected;
        ASSERT_EQ(m_app->MotionCore().Read([&] { return BuildServoBatch(expected); }), 0);
        const auto values = BatchValues(expected);
        ASSERT_TRUE(WaitUntil([&] { return LastBatchIs(values) && m_app->m_serialCom.LineStats().nLagMs == 0; }))
            << what;
        const std::vector<servoBatch> batches = m_controller.Batches();
        ASSERT_FALSE(batches.empty());
        EXPECT_EQ(batches.back().values, values) << what;
        EXPECT_TRUE(m_controller.Errors().empty()) << what << ": " << m_controller.Errors().front().text;
        // Batches that came off the line after the last move.
        const std::size_t after = static_cast<std::size_t>(std::count_if(
            batches.begin(), batches.end(), [this](const servoBatch& b) { return b.arrived > m_lastRequest.load(); }));
        EXPECT_LE(after, 3u) << what;
        std::printf("%s: %d moves, %zu batches, %zu after the last request\n", what, m_nRequests.load(),
                    batches.size(), after);
        EXPECT_EQ(m_box.Count(), 0u);
    }

    // The last complete batch the controller received.
    bool LastBatchIs(const std::array<int, 6>& values) const
    {
        const std::vector<servoBatch> batches = m_controller.Batches();
        return !batches.empty() && batches.back().values == values;
    }

    IMotionOutput* m_pProgramOutput = nullptr;
    std::unique_ptr<CNotingMotionOutput> m_counting;
    Clock::time_point m_sendBegin;  // under the core's lock
    std::atomic<int> m_nRequests{0};
    std::atomic<Clock::time_point> m_lastRequest{Clock::time_point{}};
    // The longest a move spent handing its batch to the link (and computing it).
    std::atomic<Clock::duration> m_longestHandOver{Clock::duration::zero()};
};

}  // namespace

TEST_F(LinkWriterFrameTest, TheRemoteKeypadFloodingEndsOnTheLastPose)
{
    // A keypad that presses left and right a hundred times a second; the
    // window reads the line, moves, and keeps drawing.
    const int count = kMovesPerSecond * static_cast<int>(std::chrono::seconds(kFloodTime).count());
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        RunEventsUntil(start + i * kMovePeriod);
        ASSERT_TRUE(m_controller.SendKey(i % 4 < 2 ? 'A' : 'B', true));
    }
    ASSERT_TRUE(m_controller.SendKey('B', false));
    ASSERT_TRUE(WaitUntil([&] { return m_nRequests.load() == count; }));
    ExpectTheMachineEndsOnTheLastPose("keypad");
}

TEST_F(LinkWriterFrameTest, HeldKeysFloodingEndOnTheLastPose)
{
    // Left and right in turn, each press a move, as a fast auto-repeat does.
    const int count = kMovesPerSecond * static_cast<int>(std::chrono::seconds(kFloodTime).count());
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        RunEventsUntil(start + i * kMovePeriod);
        const Qt::Key key = i % 4 < 2 ? Qt::Key_Left : Qt::Key_Right;
        QTest::keyPress(&View(), key);
        QTest::keyRelease(&View(), key);
    }
    ASSERT_EQ(m_nRequests.load(), count);
    ExpectTheMachineEndsOnTheLastPose("keys");
}

TEST_F(LinkWriterFrameTest, APlaybackFloodingEndsOnTheLastPose)
{
    // A script of poses 10 ms apart along a smooth path.
    const int count = kMovesPerSecond * static_cast<int>(std::chrono::seconds(kFloodTime).count());
    std::string script;
    for (int i = 0; i < count; ++i) {
        const double t = i * 0.05;
        script += "[" + FormatInt(i + 1) + "]\r\nx=" + FormatFloat(3.0 * std::sin(t), 6)
            + "\r\ny=" + FormatFloat(21.0 + std::cos(t * 0.7), 6) + "\r\nz=0\r\nrx=0\r\nry=0\r\nrz=0\r\nstarttime="
            + FormatInt(i * 10) + "\r\nendtime=0\r\nmovement_type=0\r\n\r\n";
    }
    WriteTextFile(m_dir.File(kScriptFileName), script);
    Tap(Qt::Key_F6);
    // Each step waits for the window to draw it, so the playback may take
    // longer than its script on a slow display.
    ASSERT_TRUE(WaitUntil([] { return RecorderIdle(); }, 120s));
    ExpectTheMachineEndsOnTheLastPose("playback");
    EXPECT_NEAR(Position().x, 3.0 * std::sin((count - 1) * 0.05), 1e-3);
}

// The window keeps its pace while the keypad floods moves at the line speed:
// a move only hands its batch to the link and never waits for the line. The
// longest hand-over is reported (a time, so not asserted); the pace of a
// 10 ms timer beside the moves is measured by the link writer's bench.
TEST_F(LinkWriterFrameTest, TheWindowKeepsItsPaceWhileTheLineIsSaturated)
{
    const int count = kMovesPerSecond * 2;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        RunEventsUntil(start + i * kMovePeriod);
        ASSERT_TRUE(m_controller.SendKey(i % 4 < 2 ? 'A' : 'B', true));
    }
    ASSERT_TRUE(WaitUntil([&] { return m_nRequests.load() == count; }));

    const double handOverMs = std::chrono::duration<double, std::milli>(m_longestHandOver.load()).count();
    std::printf("longest hand-over of a move's batch to the saturated link: %.2f ms\n", handOverMs);
    RecordProperty("longest_hand_over_us", static_cast<int>(handOverMs * 1000));
    // The moves went out paced: poses were replaced, the status line says so.
    EXPECT_GT(m_app->m_serialCom.LineStats().nReplaced, 0u);
    auto* pane = Frame().findChild<QLabel*>(QStringLiteral("paneLine"));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitUntil([pane] { return pane->text().endsWith(QStringLiteral(" ersetzt")) && pane->isEnabled(); }));
    EXPECT_TRUE(pane->text().startsWith(QStringLiteral("Leitung: "))) << pane->text().toStdString();
}

TEST_F(LinkWriterFrameTest, TheLinePaneIsGreyedWhileNotConnected)
{
    auto* pane = Frame().findChild<QLabel*>(QStringLiteral("paneLine"));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitUntil([pane] { return pane->isEnabled(); }));
    Frame().OnCommand(ID_SERIAL_CONNECTION);  // disconnects
    ASSERT_FALSE(m_app->m_serialCom.IsOpen());
    ASSERT_TRUE(WaitUntil([pane] { return !pane->isEnabled(); }));
    EXPECT_EQ(pane->text(), QStringLiteral("Leitung: 0/s, 0 ms, 0 ersetzt"));
}

namespace {

struct exitCase {
    const char* name;
    const char* coalesce;  // the key as the file has it; null: no key
};

class ExitWhileSaturated : public LinkWriterFrameTest, public ::testing::WithParamInterface<exitCase> {};

void PrintTo(const exitCase& c, std::ostream* out)
{
    *out << c.name;
}

}  // namespace

// Ending the program while the keypad still floods the line: no hang, the
// last pose goes out, the configuration is written, and "coalesce" is
// written only when the file had it.
TEST_P(ExitWhileSaturated, NoHangAndTheConfigurationIsWritten)
{
    const exitCase& c = GetParam();
    if (c.coalesce) {
        // The link reads the key when it opens.
        m_app->m_iniFile.SetString("COM", "coalesce", c.coalesce, true);
        Frame().OnCommand(ID_SERIAL_CONNECTION);
        ASSERT_TRUE(OpenLink());
    }
    const int count = kMovesPerSecond;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        RunEventsUntil(start + i * kMovePeriod);
        ASSERT_TRUE(m_controller.SendKey(i % 4 < 2 ? 'A' : 'B', true));
    }
    ASSERT_TRUE(WaitUntil([&] { return m_nRequests.load() == count; }));
    std::string last;
    ASSERT_EQ(m_app->MotionCore().Read([&] { return BuildServoBatch(last); }), 0);
    {
        CWatchdog watchdog(std::chrono::seconds(60), "the program's end");
        Stop();
    }
    const std::string config = ReadTextFile(Ini());
    EXPECT_NE(config.find("device1=" + m_controller.SlavePath() + "\r\n"), std::string::npos);
    EXPECT_NE(config.find("[plattform]\r\n"), std::string::npos);
    if (c.coalesce)
        EXPECT_NE(config.find(std::string("coalesce=") + c.coalesce + "\r\n"), std::string::npos);
    else
        EXPECT_EQ(config.find("coalesce"), std::string::npos);
    // The last pose went out before the link closed.
    ASSERT_TRUE(WaitUntil([&] { return LastBatchIs(BatchValues(last)); }));
    EXPECT_TRUE(m_controller.Errors().empty()) << m_controller.Errors().front().text;
}

INSTANTIATE_TEST_SUITE_P(Link, ExitWhileSaturated,
                         ::testing::Values(exitCase{"WithoutTheKey", nullptr}, exitCase{"StrictKept", "0"}),
                         [](const ::testing::TestParamInfo<exitCase>& info) { return std::string(info.param.name); });
