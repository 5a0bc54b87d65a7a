// Esc ends 3D mode wherever the keys are, not only in a stereo view: on the
// notice of a missing second display (which the user may click), in a
// settings dialog left open. Under a real window manager on one display of
// 1920 by 1080, so the notice is shown.

#include <functional>
#include <string>

#include <QMouseEvent>

#include "linkedappfixture.h"
#include "support/runtool.h"

namespace {

class View3DEscapeTest : public CLinkedAppFixture {
protected:
    void SetUp() override
    {
        CopyDemo();
        ASSERT_TRUE(StartWithController());
        ASSERT_TRUE(WaitUntil([this] { return Exposed(Frame()); }));
    }

    CView2& A() { return Frame().m_wndView2A; }
    C3DFehlerMeldung& Notice() { return Frame().m_dlgError3D; }
    static bool Exposed(QWidget& w) { return w.isVisible() && w.windowHandle() && w.windowHandle()->isExposed(); }

    // F9 in the main view; true once both pictures, the notice and the keys
    // in the first stereo view are there.
    bool Enter3DMode()
    {
        Tap(Qt::Key_F9);
        return WaitUntil([this] {
            return Frame().m_b3DActive && Exposed(A()) && Exposed(Frame().m_wndView2B) && Exposed(Notice()) &&
                   A().isActiveWindow();
        });
    }
    bool Left3DMode()
    {
        return !Frame().m_b3DActive && Frame().isVisible() && !A().isVisible() && !Notice().isVisible();
    }
};

// Counts the left-button releases that reach a window.
class CClicks : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease)
            ++nReleased;
        return false;
    }
    int nReleased = 0;
};

}  // namespace

TEST_F(View3DEscapeTest, EscLeavesThreeDModeFromEveryWindowOfTheProgram)
{
    CDlgSceneSettings& dialog = Frame().m_dlgSceneSettings;
    struct row {
        const char* where;
        bool bDialogOpen;
        std::function<QWidget*()> window;
    };
    const row rows[] = {
        {"the notice", false, [this] { return static_cast<QWidget*>(&Notice()); }},
        {"a settings dialog left open", true, [&dialog] { return static_cast<QWidget*>(&dialog); }},
    };
    for (const row& r : rows) {
        if (r.bDialogOpen)
            Frame().OnCommand(ID_SETTINGS_SCENE);
        ASSERT_TRUE(Enter3DMode()) << r.where;
        // The window has the keys, as after a click on it.
        QTest::keyClick(r.window(), Qt::Key_Escape);
        EXPECT_TRUE(Left3DMode()) << r.where;
        // One key, one thing: the dialog stays open with what it shows.
        if (r.bDialogOpen) {
            EXPECT_TRUE(dialog.isVisible()) << r.where;
            EXPECT_TRUE(dialog.IsOpen()) << r.where;
            Frame().OnCommand(ID_SETTINGS_SCENE);
        }
        Frame().Set3DMode(false);
    }
}

TEST_F(View3DEscapeTest, AClickOnTheNoticeLeavesTheKeysWithTheStereoViews)
{
    ASSERT_TRUE(Enter3DMode());
    CClicks clicks;
    Notice().windowHandle()->installEventFilter(&clicks);
    const QPoint centre = Notice().geometry().center();
    ASSERT_TRUE(RunTool("xdotool mousemove --sync " + std::to_string(centre.x()) + " " + std::to_string(centre.y()) +
                        " click 1"));
    ASSERT_TRUE(WaitUntil([&] { return clicks.nReleased > 0; }));
    Notice().windowHandle()->removeEventFilter(&clicks);

    ASSERT_TRUE(RunTool("xdotool key Escape"));
    EXPECT_TRUE(WaitUntil([this] { return Left3DMode(); }));
}

TEST_F(View3DEscapeTest, KeysThatReachTheNoticeMoveThePlatformAsInAStereoView)
{
    ASSERT_TRUE(Enter3DMode());
    const float x0 = Position().x;
    QTest::keyPress(&Notice(), Qt::Key_Left);
    RunEventsFor(std::chrono::milliseconds(2));
    QTest::keyRelease(&Notice(), Qt::Key_Left);
    EXPECT_FLOAT_EQ(Position().x, x0 - thePlattform->m_fIncrTranslation);
    EXPECT_TRUE(Frame().m_b3DActive);
    Frame().Set3DMode(false);
}
