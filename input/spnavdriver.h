#pragma once

#include "input/3dmousedriver.h"

// The 3D mouse through libspnav and the spacenavd daemon (its Unix socket;
// the variable SPNAV_SOCKET names another socket). spacenavd reports x to
// the right, y up and z away from the user, with button numbers from 0;
// the events are turned into the 3DxWare library's terms:
//   TX = x, TY = y, TZ = -z, RX = rx, RY = ry, RZ = -rz,
//   spacenavd button b = 3DxWare button b + 1 (bit 2^(b+1)),
// so spacenavd's button 8 (the "*" key of the classic SpaceMouse, the ninth
// key) is button 9.
//
// A daemon that speaks protocol 1 or later is asked for its device; when it
// has none, Open fails. An older daemon cannot be asked and counts as a
// device.
//
// libspnav keeps one connection per process, so only one driver may be
// open at a time. Threads: the user-interface thread only.
class CSpnavDriver : public I3DMouseDriver {
public:
    CSpnavDriver() = default;
    ~CSpnavDriver() override;

    CSpnavDriver(const CSpnavDriver&) = delete;
    CSpnavDriver& operator=(const CSpnavDriver&) = delete;

    bool Open() override;
    void Close() override;
    int Fd() const override;
    bool NextEvent(mouse3DEvent& event) override;
    bool ConnectionLost() const override;

private:
    bool m_bOpen = false;
    unsigned long long m_nButtons = 0;
};
