#pragma once

#include <chrono>
#include <string>

#include "support/polluntil.h"

// Sockets on the loopback address for the tests of the network: nothing
// here ever talks to another address.

// A port on 127.0.0.1 that nothing listens on just now (SOCK_STREAM or
// SOCK_DGRAM), as the kernel hands out for port 0.
int FreeLoopbackPort(int type);

// One datagram to 127.0.0.1:port; false when it could not be sent.
bool SendLoopbackDatagram(int port, const std::string& bytes);

// A client of a line protocol on 127.0.0.1.
class CLineClient {
public:
    CLineClient() = default;
    ~CLineClient();
    CLineClient(const CLineClient&) = delete;
    CLineClient& operator=(const CLineClient&) = delete;

    // nReceiveBuffer: the socket's receive buffer (SO_RCVBUF); 0: the
    // kernel's default.
    bool Connect(int port, int nReceiveBuffer = 0);
    void Close();
    // Closes with a reset (SO_LINGER 0), as a client does that will not
    // wait for the server's close.
    void Reset();
    // All bytes, as they are (add the line end yourself).
    bool Send(const std::string& bytes);
    // The next line without its line end; false when none came in time or
    // the connection ended.
    bool ReadLine(std::string& line, std::chrono::milliseconds timeout = kHangTimeout);
    // Sends one line and reads the reply; empty on failure.
    std::string Ask(const std::string& line);
    // Whether the server closed the connection (the rest read and dropped).
    bool WaitForClose(std::chrono::milliseconds timeout = kHangTimeout);
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
    std::string m_buffer;
};
