#pragma once

#include <functional>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// Another process that takes something with take() (a lock, as a second
// program would) and holds it until the object goes away or the process is
// killed. The child runs take() and then only waits; take() must be safe
// after a fork from the test's process (no allocation when the test has
// threads).
class CHoldingChild {
public:
    explicit CHoldingChild(const std::function<bool()>& take)
    {
        int ready[2];
        int hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const char ok = take() ? '1' : '0';
            if (::write(ready[1], &ok, 1) != 1)
                ::_exit(1);
            char c;
            while (::read(hold[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        m_hHold = hold[1];
        char ok = '0';
        m_bHolds = m_pid > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
    }

    ~CHoldingChild() { Release(); }

    CHoldingChild(const CHoldingChild&) = delete;
    CHoldingChild& operator=(const CHoldingChild&) = delete;

    // True once the child holds what it took.
    bool Holds() const { return m_bHolds; }
    pid_t Pid() const { return m_pid; }

    // Ends the child; what it holds goes with it.
    void Release()
    {
        if (m_hHold >= 0) {
            ::close(m_hHold);
            m_hHold = -1;
        }
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
        m_bHolds = false;
    }

    // Ends the child without a chance to clean up, as a crash would.
    void Kill()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
        Release();
    }

private:
    pid_t m_pid = -1;
    int m_hHold = -1;
    bool m_bHolds = false;
};

// A process that holds a device locked with flock(LOCK_EX), as a second
// program using the port would. The child only opens and locks.
class CLockingChild : public CHoldingChild {
public:
    explicit CLockingChild(const std::string& path) : CHoldingChild([&path] {
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    })
    {
    }

    // True once the child holds the lock.
    bool Locked() const { return Holds(); }
};
