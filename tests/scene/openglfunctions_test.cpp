#include "scene/openglfunctions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPixmap>
#include <QScreen>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include <GL/gl.h>

#include "fakemainframe.h"
#include "scenefixture.h"
#include "support/waituntil.h"

namespace {

class OpenGLFunctionsTest : public CSceneFixture {
protected:
    // Every frame drawn: the window and the stereo camera at that moment.
    struct Frame {
        QWindow* pWindow;
        float viewX;
        float viewAngleX;
    };

    void Observe()
    {
        m_gl->SetFrameObserver([this](QWindow* window) {
            frames.push_back({window, Scene().m_viewPosition.x, Scene().m_viewAngle.x});
        });
    }

    std::vector<Frame> frames;
};

TEST_F(OpenGLFunctionsTest, CreateContextMakesTheRenderContextCurrent)
{
    Config("");
    EXPECT_EQ(theOpenGLFunctions, nullptr);
    Start();
    EXPECT_EQ(theOpenGLFunctions, m_gl.get());
    ASSERT_NE(m_gl->Context(), nullptr);
    EXPECT_EQ(QOpenGLContext::currentContext(), m_gl->Context());
    EXPECT_EQ(m_gl->WindowCount(), 1u);
    EXPECT_EQ(m_gl->MainWindow(), m_window.get());
    EXPECT_EQ(m_box.Count(), 0u);

    // The state every frame relies on.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LEQUAL);

    Stop();
    EXPECT_EQ(theOpenGLFunctions, nullptr);
}

TEST_F(OpenGLFunctionsTest, EyeSettingsAreReadAtConstruction)
{
    Config("[3D]\neyeangle=5\neyeoffset=1.5\n");
    Start();
    EXPECT_FLOAT_EQ(m_gl->m_eyeAngle, 5.0f);
    EXPECT_FLOAT_EQ(m_gl->m_eyeOffset, 1.5f);
}

TEST_F(OpenGLFunctionsTest, ProjectionFollowsTheWindowUnlessItHasNoHeight)
{
    Config("");
    Start(800, 600);
    Observe();
    Draw();

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    GLdouble p[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    const double f = 1.0 / std::tan(22.5 * 3.14159265358979 / 180.0);
    const double zNear = 0.2f;
    const double zFar = 400.0;
    EXPECT_NEAR(p[0], f / (800.0 / 600.0), 1e-6);
    EXPECT_NEAR(p[5], f, 1e-6);
    EXPECT_NEAR(p[10], (zFar + zNear) / (zNear - zFar), 1e-6);
    EXPECT_NEAR(p[14], 2 * zFar * zNear / (zNear - zFar), 1e-6);
    EXPECT_EQ(p[11], -1.0);

    // Minimised: the frame is drawn with what was there before.
    m_window->resize(800, 0);
    WaitUntil([this] { return m_window->height() == 0; });
    ASSERT_EQ(m_window->height(), 0);
    Draw();
    EXPECT_EQ(frames.size(), 2u);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[3], 600);
    GLdouble q[16];
    glGetDoublev(GL_PROJECTION_MATRIX, q);
    EXPECT_NEAR(q[0], p[0], 1e-12);

    m_window->resize(400, 400);
    WaitUntil([this] { return m_window->height() == 400; });
    EXPECT_EQ(Draw().size(), QSize(400, 400));
    glGetDoublev(GL_PROJECTION_MATRIX, q);
    EXPECT_NEAR(q[0], f, 1e-6);
}

// Each eye sits eyeoffset to its side and turns toward the scene point;
// afterwards the camera is as it was.
TEST_F(OpenGLFunctionsTest, StereoDrawsBothEyesAndRestoresTheCamera)
{
    const struct {
        const char* name;
        const char* config;
        float viewAngleX;  // the camera's turn before the frame
        float offset;      // eye A at +offset, eye B at -offset
        float angleA;      // the eyes' turns, worked out by hand
        float angleB;
    } cases[] = {
        // 1 to the side of an eye 30 in front: atan(1/30) = 1.909 degrees.
        {"eye 30 in front", "[3D]\neyeoffset=1\n[SCENE_VP_A]\nviewposition=0,0,30\nsceneposition=0,0,0\n", 0.0f,
         1.0f, 1.909f, 358.091f},
        // The eye on the scene point: no direction to turn to, so no turn.
        {"eye on the scene point", "[3D]\neyeoffset=2\n[SCENE_VP_A]\nviewposition=0,5,0\nsceneposition=0,5,0\n",
         100.0f, 2.0f, 100.0f, 100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frames.clear();
        Config(std::string(c.config) + "[SCENE]\nbackground_color=0,0,1\n");
        COpenGLScene& scene = Start();
        scene.m_viewAngle.x = c.viewAngleX;
        const Vector3 viewPosition = scene.m_viewPosition;
        Observe();

        // View A can take GL directly; view B is a window of another kind
        // (as a widget's window is), drawn through a GL window over it.
        QWindow viewA;
        COpenGLFunctions::PrepareWindow(&viewA);
        viewA.resize(320, 240);
        QWindow viewB;
        viewB.resize(320, 240);
        CFakeMainFrame frame;
        frame.pViewA = &viewA;
        frame.pViewB = &viewB;

        // B hidden: the main view only.
        m_gl->RedrawViews();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].pWindow, m_window.get());

        viewB.show();
        ASSERT_TRUE(WaitUntil([&] { return viewB.isVisible(); }));
        frames.clear();
        m_gl->RedrawViews();

        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].pWindow, &viewA);
        EXPECT_FLOAT_EQ(frames[0].viewX, viewPosition.x + c.offset);
        EXPECT_NEAR(frames[0].viewAngleX, c.angleA, 1e-3);
        EXPECT_EQ(frames[1].pWindow, &viewB);
        EXPECT_FLOAT_EQ(frames[1].viewX, viewPosition.x - c.offset);
        EXPECT_NEAR(frames[1].viewAngleX, c.angleB, 1e-3);

        EXPECT_EQ(scene.m_viewPosition, viewPosition);
        EXPECT_EQ(scene.m_viewAngle, (Vector3{c.viewAngleX, 0, 0}));
        EXPECT_EQ(m_gl->WindowCount(), 3u);
        EXPECT_EQ(m_box.Count(), 0u);

        // Both eyes got their picture; later frames reuse the records.
        EXPECT_PRED3(Near, PixelAt(m_gl->GrabFrame(&viewA), 160, 120), (Rgb{0, 0, 255}), 0);
        EXPECT_PRED3(Near, PixelAt(m_gl->GrabFrame(&viewB), 160, 120), (Rgb{0, 0, 255}), 0);
        m_gl->RedrawViews();
        EXPECT_EQ(m_gl->WindowCount(), 3u);
        m_gl->SetFrameObserver({});
    }
}

TEST_F(OpenGLFunctionsTest, WindowsThatAreGoneLoseTheirRecords)
{
    Config("");
    Start();
    auto window = std::make_unique<QWindow>();
    window->resize(100, 100);
    m_gl->DrawWindow(window.get());
    EXPECT_EQ(m_gl->WindowCount(), 2u);
    window.reset();
    Draw();
    EXPECT_EQ(m_gl->WindowCount(), 1u);
    EXPECT_FALSE(Draw().isNull());
}

TEST_F(OpenGLFunctionsTest, FramesReachTheScreen)
{
    Config("[SCENE]\nbackground_color=1,0,0\n");
    Start(200, 150);
    m_window->setPosition(0, 0);
    m_window->show();
    // Windows of another kind, as the stereo views are: a plain window and
    // the window of a widget, which paints its own background.
    QWindow other;
    other.resize(160, 120);
    other.setPosition(300, 0);
    other.show();
    QWidget widget;
    widget.resize(160, 120);
    widget.move(0, 300);
    widget.show();
    ASSERT_TRUE(WaitUntil([&] {
        return m_window->isExposed() && other.isExposed() && widget.windowHandle() &&
               widget.windowHandle()->isExposed();
    }));

    const struct {
        const char* name;
        QWindow* pWindow;
    } cases[] = {
        {"drawn directly", m_window.get()},
        {"over a plain window", &other},
        {"over a widget", widget.windowHandle()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool bRed = false;
        // The server may take a moment to show the swapped buffer.
        WaitUntil([&] {
            m_gl->DrawWindow(c.pWindow);
            const QImage shot = c.pWindow->screen()->grabWindow(c.pWindow->winId()).toImage();
            bRed = !shot.isNull() && Near(PixelAt(shot, shot.width() / 2, shot.height() / 2), {255, 0, 0}, 0);
            return bRed;
        });
        EXPECT_TRUE(bRed);
    }

    // The GL window over the widget follows its size.
    widget.resize(200, 100);
    EXPECT_TRUE(WaitUntil([&] {
        m_gl->DrawWindow(widget.windowHandle());
        return m_gl->GrabFrame(widget.windowHandle()).size() == QSize(200, 100);
    }));
    EXPECT_EQ(m_box.Count(), 0u);
}

// A widget drawn into still gets the clicks made on the picture.
TEST_F(OpenGLFunctionsTest, InputPassesThroughToTheWidgetBelow)
{
    class CClickCounter : public QWidget {
    public:
        int nPresses = 0;

    protected:
        void mousePressEvent(QMouseEvent*) override { ++nPresses; }
    };

    Config("[SCENE]\nbackground_color=1,0,0\n");
    Start();
    CClickCounter widget;
    widget.resize(160, 120);
    widget.move(0, 0);
    widget.show();
    ASSERT_TRUE(WaitUntil([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); }));
    // The picture is on the screen, over the widget.
    ASSERT_TRUE(WaitUntil([&] {
        m_gl->DrawWindow(widget.windowHandle());
        const QImage shot = widget.windowHandle()->screen()->grabWindow(widget.winId()).toImage();
        return !shot.isNull() && Near(PixelAt(shot, 80, 60), {255, 0, 0}, 0);
    }));
    ASSERT_EQ(m_gl->WindowCount(), 2u);

    QProcess xdotool;
    xdotool.start("xdotool", {"mousemove", "80", "60", "click", "1"});
    ASSERT_TRUE(xdotool.waitForFinished(5000));
    EXPECT_TRUE(WaitUntil([&] { return widget.nPresses > 0; }));
}

TEST_F(OpenGLFunctionsTest, RedrawFromAnotherThreadDrawsNothing)
{
    Config("");
    Start();
    Observe();
    std::thread worker([this] { m_gl->RedrawViews(); });
    worker.join();
    EXPECT_TRUE(frames.empty());
    m_gl->RedrawViews();
    EXPECT_EQ(frames.size(), 1u);
}

TEST_F(OpenGLFunctionsTest, WindowThatCannotBePreparedShowsTheMessages)
{
    Config("");
    Start();
    EXPECT_FALSE(m_gl->Init(nullptr));
    const auto messages = m_box.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "ChoosePixelFormat failed");
    EXPECT_EQ(messages[1].text, "COpenGLFunctions::Init()\n\nFehler bei SetupPixelFormat().");
    EXPECT_EQ(messages[1].icon, MessageIcon::Error);
    EXPECT_EQ(m_gl->WindowCount(), 1u);
}

}  // namespace
