#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The real program in a working folder of its own, on the test's display.
// Killed when the object goes and it still runs, so no test leaves it behind.
class CProgram {
public:
    explicit CProgram(const std::filesystem::path& folder)
    {
        const std::filesystem::path old = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        char* const argv[] = {const_cast<char*>(KELMARIND_BINARY), nullptr};
        if (::posix_spawn(&m_pid, KELMARIND_BINARY, nullptr, nullptr, argv, environ) != 0)
            m_pid = -1;
        std::filesystem::current_path(old);
    }
    ~CProgram()
    {
        if (m_pid > 0 && !m_bExited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    void Signal(int sig) { ::kill(m_pid, sig); }

    // The exit status, or -1 when it has not ended in time (then killed).
    int WaitForExit(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_bExited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    bool m_bExited = false;
};
