#pragma once

// What the joystick and the 3D mouse ask of the main view: run a command and
// let the view handle the key release. The main view implements it.
//
// Threads: ExecuteAndRelease and IsRecording may be called from any thread.
// ExecuteAndRelease returns only once the user-interface thread has handled
// the key release, so a caller must not hold anything that thread may wait
// for (the motion core's lock in particular).
class IInputTarget {
public:
    virtual ~IInputTarget() = default;

    // ExecuteCommand(nCommand, fFactor), then the key release
    // (no key held, no pressed movement button, no mouse mode, redraw).
    virtual void ExecuteAndRelease(int nCommand, float fFactor) = 0;
    // m_bRecording: recording is switched on.
    virtual bool IsRecording() const = 0;
};
