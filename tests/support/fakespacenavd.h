#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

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
//
// AnswerWithoutDevice makes it a newer daemon (protocol 1) that has no
// device: it answers the protocol request and says so when asked for the
// device's name.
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

    // From now on the next client is answered on a thread of the daemon's
    // own, as a protocol-1 daemon without a device.
    void AnswerWithoutDevice()
    {
        m_responder = std::thread([this] {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            constexpr std::int32_t kTag = 0x7faa0000;
            constexpr std::int32_t kChangeProtocol = 0x5500;
            constexpr std::int32_t kDeviceName = 0x2000;
            std::int32_t request = 0;
            if (ReadAll(client, &request, sizeof request) && request == (kTag | kChangeProtocol | 1)) {
                ::send(client, &request, sizeof request, MSG_NOSIGNAL);
                std::int32_t query[8] = {};
                if (ReadAll(client, query, sizeof query) && query[0] == (kTag | kDeviceName)) {
                    std::int32_t answer[8] = {kTag | kDeviceName, 0, 0, 0, 0, 0, 0, -1};
                    ::send(client, answer, sizeof answer, MSG_NOSIGNAL);
                }
            }
            m_client = client;
        });
    }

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
        if (m_responder.joinable()) {
            ::shutdown(m_listener, SHUT_RDWR);
            m_responder.join();
        }
        if (m_client >= 0)
            ::close(m_client);
        if (m_listener >= 0)
            ::close(m_listener);
        m_client = m_listener = -1;
    }

private:
    static bool ReadAll(int fd, void* buffer, std::size_t size)
    {
        auto* bytes = static_cast<char*>(buffer);
        while (size > 0) {
            const ssize_t n = ::read(fd, bytes, size);
            if (n <= 0)
                return false;
            bytes += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    bool Send(const std::int32_t (&data)[8])
    {
        return m_client >= 0 && ::send(m_client, data, sizeof data, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof data);
    }

    std::string m_folder;
    std::string m_path;
    int m_listener = -1;
    int m_client = -1;
    std::thread m_responder;
};
