#pragma once

#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// Another process that holds a device locked with flock(LOCK_EX), as a
// second program using the port would, until the object goes away. The
// child only opens, locks and waits, so forking from a test with threads is
// safe.
class CLockingChild {
public:
    explicit CLockingChild(const std::string& path)
    {
        int ready[2];
        int hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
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
        m_bLocked = m_pid > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
    }

    ~CLockingChild() { Release(); }

    CLockingChild(const CLockingChild&) = delete;
    CLockingChild& operator=(const CLockingChild&) = delete;

    // True once the child holds the lock.
    bool Locked() const { return m_bLocked; }
    pid_t Pid() const { return m_pid; }

    // Ends the child; its lock goes with it.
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
        m_bLocked = false;
    }

private:
    pid_t m_pid = -1;
    int m_hHold = -1;
    bool m_bLocked = false;
};
