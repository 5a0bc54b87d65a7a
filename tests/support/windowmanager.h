#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// A window manager (openbox) on the test's X display, for tests of what only
// a window manager does: maximising, full screen, frames. Xvfb alone leaves a
// window's geometry as it is. Start it before the first window exists.
class CWindowManager {
public:
    CWindowManager() = default;
    ~CWindowManager() { Stop(); }

    CWindowManager(const CWindowManager&) = delete;
    CWindowManager& operator=(const CWindowManager&) = delete;

    // True once openbox manages the display (it has announced itself on the
    // root window); false when it cannot be started.
    bool Start(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        m_pid = fork();
        if (m_pid == 0) {
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (m_pid < 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Announced())
                return true;
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    static bool Announced()
    {
        FILE* pipe = popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
        if (!pipe)
            return false;
        char line[256] = {};
        const bool bRead = fgets(line, sizeof line, pipe) != nullptr;
        pclose(pipe);
        return bRead && std::string(line).find("window id") != std::string::npos;
    }

    pid_t m_pid = -1;
};
