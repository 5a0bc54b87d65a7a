#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tempdir.h"

extern char** environ;

using namespace std::chrono_literals;

namespace {

// The real program in a working folder of its own, on the test's display.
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

    bool Started() const { return m_pid > 0; }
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
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    bool m_bExited = false;
};

// A configuration the program rewrites in its own form at exit.
const std::string kConfiguration = "[COM]\nport=0\nconnect=0\n\n\n[3D]\ninit=0\n";

}  // namespace

TEST(Signals, EndTheProgramInOrderSoTheConfigurationIsSaved)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        CTempDir dir;
        WriteTextFile(dir.File("Kelmarind.ini"), kConfiguration);
        CProgram program(dir.Path());
        ASSERT_TRUE(program.Started());
        // The handlers are installed first thing in main(); give the process
        // time to get there (a signal before that ends it the default way).
        std::this_thread::sleep_for(1500ms);
        program.Signal(sig);
        EXPECT_EQ(program.WaitForExit(30s), 0) << "signal " << sig;

        const std::string written = ReadTextFile(dir.File("Kelmarind.ini"));
        EXPECT_NE(written, kConfiguration) << "signal " << sig;
        EXPECT_NE(written.find("[COM]"), std::string::npos) << "signal " << sig;
        EXPECT_NE(written.find("port=0"), std::string::npos) << "signal " << sig;
    }
}
