#include "input/spnavdriver.h"

#include <cerrno>

#include <spnav.h>
#include <sys/socket.h>

CSpnavDriver::~CSpnavDriver()
{
    Close();
}

bool CSpnavDriver::Open()
{
    if (m_bOpen)
        return true;
    if (spnav_open() == -1)
        return false;
    m_bOpen = true;
    m_nButtons = 0;
    // A daemon that can be asked says whether it has a device.
    if (spnav_protocol() >= 1 && spnav_dev_name(nullptr, 0) < 0) {
        Close();
        return false;
    }
    spnav_client_name("hexapod");
    return true;
}

void CSpnavDriver::Close()
{
    if (!m_bOpen)
        return;
    spnav_close();
    m_bOpen = false;
    m_nButtons = 0;
}

int CSpnavDriver::Fd() const
{
    return m_bOpen ? spnav_fd() : -1;
}

bool CSpnavDriver::NextEvent(mouse3DEvent& event)
{
    // libspnav must never poll without a socket: it would select on -1.
    if (!m_bOpen || spnav_fd() < 0)
        return false;
    spnav_event sev{};
    while (spnav_poll_event(&sev) != 0) {
        if (sev.type == SPNAV_EVENT_MOTION) {
            event = mouse3DEvent{};
            event.type = mouse3DEvent::Motion;
            event.nCurrentButtons = m_nButtons;
            event.motion[0] = sev.motion.x;
            event.motion[1] = sev.motion.y;
            event.motion[2] = -sev.motion.z;
            event.motion[3] = sev.motion.rx;
            event.motion[4] = sev.motion.ry;
            event.motion[5] = -sev.motion.rz;
            return true;
        }
        if (sev.type == SPNAV_EVENT_BUTTON) {
            const int button = sev.button.bnum + 1;
            if (button < 1 || button > 63)
                continue;
            const unsigned long long bit = 1ull << button;
            if (sev.button.press)
                m_nButtons |= bit;
            else
                m_nButtons &= ~bit;
            event = mouse3DEvent{};
            event.type = mouse3DEvent::Button;
            event.nCurrentButtons = m_nButtons;
            return true;
        }
    }
    return false;
}

bool CSpnavDriver::ConnectionLost() const
{
    const int fd = Fd();
    if (fd < 0)
        return true;
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0)
        return true;
    return n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}
