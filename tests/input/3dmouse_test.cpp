// The 3D mouse against the real libspnav, talking to a stand-in daemon on a
// temporary socket: motion and buttons to commands, the axis mapping, no
// daemon, and a daemon that goes away.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <QObject>

#include "fakemessagebox.h"
#include "input/3dmouse.h"
#include "input/inputtarget.h"
#include "input/spnavdriver.h"
#include "model/motioncore.h"
#include "qtapp.h"
#include "support/fakespacenavd.h"
#include "support/waituntil.h"

namespace {

using Commands = std::vector<std::pair<int, float>>;

// The main view as the 3D mouse sees it: its pre-dispatch gives every
// message to the 3D mouse first, and it records the commands it runs.
class CRecordingView : public QObject, public IInputTarget {
public:
    bool event(QEvent* e) override
    {
        if (the3DMouse && the3DMouse->FilterMessage(e))
            return true;
        return QObject::event(e);
    }
    void ExecuteAndRelease(int nCommand, float fFactor) override { m_commands.emplace_back(nCommand, fFactor); }
    bool IsRecording() const override { return false; }

    Commands m_commands;
};

class ThreeDMouseTest : public ::testing::Test {
protected:
    ThreeDMouseTest() { TheQtApp(); }

    // Opens the 3D mouse on the stand-in daemon and takes its connection.
    void Open()
    {
        ASSERT_TRUE(m_daemon.IsListening());
        m_mouse = std::make_unique<C3DMouse>(std::make_unique<CSpnavDriver>(), &m_view, &m_view);
        ASSERT_TRUE(m_mouse->m_bDeviceOpen);
        ASSERT_TRUE(m_daemon.AcceptClient());
    }

    // Waits until n commands have come.
    bool WaitForCommands(std::size_t n)
    {
        return WaitUntil([this, n] { return m_view.m_commands.size() >= n; });
    }

    CFakeMessageBox m_box;
    CFakeSpacenavd m_daemon;
    CRecordingView m_view;
    std::unique_ptr<C3DMouse> m_mouse;
};

void ExpectCommands(const Commands& got, const Commands& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first) << "command " << i;
        EXPECT_FLOAT_EQ(got[i].second, expected[i].second) << "command " << i;
    }
}

}  // namespace

TEST_F(ThreeDMouseTest, APushMovesWithTheFactorOfItsStrength)
{
    Open();
    ASSERT_TRUE(m_daemon.SendMotion(-420, 0, 0, 0, 0, 0));
    ASSERT_TRUE(WaitForCommands(1));
    ASSERT_TRUE(m_daemon.SendMotion(840, 0, 0, 0, -840, 0));
    ASSERT_TRUE(WaitForCommands(3));
    ExpectCommands(m_view.m_commands, {{ID_MOVE_LEFT, 0.5f}, {ID_MOVE_RIGHT, 1.0f}, {ID_ROTATE_Y_RIGHT, 1.0f}});
    EXPECT_EQ(m_box.Count(), 0u);
}

TEST_F(ThreeDMouseTest, EachAxisOfTheDaemonMovesTheWayTheCapIsPushed)
{
    // spacenavd: x right, y up, z away from the user; the platform's
    // commands follow the 3DxWare convention (z toward the user).
    struct testCase {
        const char* name;
        int motion[6];
        int nCommand;
    };
    const testCase cases[] = {
        {"cap to the right", {210, 0, 0, 0, 0, 0}, ID_MOVE_RIGHT},
        {"cap pulled up", {0, 210, 0, 0, 0, 0}, ID_MOVE_UP},
        {"cap pushed away", {0, 0, 210, 0, 0, 0}, ID_MOVE_FORWARD},
        {"cap pulled toward the user", {0, 0, -210, 0, 0, 0}, ID_MOVE_BACKWARD},
        {"cap tilted back", {0, 0, 0, 210, 0, 0}, ID_ROTATE_X_FORWARD},
        {"cap twisted to the left", {0, 0, 0, 0, 210, 0}, ID_ROTATE_Y_LEFT},
        {"cap rolled", {0, 0, 0, 0, 0, 210}, ID_ROTATE_Z_LEFT},
    };
    Open();
    for (const testCase& c : cases) {
        m_view.m_commands.clear();
        const int* m = c.motion;
        ASSERT_TRUE(m_daemon.SendMotion(m[0], m[1], m[2], m[3], m[4], m[5]));
        ASSERT_TRUE(WaitForCommands(1)) << c.name;
        ASSERT_EQ(m_view.m_commands.size(), 1u) << c.name;
        EXPECT_EQ(m_view.m_commands[0].first, c.nCommand) << c.name;
        EXPECT_FLOAT_EQ(m_view.m_commands[0].second, 0.25f) << c.name;
    }
}

TEST_F(ThreeDMouseTest, AllSixAxesGiveSixCommandsInTheirOrder)
{
    Open();
    ASSERT_TRUE(m_daemon.SendMotion(-84, 168, -252, 336, -420, 504));
    ASSERT_TRUE(WaitForCommands(6));
    // TX, TY, TZ, RZ, RY, RX.
    ExpectCommands(m_view.m_commands, {{ID_MOVE_LEFT, 0.1f},
                                       {ID_MOVE_UP, 0.2f},
                                       {ID_MOVE_BACKWARD, 0.3f},
                                       {ID_ROTATE_Z_LEFT, 0.6f},
                                       {ID_ROTATE_Y_RIGHT, 0.5f},
                                       {ID_ROTATE_X_FORWARD, 0.4f}});
}

TEST_F(ThreeDMouseTest, ButtonNineAloneCentresThePlatform)
{
    Open();
    // spacenavd counts from 0: its button 8 is button 9.
    ASSERT_TRUE(m_daemon.SendButton(8, true));
    ASSERT_TRUE(WaitForCommands(1));
    ExpectCommands(m_view.m_commands, {{ID_MOVE_CENTER, 1.0f}});
    ASSERT_TRUE(m_daemon.SendButton(8, false));

    // Buttons 1 and 9 together: nothing; a motion after them shows that
    // the button events have been handled.
    m_view.m_commands.clear();
    ASSERT_TRUE(m_daemon.SendButton(0, true));
    ASSERT_TRUE(m_daemon.SendButton(8, true));
    ASSERT_TRUE(m_daemon.SendMotion(840, 0, 0, 0, 0, 0));
    ASSERT_TRUE(WaitForCommands(1));
    ExpectCommands(m_view.m_commands, {{ID_MOVE_RIGHT, 1.0f}});
}

TEST_F(ThreeDMouseTest, WithoutADaemonTheMessageComesOnceAndNothingElse)
{
    m_daemon.Stop();
    CFakeSpacenavd::UseFor("/nonexistent/kelmarind/spnav.sock");
    m_mouse = std::make_unique<C3DMouse>(std::make_unique<CSpnavDriver>(), &m_view, &m_view);
    EXPECT_FALSE(m_mouse->m_bDeviceOpen);
    ASSERT_EQ(m_box.Count(), 1u);
    EXPECT_EQ(m_box.Messages()[0].text, "Could not open a 3DxWare device");
    EXPECT_EQ(m_box.Messages()[0].icon, MessageIcon::Error);
    EXPECT_EQ(m_box.Messages()[0].buttons, MessageButtons::Ok);

    // A closed 3D mouse takes no messages.
    QEvent other(QEvent::User);
    EXPECT_FALSE(m_mouse->FilterMessage(&other));
    m_mouse.reset();
    EXPECT_EQ(the3DMouse, nullptr);
    EXPECT_EQ(m_box.Count(), 1u);
}

TEST_F(ThreeDMouseTest, ADaemonWithoutADeviceCountsAsNone)
{
    m_daemon.AnswerWithoutDevice();
    m_mouse = std::make_unique<C3DMouse>(std::make_unique<CSpnavDriver>(), &m_view, &m_view);
    EXPECT_FALSE(m_mouse->m_bDeviceOpen);
    ASSERT_EQ(m_box.Count(), 1u);
    EXPECT_EQ(m_box.Messages()[0].text, "Could not open a 3DxWare device");
}

TEST_F(ThreeDMouseTest, WhenTheDaemonGoesTheMouseStopsQuietly)
{
    Open();
    ASSERT_TRUE(m_daemon.SendMotion(420, 0, 0, 0, 0, 0));
    ASSERT_TRUE(WaitForCommands(1));
    m_daemon.Stop();
    // The end of the connection is noticed, the watch ends.
    ASSERT_TRUE(WaitUntil([this] { return !m_mouse->m_bDeviceOpen; }));
    EXPECT_EQ(m_box.Count(), 0u);
    EXPECT_EQ(m_view.m_commands.size(), 1u);
    // Other messages still pass the filter untouched.
    QEvent other(QEvent::User);
    EXPECT_FALSE(m_mouse->FilterMessage(&other));
}
