#include "app/childview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>

#include "app/namedwindows.h"
#include "app/qtplaybackhost.h"
#include "config/inifile.h"
#include "fakemainframe.h"
#include "fakemessagebox.h"
#include "model/motioncore.h"
#include "model/plattform.h"
#include "qtapp.h"
#include "recorder/recorder.h"
#include "support/polluntil.h"
#include "support/waituntil.h"
#include "scene/openglscene.h"
#include "tempdir.h"

namespace {

// The main view of 800 x 600, created on a configuration with a platform,
// under a fake main frame; every frame drawn is counted.
class ChildViewTest : public ::testing::Test {
protected:
    ChildViewTest()
        : m_oldDir(std::filesystem::current_path())
    {
        TheQtApp();
        std::filesystem::current_path(m_dir.Path());
        WriteTextFile(m_dir.File("Kelmarind.ini"),
                      "[SCENE_VP_A]\nviewposition=0,0,30\n[plattform]\nposition=0,21,0\nincr_translation=0.5\n");
        m_ini.SetFileName(m_dir.File("Kelmarind.ini"));
        m_ini.ReadFile();

        m_view = std::make_unique<CChildView>();
        m_view->resize(800, 600);
        EXPECT_TRUE(m_view->Create());
        m_view->m_openGL.SetFrameObserver([this](QWindow*) { ++m_nFrames; });
        // The posted key release of the start.
        EXPECT_TRUE(WaitUntil([this] { return m_nFrames > 0; }));
        m_nFrames = 0;
    }

    ~ChildViewTest() override
    {
        m_view.reset();
        std::filesystem::current_path(m_oldDir);
    }

    COpenGLScene& Scene() { return *m_view->m_openGL.m_pScene; }

    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, QPointF(x, y), QPointF(x, y), button, buttons, modifiers);
        QCoreApplication::sendEvent(m_view.get(), &event);
    }

    void Wheel(int delta, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), buttons, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_view.get(), &event);
    }

    CTempDir m_dir;
    std::filesystem::path m_oldDir;
    CIniFile m_ini;
    CFakeMessageBox m_box;
    CFakeMainFrame m_frame;
    // The frame's part of a move: the pressed movement button.
    struct frameOutput : IMotionOutput {
        explicit frameOutput(CFakeMainFrame& frame) : m_frame(frame) {}
        void SetActiveMove(int nCommand) override { m_frame.SetActiveMove(nCommand); }
        CFakeMainFrame& m_frame;
    };
    frameOutput m_output{m_frame};
    CMotionCore m_core{&m_output};
    std::unique_ptr<CChildView> m_view;
    int m_nFrames = 0;
};

TEST_F(ChildViewTest, CreationLoadsTheSceneAndEndsWithAKeyRelease)
{
    EXPECT_EQ(theOpenGLFunctions, &m_view->m_openGL);
    EXPECT_EQ(LookupNamedWindow("m_pWnd", 0, "CChildView"), m_view.get());
    ASSERT_NE(thePlattform, nullptr);
    EXPECT_EQ(Scene().m_viewPosition, (Vector3{0, 0, 30}));
    ASSERT_FALSE(m_frame.ActiveMoves().empty());
    EXPECT_EQ(m_frame.ActiveMoves().back().nCommand, 0);
    EXPECT_EQ(m_box.Count(), 0u);

    // The view is gone from the registry with it.
    m_view.reset();
    EXPECT_EQ(LookupNamedWindow("m_pWnd", 0, "CChildView"), nullptr);
}

// The joystick's thread asks whether recording is on at any moment; the
// shutdown takes the recorder away and destroys it meanwhile, before the
// joystick is stopped. Once taken away, the recorder is never reached again.
TEST_F(ChildViewTest, TheRecorderIsTakenAwayWhileAnotherThreadAsks)
{
    CQtPlaybackHost host;
    std::atomic<bool> bStop{false};
    std::atomic<long> nAsked{0};
    std::thread joystick([&] {
        while (!bStop.load()) {
            m_view->IsRecording();
            nAsked.fetch_add(1);
        }
    });
    for (int round = 0; round < 300; ++round) {
        auto recorder = std::make_unique<CRecorder>(host, m_core);
        m_view->SetRecorder(recorder.get());
        const long before = nAsked.load();
        ASSERT_TRUE(PollUntil([&] { return nAsked.load() > before + 1; }));
        m_view->SetRecorder(nullptr);
        recorder.reset();
    }
    bStop.store(true);
    joystick.join();
    EXPECT_FALSE(m_view->IsRecording());
}

TEST_F(ChildViewTest, RightDragTurnsTheCamera)
{
    Mouse(QEvent::MouseButtonPress, 100, 100, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(Scene().m_mouseMode, MOUSE_ROTATE);
    Mouse(QEvent::MouseMove, 130, 90, Qt::NoButton, Qt::RightButton);
    EXPECT_FLOAT_EQ(Scene().m_sceneAngle.x, 30.0f);
    EXPECT_FLOAT_EQ(Scene().m_sceneAngle.y, 350.0f);
    EXPECT_FLOAT_EQ(Scene().m_sceneAngle.z, 0.0f);
    EXPECT_EQ(m_nFrames, 1);

    Mouse(QEvent::MouseButtonRelease, 130, 90, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(Scene().m_mouseMode, MOUSE_NONE);
    EXPECT_EQ(m_nFrames, 2);
}

TEST_F(ChildViewTest, MiddleButtonSlidesAndLeftButtonKeepsTheMode)
{
    Mouse(QEvent::MouseButtonPress, 50, 50, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(Scene().m_mouseMode, MOUSE_TRANSLATE_PLANE);
    Mouse(QEvent::MouseMove, 60, 50, Qt::NoButton, Qt::MiddleButton);
    EXPECT_NEAR(Scene().m_scenePosition.x, -10.0f, 1e-5);
    Mouse(QEvent::MouseButtonRelease, 60, 50, Qt::MiddleButton, Qt::NoButton);
    EXPECT_EQ(Scene().m_mouseMode, MOUSE_NONE);

    Scene().m_mouseMode = MOUSE_TRANSLATE_DEPTH;
    Mouse(QEvent::MouseButtonPress, 0, 0, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(Scene().m_mouseMode, MOUSE_TRANSLATE_DEPTH);
    const int frames = m_nFrames;
    Mouse(QEvent::MouseButtonRelease, 0, 0, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Scene().m_mouseMode, MOUSE_TRANSLATE_DEPTH);
    EXPECT_EQ(m_nFrames, frames + 1);
}

TEST_F(ChildViewTest, MovementNavigatesOnlyWithAButtonShiftCtrlOrAHeldKey)
{
    Scene().m_mouseMode = MOUSE_ROTATE;
    Mouse(QEvent::MouseButtonPress, 10, 10, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, 10, 10, Qt::LeftButton, Qt::NoButton);
    m_nFrames = 0;

    Mouse(QEvent::MouseMove, 40, 30, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Scene().m_sceneAngle, Vector3{});
    EXPECT_EQ(m_nFrames, 0);
    EXPECT_EQ(m_view->m_lastMouseX, 40);
    EXPECT_EQ(m_view->m_lastMouseY, 30);

    const struct {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool bKeyHeld;
    } cases[] = {
        {"Shift", Qt::ShiftModifier, false},
        {"Ctrl", Qt::ControlModifier, false},
        {"held key", Qt::NoModifier, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene().m_sceneAngle = {};
        m_view->m_bKeyHeld = c.bKeyHeld;
        const int frames = m_nFrames;
        Mouse(QEvent::MouseMove, m_view->m_lastMouseX + 5, m_view->m_lastMouseY, Qt::NoButton, Qt::NoButton,
              c.modifiers);
        EXPECT_FLOAT_EQ(Scene().m_sceneAngle.x, 5.0f);
        EXPECT_EQ(m_nFrames, frames + 1);
    }
}

TEST_F(ChildViewTest, WheelMovesInDepthAndEndsWithoutMode)
{
    Scene().m_mouseMode = MOUSE_ROTATE;
    m_view->m_lastMouseY = 200;
    Wheel(120);
    EXPECT_NEAR(Scene().m_scenePosition.x, 0.0f, 1e-6);
    EXPECT_NEAR(Scene().m_scenePosition.y, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(Scene().m_scenePosition.z, -12.0f);
    EXPECT_EQ(m_view->m_lastMouseY, 212);
    EXPECT_EQ(Scene().m_mouseMode, MOUSE_NONE);
    EXPECT_FALSE(m_view->m_bKeyHeld);
    EXPECT_GE(m_nFrames, 1);

    Wheel(-120);
    EXPECT_FLOAT_EQ(Scene().m_scenePosition.z, 0.0f);
    // A part of a notch: 55 / 10 truncates to 5.
    Wheel(-55);
    EXPECT_FLOAT_EQ(Scene().m_scenePosition.z, 5.0f);
    EXPECT_EQ(m_view->m_lastMouseY, 195);
}

TEST_F(ChildViewTest, PlaneTranslationFollowsTheSceneAngle)
{
    Scene().m_mouseMode = MOUSE_TRANSLATE_PLANE;
    Scene().m_sceneAngle = {90.0f, 0.0f, 0.0f};
    Mouse(QEvent::MouseButtonPress, 0, 0, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, 10, 0, Qt::NoButton, Qt::LeftButton);
    EXPECT_NEAR(Scene().m_scenePosition.z, -10.0f, 1e-5);
    EXPECT_NEAR(Scene().m_scenePosition.x, 0.0f, 1e-5);
    EXPECT_NEAR(Scene().m_scenePosition.y, 0.0f, 1e-5);
}

TEST_F(ChildViewTest, CameraAnglesStayWithin0To360)
{
    const struct {
        float start;
        float delta;
        float expected;
    } cases[] = {
        {350.0f, 20.0f, 10.0f},
        {340.0f, 20.0f, 360.0f},
        {10.0f, -20.0f, 350.0f},
        {0.0f, -360.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.delta));
        Scene().m_sceneAngle = {c.start, c.start, c.start};
        m_view->MoveCamera(1, 2, 3, c.delta, c.delta, c.delta);
        EXPECT_FLOAT_EQ(Scene().m_sceneAngle.x, c.expected);
        EXPECT_FLOAT_EQ(Scene().m_sceneAngle.y, c.expected);
        EXPECT_FLOAT_EQ(Scene().m_sceneAngle.z, c.expected);
    }
    EXPECT_EQ(m_nFrames, 0);
}

TEST_F(ChildViewTest, SetCameraPoseSetsWithoutRedraw)
{
    Scene().m_scenePosition = {1, 2, 3};
    Scene().m_sceneAngle = {40, 50, 60};
    m_view->SetCameraPose(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Scene().m_scenePosition, Vector3{});
    EXPECT_EQ(Scene().m_sceneAngle, Vector3{});
    m_view->SetCameraPose(1, 2, 3, 370, -10, 360);
    EXPECT_EQ(Scene().m_sceneAngle, (Vector3{10, 350, 360}));
    EXPECT_EQ(m_nFrames, 0);
}

TEST_F(ChildViewTest, ExecuteAndReleaseFromAWorkerReleasesOnTheUserInterfaceThread)
{
    // When the release arrives, the worker's move must be over: the core
    // is free (a worker waiting here with its lock would hang the test) and
    // shows the new pose.
    std::atomic<bool> bMovedAtRelease{false};
    m_frame.onSetActiveMove = [&](int nCommand) {
        if (nCommand == 0)
            bMovedAtRelease = m_core.Snapshot().pose.position.x == -1.0f;
    };
    Scene().m_mouseMode = MOUSE_ROTATE;
    m_view->m_bKeyHeld = true;
    const std::size_t before = m_frame.ActiveMoves().size();

    std::atomic<bool> bDone{false};
    QThread* worker = nullptr;
    std::thread thread([&] {
        worker = QThread::currentThread();
        m_view->ExecuteAndRelease(ID_MOVE_LEFT, 2.0f);
        bDone = true;
    });
    const bool bFinished = WaitUntil([&] { return bDone.load(); });
    EXPECT_TRUE(bFinished);
    if (bFinished) {
        thread.join();
    } else {
        thread.detach();
        return;
    }

    const auto moves = m_frame.ActiveMoves();
    ASSERT_EQ(moves.size(), before + 2);
    EXPECT_EQ(moves[before].nCommand, ID_MOVE_LEFT);
    EXPECT_EQ(moves[before].pThread, worker);
    EXPECT_EQ(moves[before + 1].nCommand, 0);
    EXPECT_EQ(moves[before + 1].pThread, QThread::currentThread());
    EXPECT_TRUE(bMovedAtRelease);
    EXPECT_EQ(Scene().m_mouseMode, MOUSE_NONE);
    EXPECT_FALSE(m_view->m_bKeyHeld);
    EXPECT_EQ(m_nFrames, 1);
    EXPECT_FLOAT_EQ(thePlattform->GetPosition().x, -1.0f);
}

TEST_F(ChildViewTest, ExecuteAndReleaseOnTheUserInterfaceThreadReleasesAtOnce)
{
    Scene().m_mouseMode = MOUSE_TRANSLATE_DEPTH;
    m_view->ExecuteAndRelease(ID_MOVE_RIGHT, 1.0f);
    EXPECT_EQ(m_frame.GetActiveMove(), 0);
    EXPECT_EQ(Scene().m_mouseMode, MOUSE_NONE);
    EXPECT_EQ(m_nFrames, 1);
    EXPECT_FLOAT_EQ(thePlattform->GetPosition().x, 0.5f);
}

TEST_F(ChildViewTest, WidgetEmbedsTheViewOnce)
{
    QWidget parent;
    QWidget* widget = m_view->Widget(&parent);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), &parent);
    EXPECT_EQ(widget->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(m_view->Widget(&parent), widget);
    // The view goes before the widget, as in the frame.
    m_view.reset();
}

// Real pointer events from the X server: right button held and dragged.
TEST_F(ChildViewTest, RealRightDragThroughTheServer)
{
    m_view->setPosition(0, 0);
    m_view->show();
    ASSERT_TRUE(WaitUntil([this] { return m_view->isExposed(); }));
    QProcess xdotool;
    xdotool.start("xdotool", {"mousemove", "100", "100", "mousedown", "3", "mousemove", "130", "90", "mouseup", "3"});
    ASSERT_TRUE(xdotool.waitForFinished(5000));
    ASSERT_EQ(xdotool.exitCode(), 0);
    EXPECT_TRUE(WaitUntil([this] { return Scene().m_sceneAngle.x == 30.0f && Scene().m_mouseMode == MOUSE_NONE; }));
    EXPECT_FLOAT_EQ(Scene().m_sceneAngle.y, 350.0f);
}

}  // namespace
