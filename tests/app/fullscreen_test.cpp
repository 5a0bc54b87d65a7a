// Full-screen mode of the main frame under a real window manager, on a
// 1920 by 1080 display.

#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "linkedappfixture.h"
#include "windowmanagerenvironment.h"

namespace {

const auto* const theWindowManager = ::testing::AddGlobalTestEnvironment(new CWindowManagerEnvironment);

class FullScreenTest : public CLinkedAppFixture {
protected:
    void SetUp() override
    {
        CopyDemo();
        ASSERT_TRUE(StartWithController());
        ASSERT_TRUE(WaitUntil([this] { return Frame().windowHandle() && Frame().windowHandle()->isExposed(); }));
    }

    QRect Display() const { return QGuiApplication::primaryScreen()->geometry(); }
    bool BarsShown()
    {
        return !Frame().ToolBar()->isHidden() && !Frame().MoveBar()->isHidden() && !Frame().menuBar()->isHidden();
    }
    bool StatusShown() { return !Frame().statusBar()->isHidden(); }
    // Waits until the frame's place stops changing (the window manager has
    // answered) and returns it.
    QRect SettledGeometry()
    {
        QRect last;
        int nSame = 0;
        WaitUntil([&] {
            const QRect now = Frame().geometry();
            nSame = now == last ? nSame + 1 : 0;
            last = now;
            return nSame >= 20;
        });
        return last;
    }
};

}  // namespace

TEST_F(FullScreenTest, AMaximisedFrameReturnsMaximisedWithMenuAndBars)
{
    Frame().showMaximized();
    ASSERT_TRUE(WaitUntil([this] { return Frame().isMaximized(); }));
    const QRect maximised = SettledGeometry();

    Tap(Qt::Key_F8);
    ASSERT_TRUE(WaitUntil([this] { return Frame().geometry() == Display(); }));
    EXPECT_TRUE(Frame().m_bFullScreen);
    EXPECT_TRUE(Frame().isFullScreen());
    EXPECT_TRUE(Frame().menuBar()->isHidden());
    EXPECT_TRUE(Frame().ToolBar()->isHidden());
    EXPECT_TRUE(Frame().MoveBar()->isHidden());
    EXPECT_FALSE(StatusShown());
    EXPECT_TRUE(Frame().Action(ID_VIEW_FULLSCREEN)->isChecked());

    Tap(Qt::Key_F8);
    ASSERT_TRUE(WaitUntil([&] { return Frame().isMaximized() && Frame().geometry() == maximised; }));
    EXPECT_FALSE(Frame().m_bFullScreen);
    EXPECT_TRUE(BarsShown());
    EXPECT_TRUE(StatusShown());
    EXPECT_FALSE(Frame().Action(ID_VIEW_FULLSCREEN)->isChecked());
}

TEST_F(FullScreenTest, ANormalFrameReturnsToItsPlaceAndAStatusLineSwitchedOffStaysOff)
{
    Frame().OnCommand(ID_VIEW_STATUS_BAR);
    ASSERT_FALSE(StatusShown());
    const QRect normal = SettledGeometry();
    ASSERT_NE(normal, Display());

    Frame().OnCommand(ID_VIEW_FULLSCREEN);
    ASSERT_TRUE(WaitUntil([this] { return Frame().geometry() == Display(); }));
    EXPECT_FALSE(StatusShown());

    Frame().OnCommand(ID_VIEW_FULLSCREEN);
    ASSERT_TRUE(WaitUntil([&] { return !Frame().isFullScreen() && Frame().geometry() == normal; }));
    EXPECT_FALSE(Frame().isMaximized());
    EXPECT_TRUE(BarsShown());
    EXPECT_FALSE(StatusShown());
}
