#pragma once

#include <string>

#include <sys/inotify.h>
#include <unistd.h>

// Counts the opens of files (device nodes included) from the moment they are
// watched, whoever opens them, through inotify's IN_OPEN.
class COpenWatch {
public:
    COpenWatch() : m_hNotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~COpenWatch()
    {
        if (m_hNotify >= 0)
            ::close(m_hNotify);
    }

    COpenWatch(const COpenWatch&) = delete;
    COpenWatch& operator=(const COpenWatch&) = delete;

    bool Watch(const std::string& path)
    {
        return m_hNotify >= 0 && ::inotify_add_watch(m_hNotify, path.c_str(), IN_OPEN) >= 0;
    }

    // Opens seen since the last call.
    int TakeOpens()
    {
        alignas(inotify_event) char buffer[4096];
        int count = 0;
        for (;;) {
            const ssize_t n = ::read(m_hNotify, buffer, sizeof buffer);
            if (n <= 0)
                return count;
            for (ssize_t i = 0; i < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + i);
                if (event->mask & IN_OPEN)
                    ++count;
                i += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_hNotify;
};
