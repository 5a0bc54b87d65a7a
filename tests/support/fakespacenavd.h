#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A stand-in for the spacenavd daemon: a Unix socket in a fresh folder,
// named to libspnav by the variable SPNAV_SOCKET while the object lives.
// It speaks protocol 0, the one an older daemon speaks: it never answers
// libspnav's request for a newer protocol (libspnav waits 300 ms for it when
// it connects), ignores what the client writes, and sends each event as
// eight 32-bit ints (motion: 0, x, y, z, rx, ry, rz, period; button press:
// 1, number; release: 2, number). Events are sent only after the client
// has finished connecting, or libspnav would take them for the answer.
class CFakeSpacenavd {
public:
    CFakeSpacenavd()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelmarind-spnav-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        m_folder = pattern;
        m_path = m_folder + "/spnav.sock";
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        m_path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 4) != 0) {
            ::close(m_listener);
            m_listener = -1;
        }
        UseFor(m_path);
    }
    ~CFakeSpacenavd()
    {
        Stop();
        ::unsetenv("SPNAV_SOCKET");
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    CFakeSpacenavd(const CFakeSpacenavd&) = delete;
    CFakeSpacenavd& operator=(const CFakeSpacenavd&) = delete;

    // Points libspnav at path (a socket nobody listens on stands for "no
    // daemon").
    static void UseFor(const std::string& path) { ::setenv("SPNAV_SOCKET", path.c_str(), 1); }

    bool IsListening() const { return m_listener >= 0; }

    // Takes the client that has connected (it is queued already when
    // libspnav's open returned). False when none came.
    bool AcceptClient()
    {
        if (m_listener < 0)
            return false;
        m_client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        return m_client >= 0;
    }

    bool SendMotion(int x, int y, int z, int rx, int ry, int rz, int period = 16)
    {
        return Send({0, x, y, z, rx, ry, rz, period});
    }
    bool SendButton(int number, bool bPressed) { return Send({bPressed ? 1 : 2, number, 0, 0, 0, 0, 0, 0}); }

    // The daemon ends: the client's connection closes.
    void Stop()
    {
        if (m_client >= 0)
            ::close(m_client);
        if (m_listener >= 0)
            ::close(m_listener);
        m_client = m_listener = -1;
    }

private:
    bool Send(const std::int32_t (&data)[8])
    {
        return m_client >= 0 && ::send(m_client, data, sizeof data, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof data);
    }

    std::string m_folder;
    std::string m_path;
    int m_listener = -1;
    int m_client = -1;
};
