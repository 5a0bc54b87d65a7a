#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <sys/ioctl.h>

#include <QAction>

#include "appfixture.h"
#include "link/serialcom.h"
#include "model/motioncore.h"
#include "model/plattform.h"
#include "tools/virtualcontroller/virtualcontroller.h"

using namespace std::chrono_literals;

namespace {

// The demo hexapod with its link open to a virtual controller, whose
// keypad messages reach the frame over a real pseudo-terminal.
class RemoteKeypadFrameTest : public CAppFixture {
protected:
    void SetUp() override
    {
        CopyDemo();
        ASSERT_TRUE(m_controller.Start());
        ASSERT_TRUE(Start());
        // The view posts its start-up key release: deliver it now.
        QCoreApplication::sendPostedEvents();
        m_app->m_iniFile.SetString("COM", "device1", m_controller.SlavePath(), true);
        m_app->m_iniFile.SetInt("COM", "port", 1, true);
        Frame().OnCommand(ID_SERIAL_CONNECTION);
        ASSERT_TRUE(m_app->m_serialCom.IsOpen());
        ASSERT_NE(thePlattform, nullptr);
        m_x0 = X();
    }
    void TearDown() override { Stop(); }

    float X()
    {
        Vector3 position;
        thePlattform->GetPosition(position);
        return position.x;
    }

    bool Pressed(int nId) { return Frame().Action(nId)->isChecked(); }

    CVirtualController m_controller;
    float m_x0 = 0;
};

}  // namespace

namespace {

// What the frame makes of the messages that follow a press of the first
// button ("(KA0)", 32778) or come first. Only a press of a known key leaves
// its button pressed; every other text leaves none.
struct keypadCase {
    const char* name;
    bool bPressFirst;   // "(KA0)" first, and its move and button seen
    const char* bytes;  // then these
    int nActiveMove;    // the command shown as active after them (0: none)
    int nSteps;         // moves to the left in all
};

const keypadCase kKeypadCases[] = {
    {"ReleaseOfTheKey", true, "(KA1)", 0, 1},
    {"ReleaseOfAnotherKey", true, "(KB1)", 0, 1},
    {"ReleaseOfAKeyWithoutAButton", true, "(KN1)", 0, 1},
    {"NeitherPressNorRelease", true, "(KA2)", 0, 1},
    {"EmptyMessage", true, "()", 0, 1},
    {"StrayBytesOutsideTheBrackets", true, "()xyz)", 0, 1},
    {"PressOfAKeyWithoutACommand", true, "(KN0)", 32791, 1},
    {"ASecondClosingBracketRunsThePressAgain", true, ")", 32778, 2},
    {"AStrayBracketBeforeAnyMessage", false, ")", 0, 0},
};

void PrintTo(const keypadCase& c, std::ostream* os) { *os << c.name; }

class RemoteKeypadMessages : public RemoteKeypadFrameTest, public testing::WithParamInterface<keypadCase> {};

}  // namespace

TEST_P(RemoteKeypadMessages, OnlyAKnownPressLeavesItsButtonPressed)
{
    const keypadCase& c = GetParam();
    if (c.bPressFirst) {
        ASSERT_TRUE(m_controller.SendBytes("(KA0)"));
        ASSERT_TRUE(WaitUntil([this] { return Pressed(32778); }));
        EXPECT_EQ(Frame().GetActiveMove(), 32778);
        EXPECT_FLOAT_EQ(X(), m_x0 - 0.5f);
    }
    // An unfinished message behind them shows when they are all handled.
    ASSERT_TRUE(m_controller.SendBytes(std::string(c.bytes) + "(sync"));
    ASSERT_TRUE(WaitUntil([this] { return Frame().RemoteKeypad().Buffer() == "sync"; }));

    EXPECT_EQ(Frame().GetActiveMove(), c.nActiveMove);
    for (int nId = 32778; nId <= 32790; ++nId)
        EXPECT_EQ(Pressed(nId), nId == c.nActiveMove) << "button " << nId;
    EXPECT_FLOAT_EQ(X(), m_x0 - 0.5f * static_cast<float>(c.nSteps));
    const std::size_t nBatches = static_cast<std::size_t>(c.nSteps);
    EXPECT_TRUE(WaitUntil([&] { return m_controller.BatchCount() >= nBatches; }));
    EXPECT_EQ(m_controller.BatchCount(), nBatches);
}

INSTANTIATE_TEST_SUITE_P(Table, RemoteKeypadMessages, testing::ValuesIn(kKeypadCases),
                         [](const testing::TestParamInfo<keypadCase>& info) { return info.param.name; });

TEST_F(RemoteKeypadFrameTest, AMessageCutByClosingIsCompletedAfterReopening)
{
    ASSERT_TRUE(m_controller.SendBytes("(KA"));
    ASSERT_TRUE(WaitUntil([this] { return Frame().RemoteKeypad().Buffer() == "KA"; }, 5s));
    Frame().OnCommand(ID_SERIAL_CONNECTION);
    ASSERT_FALSE(m_app->m_serialCom.IsOpen());
    Frame().OnCommand(ID_SERIAL_CONNECTION);
    ASSERT_TRUE(m_app->m_serialCom.IsOpen());
    ASSERT_TRUE(m_controller.SendBytes("0)"));
    ASSERT_TRUE(WaitUntil([this] { return Pressed(32778); }, 5s));
    EXPECT_FLOAT_EQ(X(), m_x0 - 0.5f);
}

TEST_F(RemoteKeypadFrameTest, TheWindowStaysResponsiveWhileBytesPourIn)
{
    // The controller floods the line with messages that move nothing.
    std::atomic<bool> bStop{false};
    std::thread flood([this, &bStop] {
        const std::string junk(512, 'x');
        while (!bStop)
            m_controller.SendBytes("(KZ0)" + junk + "(K" + junk + ")");
    });

    // Calls queued to the window still run: reading the line never starves
    // the event loop. (How fast they run is a matter for the benchmarks.)
    for (int i = 0; i < 5; ++i) {
        bool bRan = false;
        QMetaObject::invokeMethod(&Frame(), [&bRan] { bRan = true; }, Qt::QueuedConnection);
        EXPECT_TRUE(WaitUntil([&bRan] { return bRan; })) << "call " << i << " never ran";
    }
    bStop = true;
    flood.join();
    EXPECT_LE(Frame().RemoteKeypad().Buffer().size(), CRemoteKeypad::kMaxMessage);
    EXPECT_FLOAT_EQ(X(), m_x0);
}

TEST_F(RemoteKeypadFrameTest, OneTurnOfTheLoopRunsOnlyAFewOfTheQueuedPresses)
{
    // With the stop holding, every press is a move that is refused and
    // counted, so the count tells how many presses a drain ran.
    Frame().EmergencyStop();
    const unsigned long refusedBefore = theMotionCore->RefusedMoves();
    constexpr unsigned long kPresses = 500;
    std::string flood;
    for (unsigned long i = 0; i < kPresses; ++i)
        flood += "(KA0)";
    ASSERT_TRUE(m_controller.SendBytes(flood));

    // Every byte waiting at the program's end, without a turn of the loop.
    const int fd = m_app->m_serialCom.NativeHandle();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    int nWaiting = 0;
    while (ioctl(fd, FIONREAD, &nWaiting) == 0 && nWaiting < static_cast<int>(flood.size())
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(nWaiting, static_cast<int>(flood.size()));

    Frame().OnPollTimer();
    const unsigned long nRun = theMotionCore->RefusedMoves() - refusedBefore;
    EXPECT_GT(nRun, 0u);
    EXPECT_LE(nRun, 64u) << "one drain ran a whole flood of presses";
    // The rest follow on later turns, none lost.
    EXPECT_TRUE(WaitUntil([&] { return theMotionCore->RefusedMoves() - refusedBefore == kPresses; }));
    EXPECT_FLOAT_EQ(X(), m_x0);
}
