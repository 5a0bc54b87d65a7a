// The real program on the demo hexapod, driven by the Python client that
// users run: the pose stream and the command connection end to end to the
// virtual controller, and the emergency stop ends both.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "programprocess.h"
#include "support/loopbacksocket.h"
#include "support/polluntil.h"
#include "tempdir.h"
#include "tools/virtualcontroller/virtualcontroller.h"

using namespace std::chrono_literals;

namespace {

struct clientRun {
    int nStatus = -1;
    std::string strOutput;
};

// The client with its arguments, bounded so a stuck run cannot hang the test.
clientRun RunClient(const std::string& arguments)
{
    const std::string command = "timeout 30 python3 " KELMARIND_EXAMPLES_DIR "/kelmarind_client.py " + arguments + " 2>&1";
    clientRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.strOutput.append(buffer, n);
    const int status = ::pclose(pipe);
    run.nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The demo's configuration as its text, with its geometry copied into dir.
std::string DemoConfiguration(const CTempDir& dir)
{
    const std::filesystem::path examples = KELMARIND_EXAMPLES_DIR;
    std::filesystem::copy(examples / "Geometrie", dir.Path() / "Geometrie");
    return ReadTextFile((examples / "Kelmarind.ini").string());
}

// A recording without end: a named pipe at path, fed with parts as fast as
// its reader takes them, until the reader closes it or the object goes. A
// program that reads it to its end never ends.
class CEndlessRecording {
public:
    explicit CEndlessRecording(const std::string& path) : m_path(path)
    {
        m_bMade = ::mkfifo(path.c_str(), 0600) == 0;
        if (m_bMade)
            m_feeder = std::thread([this] { Feed(); });
    }
    ~CEndlessRecording()
    {
        m_bStop = true;
        if (m_feeder.joinable())
            m_feeder.join();
    }
    CEndlessRecording(const CEndlessRecording&) = delete;
    CEndlessRecording& operator=(const CEndlessRecording&) = delete;

    bool Made() const { return m_bMade; }
    long long Written() const { return m_nWritten; }

private:
    void Feed()
    {
        // A closed reader is told as EPIPE, not by a SIGPIPE to the test.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        int fd = -1;
        if (!PollUntil([&] { return m_bStop || (fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
                       60s) || fd < 0)
            return;
        for (long n = 1; !m_bStop && !m_bReaderGone; ++n) {
            const std::string part = "[" + std::to_string(n) + "]\r\nx=0\r\ny=21\r\nz=0\r\nrx=0\r\nry=0\r\nrz=0\r\n"
                                     "starttime=" + std::to_string(n * 20) + "\r\nendtime=0\r\nmovement_type=0\r\n\r\n";
            for (std::size_t done = 0; done < part.size() && !m_bStop;) {
                const ssize_t written = ::write(fd, part.data() + done, part.size() - done);
                if (written > 0) {
                    done += static_cast<std::size_t>(written);
                    m_nWritten += written;
                } else if (written < 0 && errno == EAGAIN) {
                    struct pollfd room {fd, POLLOUT, 0};
                    ::poll(&room, 1, 100);
                } else {
                    m_bReaderGone = true;
                    break;
                }
            }
        }
        ::close(fd);
    }

    std::string m_path;
    bool m_bMade = false;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bReaderGone{false};  // the reader closed the pipe
    std::atomic<long long> m_nWritten{0};
    std::thread m_feeder;
};

}  // namespace

TEST(NetworkProgram, APythonClientMovesTheDemoUntilTheEmergencyStop)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    CVirtualController controller;
    ASSERT_TRUE(controller.Start());
    CTempDir dir;
    std::string config = DemoConfiguration(dir);
    const std::string com = "[COM]\r\nport=1\r\nconnect=0\r\n";
    ASSERT_NE(config.find(com), std::string::npos);
    config.replace(config.find(com), com.size(),
                   "[COM]\r\nport=1\r\nconnect=1\r\ndevice1=" + controller.SlavePath() + "\r\n");
    const std::string udp = std::to_string(FreeLoopbackPort(SOCK_DGRAM));
    const std::string tcp = std::to_string(FreeLoopbackPort(SOCK_STREAM));
    config += "[network]\r\nudp_port=" + udp + "\r\ntcp_port=" + tcp + "\r\n";
    WriteTextFile(dir.File("Kelmarind.ini"), config);

    CProgram program(dir.Path());
    ASSERT_TRUE(program.Started());
    // The program is up once its command connection answers.
    ASSERT_TRUE(PollUntil([&] { return RunClient("session --port " + tcp + " POSE?").nStatus == 0; }, 60s));

    // The stream: a sine on y, ending at the home pose.
    const std::size_t before = controller.BatchCount();
    const clientRun sine = RunClient("sine --port " + udp + " --seconds 1 --rate 200 --axis y --amplitude 0.5");
    ASSERT_EQ(sine.nStatus, 0) << sine.strOutput;
    EXPECT_TRUE(controller.WaitForBatches(before + 5, 20s));

    // The command connection: the machine goes where MOVE says.
    const clientRun move = RunClient("session --port " + tcp + " 'MOVE 0 21.5 0 0 0 0' POSE?");
    ASSERT_EQ(move.nStatus, 0) << move.strOutput;
    const std::size_t at = move.strOutput.find("servos=");
    ASSERT_NE(at, std::string::npos) << move.strOutput;
    std::array<int, 6> values{};
    ASSERT_EQ(std::sscanf(move.strOutput.c_str() + at, "servos=%d,%d,%d,%d,%d,%d", &values[0], &values[1], &values[2],
                          &values[3], &values[4], &values[5]),
              6);
    EXPECT_TRUE(PollUntil([&] { return controller.CurrentValues() == values; }));

    // The emergency stop ends both.
    ASSERT_EQ(RunClient("session --port " + tcp + " STOP").nStatus, 0);
    const clientRun refused = RunClient("session --port " + tcp + " 'MOVE 0 21 0 0 0 0'");
    EXPECT_EQ(refused.nStatus, 1);
    EXPECT_NE(refused.strOutput.find("ERR stopped"), std::string::npos) << refused.strOutput;
    const std::size_t stopped = controller.BatchCount();
    ASSERT_EQ(RunClient("sine --port " + udp + " --seconds 0.5 --rate 200").nStatus, 0);
    const clientRun status = RunClient("session --port " + tcp + " STATUS?");
    EXPECT_NE(status.strOutput.find(" stop=1 "), std::string::npos) << status.strOutput;
    EXPECT_EQ(controller.BatchCount(), stopped);
    EXPECT_EQ(controller.CurrentValues(), values);

    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(30s), 0);
    const std::string written = ReadTextFile(dir.File("Kelmarind.ini"));
    EXPECT_NE(written.find("[network]\r\nudp_port=" + udp + "\r\ntcp_port=" + tcp + "\r\nbind=127.0.0.1\r\n"),
              std::string::npos);
}

TEST(NetworkProgram, ATokenTypedIntoTheFileIsGoneFromItWhileTheProgramRunsAndAfterAKill)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    CTempDir dir;
    const std::string token = "typed-in-clear-0123456789";
    const std::string tcp = std::to_string(FreeLoopbackPort(SOCK_STREAM));
    WriteTextFile(dir.File("Kelmarind.ini"),
                  DemoConfiguration(dir) + "[network]\r\ntcp_port=" + tcp + "\r\ntoken=" + token + "\r\n");

    CProgram program(dir.Path());
    ASSERT_TRUE(program.Started());
    // Up once the command connection takes the token.
    ASSERT_TRUE(PollUntil(
        [&] {
            CLineClient client;
            return client.Connect(std::stoi(tcp)) && client.Ask("AUTH " + token) == "OK AUTH";
        },
        60s));
    const std::string running = ReadTextFile(dir.File("Kelmarind.ini"));
    EXPECT_EQ(running.find(token), std::string::npos) << running;
    EXPECT_NE(running.find("\r\ntoken=sha256:"), std::string::npos) << running;
    EXPECT_NE(running.find("[servo6]"), std::string::npos) << "the whole file, not only the token";

    program.Signal(SIGKILL);
    EXPECT_EQ(program.WaitForExit(30s), 128 + SIGKILL);
    EXPECT_EQ(ReadTextFile(dir.File("Kelmarind.ini")), running);
}

// PLAY reads the whole recording on the user-interface thread before the
// playback starts. A SIGTERM meanwhile ends the program in order at once,
// its configuration saved, instead of after the last part: here there is
// none, the recording never ends.
TEST(NetworkProgram, ASignalEndsTheProgramWhilePlayReadsTheRecording)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    CTempDir dir;
    const std::string tcp = std::to_string(FreeLoopbackPort(SOCK_STREAM));
    WriteTextFile(dir.File("Kelmarind.ini"), DemoConfiguration(dir) + "[network]\r\ntcp_port=" + tcp + "\r\n");
    CEndlessRecording recording(dir.File("recordfile.txt"));
    ASSERT_TRUE(recording.Made());

    CProgram program(dir.Path());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(PollUntil(
        [&] {
            CLineClient client;
            return client.Connect(std::stoi(tcp)) && client.Ask("POSE?").rfind("OK", 0) == 0;
        },
        60s));
    CLineClient client;
    ASSERT_TRUE(client.Connect(std::stoi(tcp)));
    ASSERT_TRUE(client.Send("PLAY\r\n"));
    // Far more than the pipe holds: the program is reading.
    ASSERT_TRUE(PollUntil([&] { return recording.Written() > (4 << 20); }, 60s)) << "the program does not read";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(60s), 0) << "the program went on reading";
    const std::string written = ReadTextFile(dir.File("Kelmarind.ini"));
    EXPECT_NE(written.find("[servo6]"), std::string::npos) << written;
    EXPECT_NE(written.find("[network]\r\ntcp_port=" + tcp + "\r\n"), std::string::npos) << written;
}
