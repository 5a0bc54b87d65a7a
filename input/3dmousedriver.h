#pragma once

// The 3D-mouse service: a connection to the driver that delivers the
// device's events in the 3DxWare application library's terms.
//
// Threads: the user-interface thread only.

// One event as the 3DxWare library ("siapp") describes it.
struct mouse3DEvent {
    enum { Button = 1, Motion = 2 };
    int type = 0;
    // Buttons held now; button n is the bit of value 2 to the power n.
    unsigned long long nCurrentButtons = 0;
    // TX, TY, TZ, RX, RY, RZ in the siapp convention: right-handed, x to the
    // right, y up, z toward the user; rotations right-handed about them.
    int motion[6] = {0, 0, 0, 0, 0, 0};
};

class I3DMouseDriver {
public:
    virtual ~I3DMouseDriver() = default;

    // Connects to the driver; false when no driver or no device answers.
    virtual bool Open() = 0;
    // Ends the connection; harmless when there is none.
    virtual void Close() = 0;
    // The descriptor to watch for events; -1 without a connection.
    virtual int Fd() const = 0;
    // The next pending button or motion event, without waiting; false when
    // none is pending (other kinds of events are skipped).
    virtual bool NextEvent(mouse3DEvent& event) = 0;
    // The driver has closed the connection (it ended or crashed).
    virtual bool ConnectionLost() const = 0;
};
