#include "net/socketbacklog.h"

// The kernel's own tcp_info: the C library's lacks the peer's window.
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>

socketBacklog SocketBacklog(int fd)
{
    socketBacklog backlog;
    int nQueued = 0;
    if (ioctl(fd, SIOCOUTQ, &nQueued) == 0 && nQueued > 0)
        backlog.nQueued = static_cast<std::size_t>(nQueued);
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0
        && length >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd) {
        backlog.nPeerWindow = info.tcpi_snd_wnd;
        backlog.bPeerWindowKnown = true;
    }
    return backlog;
}
