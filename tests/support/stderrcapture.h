#pragma once

#include <cstdio>
#include <string>

#include <unistd.h>

// Standard error of this process goes to a file of its own while one of
// these exists, for a test that reads what a part wrote there. Whatever is
// written through stdio or straight to the descriptor counts.
class CStderrCapture {
public:
    CStderrCapture() : m_file(std::tmpfile())
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        if (m_file)
            ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~CStderrCapture()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        if (m_file)
            std::fclose(m_file);
    }
    CStderrCapture(const CStderrCapture&) = delete;
    CStderrCapture& operator=(const CStderrCapture&) = delete;

    // All written so far.
    std::string Text() const
    {
        std::fflush(stderr);
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while (m_file && (n = ::pread(::fileno(m_file), buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

private:
    std::FILE* m_file;
    int m_saved = -1;
};
