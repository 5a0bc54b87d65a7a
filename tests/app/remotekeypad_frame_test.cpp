#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <QAction>

#include "appfixture.h"
#include "link/serialcom.h"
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
        m_app->theIniFile.SetString("COM", "device1", m_controller.SlavePath(), true);
        m_app->theIniFile.SetInt("COM", "port", 1, true);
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

TEST_F(RemoteKeypadFrameTest, APressMovesOnceAndShowsItsButtonUntilTheRelease)
{
    ASSERT_TRUE(m_controller.SendBytes("(KA0)"));
    ASSERT_TRUE(WaitUntil([this] { return m_controller.BatchCount() >= 1; }, 5s));
    ASSERT_TRUE(WaitUntil([this] { return Frame().GetActiveMove() == 32778; }, 5s));
    EXPECT_FLOAT_EQ(X(), m_x0 - 0.5f);
    EXPECT_TRUE(Pressed(32778));

    ASSERT_TRUE(m_controller.SendBytes("(KA1)"));
    ASSERT_TRUE(WaitUntil([this] { return Frame().GetActiveMove() == 0; }, 5s));
    EXPECT_FALSE(Pressed(32778));
    EXPECT_FLOAT_EQ(X(), m_x0 - 0.5f);
    EXPECT_EQ(m_controller.BatchCount(), 1u);
}

TEST_F(RemoteKeypadFrameTest, AnyReleaseClearsThePressedButton)
{
    ASSERT_TRUE(m_controller.SendBytes("(KA0)"));
    ASSERT_TRUE(WaitUntil([this] { return Pressed(32778); }, 5s));
    ASSERT_TRUE(m_controller.SendBytes("(KB1)"));
    ASSERT_TRUE(WaitUntil([this] { return Frame().GetActiveMove() == 0; }, 5s));
    EXPECT_FALSE(Pressed(32778));
}

TEST_F(RemoteKeypadFrameTest, ASecondClosingBracketRunsTheCommandAgain)
{
    ASSERT_TRUE(m_controller.SendBytes("(KA0))"));
    ASSERT_TRUE(WaitUntil([this] { return m_controller.BatchCount() >= 2; }, 5s));
    ASSERT_TRUE(WaitUntil([this] { return X() < m_x0 - 0.75f; }, 5s));
    EXPECT_FLOAT_EQ(X(), m_x0 - 1.0f);
}

TEST_F(RemoteKeypadFrameTest, StrayBytesAndUnknownKeysMoveNothing)
{
    ASSERT_TRUE(m_controller.SendBytes("(KA0)"));
    ASSERT_TRUE(WaitUntil([this] { return Pressed(32778); }, 5s));
    ASSERT_TRUE(WaitUntil([this] { return m_controller.BatchCount() >= 1; }, 5s));

    // A stray ")" hands over "KA0" again only while it is in the buffer; the
    // buffer here still holds it, so first empty it with "()".
    ASSERT_TRUE(m_controller.SendBytes("()xyz)"));
    ASSERT_TRUE(m_controller.SendBytes("(KN0)"));
    ASSERT_TRUE(WaitUntil([this] { return Frame().GetActiveMove() == 32791; }, 5s));
    EXPECT_FALSE(Pressed(32778));
    EXPECT_FLOAT_EQ(X(), m_x0 - 0.5f);
    RunEventsFor(100ms);
    EXPECT_EQ(m_controller.BatchCount(), 1u);
}

TEST_F(RemoteKeypadFrameTest, AStrayBracketBeforeAnyMessageDoesNothing)
{
    EXPECT_EQ(Frame().RemoteKeypad().Buffer(), "");
    ASSERT_TRUE(m_controller.SendBytes(")"));
    RunEventsFor(200ms);
    EXPECT_EQ(Frame().GetActiveMove(), 0);
    EXPECT_FLOAT_EQ(X(), m_x0);
    EXPECT_EQ(m_controller.BatchCount(), 0u);
}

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
