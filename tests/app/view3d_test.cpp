// 3D mode: the two stereo views, the notice without a second display, and
// the input that the views pass to the main view. Under a real window
// manager on one 1920 by 1080 display; two displays side by side are handed
// in as a screen layout there, and are real when the program runs under
// scripts/two-displays.sh (only the test named TwoRealDisplays then).

#include <set>

#include <QScreen>
#include <QWheelEvent>

#include "app/screenlayout.h"
#include "linkedappfixture.h"
#include "windowmanagerenvironment.h"

namespace {

// Two displays of 960 by 1080 side by side (both inside the real screen, so
// the window manager keeps the views where they are put).
class CTwoDisplays : public IScreenLayout {
public:
    std::vector<QRect> Screens() const override { return {QRect(0, 0, 960, 1080), QRect(960, 0, 960, 1080)}; }
};

class View3DTest : public CLinkedAppFixture {
protected:
    void SetUp() override
    {
        CopyDemo();
        ASSERT_TRUE(StartWithController());
        ASSERT_TRUE(WaitUntil([this] { return Frame().windowHandle() && Frame().windowHandle()->isExposed(); }));
    }
    void TearDown() override { Frame().SetScreenLayout(nullptr); }

    CView2& A() { return Frame().m_wndView2A; }
    CView2& B() { return Frame().m_wndView2B; }
    bool Exposed(QWidget& w) { return w.windowHandle() && w.windowHandle()->isExposed(); }

    void TapIn(QWidget& view, Qt::Key key)
    {
        QTest::keyPress(&view, key);
        RunEventsFor(std::chrono::milliseconds(2));
        QTest::keyRelease(&view, key);
        RunEventsFor(std::chrono::milliseconds(2));
    }

    // Distinct colours in a part of the screen as the user sees it.
    static std::size_t Colours(const QRect& area)
    {
        const QImage image = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4)
                colours.insert(image.pixel(x, y));
        }
        return colours.size();
    }
    static QImage Grab(const QRect& area)
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    }
};

}  // namespace

TEST_F(View3DTest, OneDisplayBothPicturesInTheUpperHalfAndTheNoticeBelow)
{
    Tap(Qt::Key_F9);
    ASSERT_TRUE(Frame().m_b3DActive);
    ASSERT_TRUE(WaitUntil([this] {
        return A().geometry() == QRect(0, 0, 960, 540) && B().geometry() == QRect(960, 0, 960, 540) &&
               Exposed(A()) && Exposed(B());
    }));
    EXPECT_FALSE(Frame().isVisible());
    C3DFehlerMeldung& notice = Frame().m_dlgError3D;
    ASSERT_TRUE(WaitUntil([&] { return notice.isVisible() && notice.frameGeometry().top() == 540; }));
    EXPECT_FALSE(notice.isEnabled());
    EXPECT_EQ(notice.windowTitle().toStdString(), "Kein zweites Anzeigegerät gefunden");
    // Centred horizontally, up to the window manager's border.
    EXPECT_NEAR(notice.frameGeometry().center().x(), 960, notice.frameGeometry().width() - notice.width() + 1);

    // The user sees the scene from two eyes: two pictures, not the same.
    Frame().View().m_openGL.RedrawViews();
    ASSERT_TRUE(WaitUntil([] { return Colours(QRect(0, 0, 960, 540)) > 3 && Colours(QRect(960, 0, 960, 540)) > 3; }));
    EXPECT_NE(Grab(QRect(0, 0, 960, 540)), Grab(QRect(960, 0, 960, 540)));

    // Full screen is ignored in 3D mode.
    TapIn(A(), Qt::Key_F8);
    EXPECT_FALSE(Frame().m_bFullScreen);

    // Esc in a stereo view leaves 3D mode; then F8 works again.
    TapIn(A(), Qt::Key_Escape);
    EXPECT_FALSE(Frame().m_b3DActive);
    EXPECT_FALSE(A().isVisible());
    EXPECT_FALSE(B().isVisible());
    EXPECT_FALSE(notice.isVisible());
    EXPECT_TRUE(Frame().isVisible());
    Tap(Qt::Key_F8);
    EXPECT_TRUE(Frame().m_bFullScreen);
    Tap(Qt::Key_F8);
    EXPECT_FALSE(Frame().m_bFullScreen);
}

TEST_F(View3DTest, TwoDisplaysEachViewFillsOneAndNoNotice)
{
    CTwoDisplays displays;
    Frame().SetScreenLayout(&displays);
    Frame().Set3DMode(true);
    ASSERT_TRUE(WaitUntil([this] {
        return A().geometry() == QRect(0, 0, 960, 1080) && B().geometry() == QRect(960, 0, 960, 1080) &&
               Exposed(A()) && Exposed(B());
    }));
    EXPECT_FALSE(Frame().m_dlgError3D.isVisible());
    EXPECT_FALSE(Frame().isVisible());
    // Asking again changes nothing.
    Frame().Set3DMode(true);
    EXPECT_TRUE(Frame().m_b3DActive);
    Frame().Set3DMode(false);
    EXPECT_FALSE(A().isVisible());
    EXPECT_TRUE(Frame().isVisible());
}

TEST_F(View3DTest, TwoRealDisplaysEachViewFillsOne)
{
    // Run by scripts/two-displays.sh, which starts an X server with two.
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        GTEST_SKIP() << "only one display here";
    Frame().Set3DMode(true);
    ASSERT_TRUE(WaitUntil([&] {
        return A().geometry() == screens[0]->availableGeometry() && B().geometry() == screens[1]->availableGeometry() &&
               Exposed(A()) && Exposed(B());
    })) << A().geometry().x() << "," << A().geometry().width() << " " << B().geometry().x() << "," << B().geometry().width();
    EXPECT_FALSE(Frame().m_dlgError3D.isVisible());
    EXPECT_FALSE(Frame().isVisible());
    TapIn(B(), Qt::Key_Escape);
    EXPECT_FALSE(Frame().m_b3DActive);
}

TEST_F(View3DTest, ActivationAndFocusOfAStereoViewReachTheMainView)
{
    // What the main view gets, as its own handlers (the joystick's start
    // and suspend among them) would see it.
    class CCounter : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::WindowActivate)
                ++nActivate;
            else if (e->type() == QEvent::WindowDeactivate)
                ++nDeactivate;
            else if (e->type() == QEvent::FocusIn)
                ++nFocusIn;
            return false;
        }
        int nActivate = 0;
        int nDeactivate = 0;
        int nFocusIn = 0;
    } counter;
    View().installEventFilter(&counter);

    Frame().Set3DMode(true);
    ASSERT_TRUE(WaitUntil([&] { return A().isActiveWindow() && counter.nActivate > 0 && counter.nFocusIn > 0; }));
    B().activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return B().isActiveWindow() && counter.nDeactivate > 0 && counter.nActivate > 1; }));
    View().removeEventFilter(&counter);
    Frame().Set3DMode(false);
}

TEST_F(View3DTest, KeysMouseAndWheelInAStereoViewReachTheMainViewOnce)
{
    Frame().Set3DMode(true);
    ASSERT_TRUE(WaitUntil([this] { return Exposed(A()) && Exposed(B()); }));

    // A bound key moves the platform one step.
    const float x0 = Position().x;
    TapIn(B(), Qt::Key_Left);
    EXPECT_FLOAT_EQ(Position().x, x0 - thePlattform->m_fIncrTranslation);

    // Tab toggles the serial connection once.
    ASSERT_FALSE(m_app->m_serialCom.IsOpen());
    TapIn(A(), Qt::Key_Tab);
    EXPECT_TRUE(m_app->m_serialCom.IsOpen());

    // The right button turns the camera by the pixels moved in the view's
    // own coordinates.
    const float a0 = Scene().m_sceneAngle.x;
    QTest::mousePress(&A(), Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(&A(), QPoint(130, 100));
    QTest::mouseRelease(&A(), Qt::RightButton, Qt::NoModifier, QPoint(130, 100));
    EXPECT_FLOAT_EQ(Scene().m_sceneAngle.x, std::fmod(a0 + 30.0f, 360.0f));

    // One wheel notch moves the camera by 12 units in depth, once.
    const Vector3 p0 = Scene().m_scenePosition;
    QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&A(), &wheel);
    const Vector3 p1 = Scene().m_scenePosition;
    const float moved = std::sqrt((p1.x - p0.x) * (p1.x - p0.x) + (p1.y - p0.y) * (p1.y - p0.y) + (p1.z - p0.z) * (p1.z - p0.z));
    EXPECT_NEAR(moved, 12.0f, 1e-3f);

    TapIn(A(), Qt::Key_Escape);
    EXPECT_FALSE(Frame().m_b3DActive);
}

class View3DStartTest : public CAppFixture {};

TEST_F(View3DStartTest, InitOneOpensInThreeDMode)
{
    CopyDemo();
    std::string text = ReadTextFile(Ini());
    const std::size_t at = text.find("[3D]\r\ninit=0");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 12, "[3D]\r\ninit=1");
    WriteTextFile(Ini(), text);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Frame().m_b3DActive);
    EXPECT_TRUE(Frame().m_wndView2A.isVisible());
    EXPECT_TRUE(Frame().m_wndView2B.isVisible());
    EXPECT_FALSE(Frame().isVisible());
    Stop();
}
