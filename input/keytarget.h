#pragma once

// What the key handler asks of the view whose keys it handles. The main view
// implements it; its second views hand their keys to the same handler.
//
// Threads: called on the user-interface thread only.
class IKeyTarget {
public:
    // The scene's mouse modes (m_mouseMode) that F2 to F4 choose.
    enum MouseMode {
        MouseNone = 35000,
        MouseTranslatePlane = 35001,
        MouseTranslateDepth = 35002,
        MouseRotate = 35003,
    };

    virtual ~IKeyTarget() = default;

    // m_bKeyHeld: while true, pointer movement navigates without a button.
    virtual void SetKeyHeld(bool bHeld) = 0;
    // Tab: opens or closes the serial connection as command 32770 does,
    // without its redraw.
    virtual void ToggleSerial() = 0;
    // Esc leaves 3D mode (false), F9 enters it (true).
    virtual void Set3DMode(bool bOn) = 0;
    // F2 to F4: m_mouseMode, one of MouseMode.
    virtual void SetMouseMode(int nMode) = 0;
    // F8: full-screen mode on or off.
    virtual void ToggleFullScreen() = 0;
    // Runs nCommand through the motion core with factor 1.0 (ExecuteCommand):
    // bound keys and F5 to F7.
    virtual void RunKeyCommand(int nCommand) = 0;
    // Pause, and Space while no move is bound to it: the emergency stop.
    virtual void EmergencyStop() {}
    // The view's key-release processing: m_bKeyHeld false, the frame's
    // m_nActiveMove 0, m_mouseMode MOUSE_NONE, then RedrawViews.
    virtual void KeyRelease() = 0;
};
