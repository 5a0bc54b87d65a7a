#pragma once

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A program started with pipes on its standard input, output and error.
// Reads are bounded in time so a test never hangs on a child.
class CChildProcess {
public:
    CChildProcess(const std::vector<std::string>& argv, const std::string& workingDir = std::string())
    {
        int in[2], out[2], err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        if (!workingDir.empty())
            posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        close(err[1]);
        m_in = in[1];
        m_out = out[0];
        m_err = err[0];
    }
    ~CChildProcess()
    {
        CloseInput();
        if (m_pid > 0 && !m_bExited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_out);
        close(m_err);
    }

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    void Write(const std::string& text) { (void)!::write(m_in, text.data(), text.size()); }
    void CloseInput()
    {
        if (m_in >= 0)
            close(m_in);
        m_in = -1;
    }

    // Reads standard output until it holds `until` or the time is up.
    std::string ReadOutputUntil(const std::string& until, int timeoutMs) { return ReadUntil(m_out, m_output, until, timeoutMs); }
    std::string ReadErrorUntil(const std::string& until, int timeoutMs) { return ReadUntil(m_err, m_error, until, timeoutMs); }

    // Waits for the exit (bounded) and returns the exit status, or -1.
    int Wait(int timeoutMs)
    {
        for (int waited = 0; waited <= timeoutMs; waited += 10) {
            ReadAvailable(m_out, m_output);
            ReadAvailable(m_err, m_error);
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_bExited = true;
                ReadAvailable(m_out, m_output);
                ReadAvailable(m_err, m_error);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        return -1;
    }

    const std::string& Output() const { return m_output; }
    const std::string& Error() const { return m_error; }

private:
    static void ReadAvailable(int fd, std::string& into)
    {
        pollfd p{fd, POLLIN, 0};
        char buf[4096];
        while (poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP))) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            into.append(buf, static_cast<size_t>(n));
        }
    }
    static std::string ReadUntil(int fd, std::string& into, const std::string& until, int timeoutMs)
    {
        for (int waited = 0; into.find(until) == std::string::npos && waited <= timeoutMs; waited += 10) {
            pollfd p{fd, POLLIN, 10};
            if (poll(&p, 1, 10) > 0) {
                char buf[4096];
                ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0)
                    into.append(buf, static_cast<size_t>(n));
                else if (n == 0)
                    break;
            }
        }
        return into;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_bExited = false;
    std::string m_output;
    std::string m_error;
};
