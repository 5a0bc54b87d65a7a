// kelmarind-virtual-controller: a servo controller without hardware.
//
// Opens a pseudo-terminal, prints its path, shows every servo batch the
// program sends, every fault on the line and, once a second, what the line
// carried; turns keys typed here into the remote keypad's messages.

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "config/failurecause.h"
#include "tools/toolcommandline.h"
#include "tools/virtualcontroller/keyreader.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kUsage =
    "Usage: kelmarind-virtual-controller [--link PATH] [--line-speed] [--help] [--version]\n"
    "\n"
    "A virtual servo controller for Kelmarind. It opens a pseudo-terminal and\n"
    "prints its path on the first line. Put that path into Kelmarind.ini:\n"
    "    [COM]\n"
    "    device1=/dev/pts/N\n"
    "    port=1\n"
    "    connect=1\n"
    "and start Kelmarind. Every servo batch it receives is shown when its values\n"
    "change (\"batch 17: 105 098 102 100 097 101\"), a single servo's command (the\n"
    "servo tester's) with its value (\"servo 2: 123 (single command)\", servos\n"
    "numbered from 0 as on the wire); every malformed, interleaved\n"
    "or incomplete batch and every stray byte is reported with its byte offset.\n"
    "Each second in which bytes arrived ends with a line such as\n"
    "    \"line: 22 batches/s, 924 bytes/s, lag up to 44 ms\"\n"
    "(the lag only with --line-speed: how long the newest bytes the program had\n"
    "written still waited for the line, i.e. how far the machine was behind).\n"
    "\n"
    "Options:\n"
    "  --link PATH    also make PATH a symbolic link to the pseudo-terminal (an\n"
    "                 old link there is replaced); removed again at exit. Put\n"
    "                 PATH into device1 to keep the same setting between runs.\n"
    "  --line-speed   take bytes only as fast as a real 9600-baud line (960 bytes\n"
    "                 per second), so the program waits as on real hardware.\n"
    "  --help         show this text.\n"
    "  --version      print the version.\n"
    "\n"
    "Keys (remote keypad; a key is released 0.3 s after it was last typed):\n"
    "  a .. m         keypad keys A .. M (A left, B right, C up, D down, E forward,\n"
    "                 F back, G/H turn about Y, I/J tilt about X, K/L tilt about Z,\n"
    "                 M centre)\n"
    "  Left, Right    keys A, B        Up, Down     keys C, D\n"
    "  Page Up/Down   keys E, F        Home         key M\n"
    "  Space          release the held key now\n"
    "  q, Ctrl-D      quit (Ctrl-C, SIGTERM and SIGHUP too)\n";

const std::chrono::milliseconds kReleaseAfter(300);

int theSignalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(theSignalPipe[1], &byte, 1);
}

bool RemoveOurLink(const std::string& link, const std::string& target)
{
    char buffer[512];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n < 0)
        return false;
    buffer[n] = 0;
    return target == buffer && ::unlink(link.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* const kTool = "kelmarind-virtual-controller";
    std::string linkPath;
    bool bLineSpeed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (const std::optional<int> status = AnswerHelpOrVersion(arg, kTool, kUsage))
            return *status;
        if (arg == "--line-speed") {
            bLineSpeed = true;
        } else if (arg == "--link") {
            if (i + 1 == argc)
                return RejectArguments(kTool, "--link needs a PATH", kUsage);
            linkPath = argv[++i];
        } else {
            return RejectArguments(kTool, UnknownArgument(arg), kUsage);
        }
    }

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);
    if (::pipe(theSignalPipe) != 0) {
        std::perror("kelmarind-virtual-controller: pipe");
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &action, nullptr);

    CVirtualController controller;
    controller.SetKeepHistory(false);
    std::array<int, 6> shown{-1, -1, -1, -1, -1, -1};
    controller.SetBatchHandler([&shown](const servoBatch& batch) {
        if (batch.values == shown)
            return;
        shown = batch.values;
        const auto& v = batch.values;
        std::printf("batch %lu: %03d %03d %03d %03d %03d %03d\n", batch.number, v[0], v[1], v[2], v[3], v[4], v[5]);
    });
    controller.SetCommandHandler([](const servoCommand& command) {
        std::printf("servo %d: %03d (single command)\n", command.nServo, command.nValue);
    });
    controller.SetErrorHandler([](const decodeError& error) {
        std::printf("error at byte %llu: %s\n", static_cast<unsigned long long>(error.offset), error.text.c_str());
    });

    if (!controller.Start(bLineSpeed ? CVirtualController::kLineSpeed : 0)) {
        const int error = errno;
        std::fprintf(stderr, "kelmarind-virtual-controller: cannot open a pseudo-terminal: %s\n%s\n",
                     std::strerror(error), FileFailureCause(error, "/dev/ptmx").c_str());
        return 1;
    }
    const std::string slavePath = controller.SlavePath();
    std::printf("%s\n", slavePath.c_str());

    if (!linkPath.empty()) {
        struct stat st {};
        if (::lstat(linkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                std::fprintf(stderr, "kelmarind-virtual-controller: %s exists and is not a symbolic link\n", linkPath.c_str());
                return 1;
            }
            ::unlink(linkPath.c_str());  // left behind by an earlier run
        }
        if (::symlink(slavePath.c_str(), linkPath.c_str()) != 0) {
            const int error = errno;
            std::fprintf(stderr, "kelmarind-virtual-controller: cannot link %s: %s\n%s\n", linkPath.c_str(),
                         std::strerror(error), FileFailureCause(error, linkPath).c_str());
            return 1;
        }
        std::printf("linked %s -> %s\n", linkPath.c_str(), slavePath.c_str());
    }
    std::printf("%s; keys a..m and the cursor keys press keypad keys; q quits\n",
                bLineSpeed ? "reading at 960 bytes/s" : "reading at full speed");

    // Keys arrive one by one, without echo; Ctrl-C still raises SIGINT.
    const bool bTerminal = ::isatty(STDIN_FILENO) != 0;
    termios savedTerminal{};
    if (bTerminal && ::tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
        termios keys = savedTerminal;
        keys.c_lflag &= ~(ICANON | ECHO);
        keys.c_cc[VMIN] = 1;
        keys.c_cc[VTIME] = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &keys);
    }

    CKeyReader reader;
    bool bStdinOpen = true;
    bool bQuit = false;
    char held = 0;
    Clock::time_point releaseAt{};
    Clock::time_point nextReport = Clock::now() + std::chrono::seconds(1);

    auto report = [&] {
        const lineReport line = controller.TakeLineReport();
        if (line.nBytes == 0)
            return;
        if (bLineSpeed)
            std::printf("line: %zu batches/s, %zu bytes/s, lag up to %u ms\n", line.nBatches, line.nBytes, line.nMaxLagMs);
        else
            std::printf("line: %zu batches/s, %zu bytes/s\n", line.nBatches, line.nBytes);
    };

    auto release = [&] {
        if (held == 0)
            return;
        controller.SendKey(held, false);
        std::printf("key %c released\n", held);
        held = 0;
    };

    while (!bQuit) {
        const Clock::time_point wakeAt = held != 0 ? std::min(releaseAt, nextReport) : nextReport;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - Clock::now()).count();
        const int timeout = left > 0 ? static_cast<int>(left) : 0;
        pollfd fds[2] = {{theSignalPipe[0], POLLIN, 0}, {bStdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            break;

        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            char bytes[64];
            const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (n <= 0 && !(n < 0 && errno == EINTR)) {
                // Without a keyboard (stdin at its end) the controller keeps
                // serving the line until a signal ends it.
                bStdinOpen = false;
                if (bTerminal)
                    bQuit = true;
            }
            for (ssize_t i = 0; i < n && !bQuit; ++i) {
                const int key = reader.Feed(bytes[i]);
                if (key == CKeyReader::kQuit) {
                    bQuit = true;
                } else if (key == CKeyReader::kRelease) {
                    release();
                } else if (key != CKeyReader::kNone) {
                    if (held != 0 && held != key)
                        release();
                    if (controller.SendKey(static_cast<char>(key), true))
                        std::printf("key %c pressed\n", key);
                    else
                        std::printf("key %c not taken: the program does not read the line\n", key);
                    held = static_cast<char>(key);
                    releaseAt = Clock::now() + kReleaseAfter;
                }
            }
            reader.EndOfRead();
        }
        if (held != 0 && Clock::now() >= releaseAt)
            release();
        if (Clock::now() >= nextReport) {
            report();
            nextReport += std::chrono::seconds(1);
            if (nextReport < Clock::now())
                nextReport = Clock::now() + std::chrono::seconds(1);
        }
    }

    release();
    controller.Stop();
    if (bTerminal)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    if (!linkPath.empty())
        RemoveOurLink(linkPath, slavePath);
    return 0;
}
