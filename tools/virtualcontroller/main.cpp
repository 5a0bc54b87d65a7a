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
#include "tools/virtualcontroller/protocoloptions.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kUsage =
    "Usage: kelmarind-virtual-controller [--link PATH] [--line-speed] [--baud N]\n"
    "           [--protocol NAME] [--template TEXT] [--template-bits N]\n"
    "           [--channels LIST] [--device N] [--help] [--version]\n"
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
    "  --line-speed   take bytes only as fast as a real line at the baud rate\n"
    "                 (baud / 10 bytes per second, 960 at 9600 baud), so the\n"
    "                 program waits as on real hardware.\n"
    "  --baud N       the line's baud rate for --line-speed: 1200, 2400, 4800,\n"
    "                 9600 (the default), 19200, 38400, 57600, 115200 or 230400.\n"
    "  --protocol NAME  the protocol the program speaks (section \"COM\", key\n"
    "                 \"protocol\"):\n"
    "                 standard  \"(m\" servo value \")\", as above (the default);\n"
    "                 maestro   Pololu Maestro: Set Target (0x84) and Set Multiple\n"
    "                           Targets (0x9F), compact or Pololu protocol (0xAA);\n"
    "                           targets shown in µs (\"batch 3: 1500.00 1620.25 ...\");\n"
    "                 ssc32     Lynxmotion SSC-32: \"#0P1500#1P1620...T45\" and a\n"
    "                           carriage return; pulse widths in µs and the T\n"
    "                           (\"batch 3: 1500 1620 1480 1500 1390 1500 T45\");\n"
    "                 template  a firmware of your own, described by --template\n"
    "                           as in the key \"template\"; each servo's first\n"
    "                           placeholder shown (\"batch 3: 1500 1620 ...\").\n"
    "                 Pulse widths outside 500..2500 µs and channels that drive\n"
    "                 none of the servos are reported as faults.\n"
    "  --template TEXT  the template of --protocol template, with the escapes and\n"
    "                 placeholders of the key \"template\" ({p1} pulse width,\n"
    "                 {v1} command value, {d1} hundredths of a degree, {s1} {S1}\n"
    "                 {x1} scaled: decimal, big-endian binary, hexadecimal).\n"
    "  --template-bits N  the scaled placeholders' bits (\"template_bits\"): 8,\n"
    "                 10, 12, 16 (the default) or 24.\n"
    "  --channels LIST  the channels of servos 1 to 6 for maestro and ssc32, six\n"
    "                 numbers separated by commas (default 0,1,2,3,4,5; Maestro\n"
    "                 0..23, SSC-32 0..31).\n"
    "  --device N     maestro: the device number (0..127) this controller answers\n"
    "                 to in the Pololu protocol; a command for another device is\n"
    "                 reported. Without it every device number is taken.\n"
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
    protocolOptions protocol;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (const std::optional<int> status = AnswerHelpOrVersion(arg, kTool, kUsage))
            return *status;
        std::string problem;
        if (protocol.Take(argc, argv, i, problem)) {
            if (!problem.empty())
                return RejectArguments(kTool, problem, kUsage);
        } else if (arg == "--line-speed") {
            bLineSpeed = true;
        } else if (arg == "--link") {
            if (i + 1 == argc)
                return RejectArguments(kTool, "--link needs a PATH", kUsage);
            linkPath = argv[++i];
        } else {
            return RejectArguments(kTool, UnknownArgument(arg), kUsage);
        }
    }
    if (const std::string problem = protocol.Check(); !problem.empty())
        return RejectArguments(kTool, problem, kUsage);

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
    controller.SetDecoder(protocol.MakeDecoder());
    std::array<int, 6> shown{-1, -1, -1, -1, -1, -1};
    int nShownTime = -1;
    controller.SetBatchHandler([&](const servoBatch& batch) {
        if (batch.values == shown && batch.nTimeMs == nShownTime)
            return;
        shown = batch.values;
        nShownTime = batch.nTimeMs;
        std::string line = "batch " + std::to_string(batch.number) + ":";
        for (const int value : batch.values)
            line += " " + controller.FormatValue(value);
        if (batch.nTimeMs >= 0)
            line += " T" + std::to_string(batch.nTimeMs);
        std::printf("%s\n", line.c_str());
    });
    controller.SetCommandHandler([&](const servoCommand& command) {
        std::printf("servo %d: %s (single command)\n", command.nServo, controller.FormatValue(command.nValue).c_str());
    });
    controller.SetErrorHandler([](const decodeError& error) {
        std::printf("error at byte %llu: %s\n", static_cast<unsigned long long>(error.offset), error.text.c_str());
    });

    const unsigned nLineSpeed = CVirtualController::LineSpeed(protocol.Baud());
    if (!controller.Start(bLineSpeed ? nLineSpeed : 0)) {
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
    if (const std::string described = protocol.Describe(); !described.empty())
        std::printf("%s\n", described.c_str());
    const std::string reading = bLineSpeed ? "reading at " + std::to_string(nLineSpeed) + " bytes/s" : "reading at full speed";
    std::printf("%s; keys a..m and the cursor keys press keypad keys; q quits\n", reading.c_str());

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
