#pragma once

#include <cstddef>
#include <cstdint>

// What the kernels hold of the bytes sent on a connected TCP socket, as far
// as the sending end can see it.
struct socketBacklog {
    std::size_t nQueued = 0;        // in our send queue: not sent or not yet acknowledged
    std::uint32_t nPeerWindow = 0;  // the receive window the peer offers now
    bool bPeerWindowKnown = false;  // the kernel tells the window (Linux 6.2 on)
};

socketBacklog SocketBacklog(int fd);
