#pragma once

#include <mutex>

#include <QPointer>
#include <QWindow>

#include "input/inputtarget.h"
#include "input/keyhandler.h"
#include "input/keytarget.h"
#include "scene/openglfunctions.h"

class CRecorder;
class QWidget;

// The main view: the OpenGL window in the main frame's client area. It owns
// the render context with the scene, moves the camera with the mouse, and is
// the view that every input device names when it runs a command.
//
// Mouse navigation, one pixel being one unit or one degree: the middle button
// slides the camera in the view plane, the right button turns it, the wheel
// moves it in depth (120 per notch = 12 units); the left button moves in the
// mode chosen with the tool bar or the viewpoint dialog. Movement navigates
// only while a button, Shift or Ctrl is held, or a key is held down.
//
// The frame puts Widget() into its client area and calls Create() from its
// own creation. The view is a window of its own, drawn directly by the render
// context; Widget() embeds it. The view must be destroyed before that widget
// (as a member of the frame it is): the widget would otherwise delete it.
//
// Keys: the thirteen bound movement keys and the fixed keys (Tab, Esc, F2 to
// F9) go through the key handler (input/keyhandler.h); Tab stays with the
// view, it never moves the focus. The bindings are loaded when the view is
// created. Keys that reach Widget() instead (the window system may keep its
// focus on the frame's own window) are the view's just the same.
//
// Joystick and 3D mouse: created with the view when their "init" keys are
// not 0, deleted by OnDestroy, which the frame calls while it and the view
// are still whole. The joystick polls while the view (or a second view of
// 3D mode, passing its activation and focus here) is active and not
// minimised. The 3D mouse's events come as messages that the view's
// pre-dispatch (event()) hands to the 3D mouse before anything else.
//
// Threads: everything runs on the user-interface thread except
// ExecuteAndRelease, which any thread may call, and IsRecording.
class CChildView : public QWindow, public IKeyTarget, public IInputTarget {
public:
    // Creates the render context and the scene (not yet loaded) and
    // registers the view as "m_pWnd" (class "CChildView").
    CChildView();
    ~CChildView() override;

    // The recorder whose state IsRecording reports; null when there is none.
    // It must outlive the view or be taken away first: once this has
    // returned, no thread still asks the recorder it replaced.
    void SetRecorder(const CRecorder* pRecorder);
    // Recording is switched on (the recorder keeps the state and its start).
    bool IsRecording() const override;

    // The widget that shows the view inside parent; made once. It takes the
    // keyboard focus for the view.
    QWidget* Widget(QWidget* parent);

    // The view's creation: its native window, then the GL context with the
    // whole scene, which is loaded now, then the key bindings; the key-release
    // processing is posted so the start ends with no mode and a fresh
    // picture. False when the window cannot be created.
    bool Create();
    // The destroy handler: deletes the joystick (which stops polling and
    // stores its speeds) and the 3D mouse. Safe to call more than once.
    void OnDestroy();

    // Activation of the main frame or of a second view: the joystick polls
    // while active and not minimised, and is suspended otherwise.
    void OnActivate(bool bActive, bool bMinimized);
    // Focus received by the view or a second view: polling starts when it
    // is not running.
    void OnSetFocus();

    // Runs the command on the calling thread, then the key-release processing
    // on the user-interface thread before returning. A worker waits here for
    // the user-interface thread, so whoever stops a worker keeps handling
    // events until it has ended.
    void ExecuteAndRelease(int nCommand, float fFactor);
    // The key release: no key held, no pressed movement button, no mouse
    // mode; redraw.
    void OnKeyRelease();

    // Adds to the scene position and the angles A, B, C (each kept within
    // 0 to 360). No redraw.
    void MoveCamera(float dx, float dy, float dz, float dA, float dB, float dC);
    // Sets the scene position and the angles (kept within 0 to 360). No redraw.
    void SetCameraPose(float x, float y, float z, float a, float b, float c);

    // IKeyTarget: what the keys do to the view and its frame.
    void SetKeyHeld(bool bHeld) override;
    void ToggleSerial() override;
    void Set3DMode(bool bOn) override;
    void SetMouseMode(int nMode) override;
    void ToggleFullScreen() override;
    void RunKeyCommand(int nCommand) override;
    void EmergencyStop() override;
    void KeyRelease() override;

    COpenGLFunctions m_openGL;
    bool m_bKeyHeld = false;
    int m_lastMouseX = 0;
    int m_lastMouseY = 0;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void exposeEvent(QExposeEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    // The movement algorithm; bFlags: a button, Shift or Ctrl is held.
    void OnMouseMove(bool bFlags, int x, int y);
    void RedrawViews();

    QPointer<QWidget> m_pContainer;
    int m_nWindowIndex = 0;  // in the named-window registry
    CKeyHandler m_keyHandler{*this};
    // The joystick's thread asks IsRecording while the shutdown takes the
    // recorder away; the lock makes the asking and the taking away exclusive.
    mutable std::mutex m_recorderMutex;
    const CRecorder* m_pRecorder = nullptr;
};
