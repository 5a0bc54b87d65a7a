#pragma once

// The joystick service the polling thread reads: joysticks 0 and 1 with
// their capabilities and their full state.
//
// Threads: an implementation is used by one thread only, the joystick's
// polling thread (Close included).

// One reading in the ranges of the Windows multimedia joystick service.
struct joystickReading {
    unsigned int nX = 32768;           // 0 (left) to 65535 (right), centre 32768
    unsigned int nY = 32768;           // 0 (forward) to 65535 (back), centre 32768
    unsigned int nButtons = 0;         // bit 0 = button 1, bit 1 = button 2, ...
    unsigned int nButtonsPressed = 0;  // number of buttons held
    unsigned int nPov = 65535;         // hat in hundredths of a degree: 0 forward,
                                       // 9000 right, 18000 back, 27000 left,
                                       // 65535 centred
};

struct joystickCaps {
    bool bHasPov = false;   // the device has a hat
    bool bPov4Dir = false;  // the hat reports the four directions
};

class IJoystickDevices {
public:
    virtual ~IJoystickDevices() = default;

    // The number of devices attached now; also picks up devices plugged in
    // or pulled out since the last call.
    virtual int NumDevices() = 0;
    // Capabilities and state of joystick nJoystick (0 or 1); false when it
    // cannot be read (not attached, gone, cannot be opened).
    virtual bool Read(int nJoystick, joystickReading& reading, joystickCaps& caps) = 0;
    // Lets go of every device; the next call starts afresh.
    virtual void Close() {}
};
