#include "app/childview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>

#include "app/mainframe.h"
#include "scene/mainframeinterface.h"
#include "app/namedwindows.h"
#include "config/inifile.h"
#include "input/3dmouse.h"
#include "input/joystick.h"
#include "input/keybindings.h"
#include "input/sdljoystickdevices.h"
#include "input/spnavdriver.h"
#include "model/motioncore.h"
#include "model/posemath.h"
#include "recorder/recorder.h"
#include "scene/openglscene.h"

namespace {

// The frame itself, for what the keys do to it; null under a stand-in.
CMainFrame* FindMainFrame()
{
    return dynamic_cast<CMainFrame*>(LookupNamedWindow("m_pCMainFrame"));
}

// The main view as the joystick finds it on every pass.
IInputTarget* FindMainViewTarget()
{
    return dynamic_cast<CChildView*>(LookupNamedWindow("m_pWnd", 0, "CChildView"));
}

}  // namespace

CChildView::CChildView()
{
    COpenGLFunctions::PrepareWindow(this);
    m_nWindowIndex = theNamedWindows().RegisterNamedWindow("m_pWnd", this, 0, "CChildView");
}

CChildView::~CChildView()
{
    // Nobody may find a view that is gone.
    CNamedWindowRegistry& registry = theNamedWindows();
    if (registry.LookupNamedWindow("m_pWnd", m_nWindowIndex, "CChildView") == this)
        registry.UnregisterNamedWindow("m_pWnd", m_nWindowIndex, "CChildView");
}

QWidget* CChildView::Widget(QWidget* parent)
{
    if (!m_pContainer) {
        m_pContainer = QWidget::createWindowContainer(this, parent);
        // Focus on the widget passes to the view, so keys reach it once the
        // frame is active.
        m_pContainer->setFocusPolicy(Qt::StrongFocus);
        m_pContainer->setFocus();
        m_pContainer->installEventFilter(this);
    } else if (parent && m_pContainer->parentWidget() != parent) {
        m_pContainer->setParent(parent);
    }
    return m_pContainer;
}

bool CChildView::Create()
{
    create();
    if (!handle())
        return false;
    m_openGL.CreateContext(this);
    LoadKeyBindings();
    if (theIniFile && theIniFile->GetInt("joystick", "init") != 0 && !theJoystick)
        new CJoystick(std::make_unique<CSdlJoystickDevices>(), &FindMainViewTarget);
    if (theIniFile && theIniFile->GetInt("3Dmouse", "init") != 0 && !the3DMouse)
        new C3DMouse(std::make_unique<CSpnavDriver>(), this, this);

    // Posted, not run now: processed after the start, it leaves no mode and
    // draws the first picture.
    QMetaObject::invokeMethod(this, [this] { OnKeyRelease(); }, Qt::QueuedConnection);
    return true;
}

void CChildView::OnDestroy()
{
    // The joystick's thread may wait for this thread in ExecuteAndRelease:
    // its destructor answers such calls until the thread has ended.
    delete theJoystick;
    delete the3DMouse;
}

void CChildView::OnActivate(bool bActive, bool bMinimized)
{
    if (!theJoystick)
        return;
    if (bActive && !bMinimized) {
        if (!theJoystickActive)
            theJoystick->StartPolling();
    } else if (theJoystickActive) {
        theJoystick->SuspendPolling();
    }
}

void CChildView::OnSetFocus()
{
    if (theJoystick && !theJoystickActive)
        theJoystick->StartPolling();
}

void CChildView::focusInEvent(QFocusEvent* e)
{
    QWindow::focusInEvent(e);
    OnSetFocus();
}

void CChildView::SetRecorder(const CRecorder* pRecorder)
{
    std::lock_guard lock(m_recorderMutex);
    m_pRecorder = pRecorder;
}

bool CChildView::IsRecording() const
{
    std::lock_guard lock(m_recorderMutex);
    return m_pRecorder && m_pRecorder->IsRecording();
}

void CChildView::ExecuteAndRelease(int nCommand, float fFactor)
{
    if (QThread::currentThread() != thread() && nCommand >= ID_RECORD_RECORD && nCommand <= ID_RECORD_STOP) {
        // Record, Play and Stop switch the configuration store to the script
        // file and start or stop the playback thread: user-interface work.
        // Handed over whole; the worker holds no lock while it waits.
        QMetaObject::invokeMethod(
            this,
            [this, nCommand, fFactor] {
                ExecuteCommand(nCommand, fFactor);
                OnKeyRelease();
            },
            Qt::BlockingQueuedConnection);
        return;
    }
    ExecuteCommand(nCommand, fFactor);
    if (QThread::currentThread() == thread()) {
        OnKeyRelease();
        return;
    }
    // From a worker the redraw runs on the user-interface thread and the
    // worker waits for it, so the next move starts from a drawn picture.
    // ExecuteCommand has returned, so the core's lock is free: a user-interface
    // thread that is moving the platform itself can finish and get here.
    QMetaObject::invokeMethod(this, [this] { OnKeyRelease(); }, Qt::BlockingQueuedConnection);
}

void CChildView::OnKeyRelease()
{
    m_bKeyHeld = false;
    if (IMainFrame* frame = TheMainFrame())
        frame->SetActiveMove(0);
    m_openGL.m_pScene->m_mouseMode = MOUSE_NONE;
    RedrawViews();
}

void CChildView::SetKeyHeld(bool bHeld)
{
    m_bKeyHeld = bHeld;
}

void CChildView::ToggleSerial()
{
    if (CMainFrame* frame = FindMainFrame())
        frame->ToggleSerialConnection();
}

void CChildView::Set3DMode(bool bOn)
{
    if (CMainFrame* frame = FindMainFrame())
        frame->Set3DMode(bOn);
}

void CChildView::SetMouseMode(int nMode)
{
    m_openGL.m_pScene->m_mouseMode = nMode;
}

void CChildView::ToggleFullScreen()
{
    if (CMainFrame* frame = FindMainFrame())
        frame->SetFullScreen(!frame->m_bFullScreen);
}

void CChildView::RunKeyCommand(int nCommand)
{
    ExecuteCommand(nCommand, 1.0f);
}

void CChildView::EmergencyStop()
{
    if (CMainFrame* frame = FindMainFrame())
        frame->EmergencyStop();
    else if (theMotionCore)
        theMotionCore->EmergencyStop();
}

void CChildView::KeyRelease()
{
    OnKeyRelease();
}

bool CChildView::eventFilter(QObject* watched, QEvent* e)
{
    // When the window system gives the focus to the frame's window (a window
    // manager activating it, for instance), the view's own window may not
    // get it: the keys then arrive at the widget that holds the view. Taken
    // here, before the widget could use Tab to move the focus on.
    if (watched == m_pContainer) {
        if (e->type() == QEvent::KeyPress) {
            keyPressEvent(static_cast<QKeyEvent*>(e));
            return true;
        }
        if (e->type() == QEvent::KeyRelease) {
            keyReleaseEvent(static_cast<QKeyEvent*>(e));
            return true;
        }
    }
    return QWindow::eventFilter(watched, e);
}

void CChildView::keyPressEvent(QKeyEvent* e)
{
    m_keyHandler.OnKeyPress(*e);
    // Every key is the view's, Tab included: nothing else may take it.
    e->accept();
}

void CChildView::keyReleaseEvent(QKeyEvent* e)
{
    m_keyHandler.OnKeyRelease(*e);
    e->accept();
}

void CChildView::MoveCamera(float dx, float dy, float dz, float dA, float dB, float dC)
{
    COpenGLScene& scene = *m_openGL.m_pScene;
    scene.m_scenePosition.x += dx;
    scene.m_scenePosition.y += dy;
    scene.m_scenePosition.z += dz;
    scene.m_sceneAngle.x += dA;
    Wrap(scene.m_sceneAngle.x, 0.0f, 360.0f);
    scene.m_sceneAngle.y += dB;
    Wrap(scene.m_sceneAngle.y, 0.0f, 360.0f);
    scene.m_sceneAngle.z += dC;
    Wrap(scene.m_sceneAngle.z, 0.0f, 360.0f);
}

void CChildView::SetCameraPose(float x, float y, float z, float a, float b, float c)
{
    COpenGLScene& scene = *m_openGL.m_pScene;
    scene.m_scenePosition = {x, y, z};
    Wrap(a, 0.0f, 360.0f);
    Wrap(b, 0.0f, 360.0f);
    Wrap(c, 0.0f, 360.0f);
    scene.m_sceneAngle = {a, b, c};
}

void CChildView::RedrawViews()
{
    m_openGL.RedrawViews();
}

bool CChildView::event(QEvent* e)
{
    // The pre-dispatch filter: a 3D-mouse message is the 3D mouse's.
    if (the3DMouse && the3DMouse->FilterMessage(e))
        return true;
    if (e->type() == QEvent::UpdateRequest) {
        RedrawViews();
        return true;
    }
    // Activation of a stereo view in 3D mode arrives here as the widget
    // events; the frame's own activation reaches OnActivate directly.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) {
        OnActivate(e->type() == QEvent::WindowActivate, false);
        return true;
    }
    return QWindow::event(e);
}

void CChildView::exposeEvent(QExposeEvent*)
{
    if (isExposed())
        RedrawViews();
}

void CChildView::resizeEvent(QResizeEvent*)
{
    // A smaller window gets no expose, yet its picture must fit again.
    requestUpdate();
}

void CChildView::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    switch (e->button()) {
    case Qt::LeftButton:
        break;
    case Qt::MiddleButton:
        m_openGL.m_pScene->m_mouseMode = MOUSE_TRANSLATE_PLANE;
        break;
    case Qt::RightButton:
        m_openGL.m_pScene->m_mouseMode = MOUSE_ROTATE;
        break;
    default:
        return;
    }
    m_lastMouseX = pos.x();
    m_lastMouseY = pos.y();
    requestActivate();
}

void CChildView::mouseReleaseEvent(QMouseEvent* e)
{
    switch (e->button()) {
    case Qt::LeftButton:
        RedrawViews();
        break;
    case Qt::MiddleButton:
    case Qt::RightButton:
        m_openGL.m_pScene->m_mouseMode = MOUSE_NONE;
        RedrawViews();
        break;
    default:
        break;
    }
}

void CChildView::mouseMoveEvent(QMouseEvent* e)
{
    const bool bFlags = e->buttons() != Qt::NoButton ||
                        (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    const QPoint pos = e->position().toPoint();
    OnMouseMove(bFlags, pos.x(), pos.y());
}

void CChildView::wheelEvent(QWheelEvent* e)
{
    const bool bFlags = e->buttons() != Qt::NoButton ||
                        (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    // 120 per notch; truncated toward zero, as the division of ints is.
    const int w = e->angleDelta().y();
    COpenGLScene& scene = *m_openGL.m_pScene;
    scene.m_mouseMode = MOUSE_TRANSLATE_DEPTH;
    m_bKeyHeld = true;
    OnMouseMove(bFlags, m_lastMouseX, m_lastMouseY + w / 10);
    m_bKeyHeld = false;
    scene.m_mouseMode = MOUSE_NONE;
    RedrawViews();
}

void CChildView::OnMouseMove(bool bFlags, int x, int y)
{
    const COpenGLScene& scene = *m_openGL.m_pScene;
    const float dx = static_cast<float>(x - m_lastMouseX);
    const float dy = static_cast<float>(y - m_lastMouseY);
    const float a = scene.m_sceneAngle.x * DegToRad;
    const float b = scene.m_sceneAngle.y * DegToRad;

    bool bNavigated = false;
    if (bFlags || m_bKeyHeld) {
        bNavigated = true;
        const float sinA = SinF(a);
        const float cosA = CosF(a);
        const float sinB = SinF(b);
        const float cosB = CosF(b);
        switch (scene.m_mouseMode) {
        case MOUSE_TRANSLATE_PLANE:
            MoveCamera(-cosA * dx + sinA * sinB * dy, cosB * dy, -sinA * dx - cosA * sinB * dy, 0, 0, 0);
            break;
        case MOUSE_TRANSLATE_DEPTH:
            MoveCamera(sinA * cosB * dy, -sinB * dy, -cosA * cosB * dy, 0, 0, 0);
            break;
        case MOUSE_ROTATE:
            MoveCamera(0, 0, 0, dx, dy, 0);
            break;
        default:
            break;
        }
    }
    m_lastMouseX = x;
    m_lastMouseY = y;
    if (bNavigated)
        RedrawViews();
}
