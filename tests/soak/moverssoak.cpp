// kelmarind_soak_movers: the real program on the demo hexapod, moved by three
// movers at once for a bounded time, for scripts/soak-movers.sh:
//
//   - a long playback (F6, a recorded pose every 50 ms),
//   - the remote keypad at the line's rate (presses and releases of "left"
//     and "right", back to back, 960 bytes a second as at 9600 baud),
//   - keys typed into the window (xdotool, every 50 ms).
//
//   kelmarind_soak_movers SECONDS
//
// Needs a display (xvfb-run) and xdotool. Passes (status 0) when
//   - every byte the peer got belongs to a well-formed servo batch,
//   - the program's memory is flat: its resident size at the end is at most
//     kMaxGrowthKiB above what it was a quarter of the way in,
//   - SIGTERM ends it within 2 s.
// Prints the figures either way.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/programprocess.h"
#include "config/inifile.h"
#include "config/messagebox.h"
#include "recorder/script.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr long kMaxGrowthKiB = 20 * 1024;
constexpr int kPartIntervalMs = 50;

// A script longer than the soak: back and forth along x, turning about y.
std::string LongScript(int seconds)
{
    const int parts = (seconds + 60) * 1000 / kPartIntervalMs;
    std::string text;
    for (int i = 0; i < parts; ++i) {
        const std::string n = std::to_string(i + 1);
        const double x = (i % 40 < 20 ? i % 20 : 20 - i % 20) * 0.1 - 1.0;
        text += "[" + n + "]\r\nx=" + std::to_string(x) + "\r\ny=21\r\nz=0\r\nrx=0\r\nry="
                + std::to_string((i % 30) - 15) + "\r\nrz=0\r\nstarttime=" + std::to_string(i * kPartIntervalMs)
                + "\r\nendtime=0\r\nmovement_type=0\r\n\r\n";
    }
    return text;
}

// Runs a command and waits for it; its exit status, or -1.
int Run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// VmRSS of a process in KiB, or 0.
long ResidentKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

class CPrintingBox : public IMessageBox {
public:
    MessageAnswer Show(const std::string& text, MessageIcon, MessageButtons) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return MessageAnswer::Ok;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc == 2 ? std::atoi(argv[1]) : 0;
    if (seconds <= 0) {
        std::fputs("usage: kelmarind_soak_movers SECONDS\n", stderr);
        return 2;
    }
    CPrintingBox box;
    SetMessageBox(&box);

    std::string pattern = (fs::temp_directory_path() / "kelmarind-soak-movers-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    fs::copy_file(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini", folder / "Kelmarind.ini");
    fs::copy(KELMARIND_EXAMPLES_DIR "/Geometrie", folder / "Geometrie", fs::copy_options::recursive);
    std::ofstream(folder / kScriptFileName, std::ios::binary) << LongScript(seconds);

    CVirtualController controller;
    controller.SetKeepHistory(false);
    std::atomic<int> nFaults{0};
    controller.SetErrorHandler([&](const decodeError& error) {
        if (nFaults.fetch_add(1) < 5)
            std::fprintf(stderr, "line fault: %s\n", error.text.c_str());
    });
    if (!controller.Start(CVirtualController::kLineSpeed)) {
        std::perror("virtual controller");
        return 1;
    }
    {
        CIniFile ini;
        ini.SetFileName((folder / "Kelmarind.ini").string());
        ini.ReadFile();
        ini.SetString("COM", "device1", controller.SlavePath(), true);
        ini.SetInt("COM", "port", 1, true);
        ini.SetInt("COM", "connect", 1, true);
    }

    int status = 0;
    {
        CProgram program(folder);
        if (!program.Started()
            || Run({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Kelmarind", "windowfocus"}) != 0) {
            std::fputs("soak: the program's window never showed\n", stderr);
            return 1;
        }
        Run({"xdotool", "key", "F6"});
        if (!controller.WaitForBatches(1, std::chrono::seconds(30))) {
            std::fputs("soak: the playback sent nothing\n", stderr);
            return 1;
        }

        std::atomic<bool> bStop{false};
        std::atomic<long> nPresses{0};
        std::thread keypad([&] {
            // Paced as the line carries bytes: 960 a second.
            const Clock::time_point begin = Clock::now();
            std::size_t nBytes = 0;
            for (long i = 0; !bStop; ++i) {
                const char letter = (i / 20) % 2 ? 'B' : 'A';
                const std::string message = CVirtualController::KeypadMessage(letter, i % 2 == 1);
                if (!controller.SendBytes(message))
                    break;
                nPresses += i % 2 == 0 ? 1 : 0;
                nBytes += message.size();
                std::this_thread::sleep_until(
                    begin + std::chrono::microseconds(nBytes * 1000000 / CVirtualController::kLineSpeed));
            }
        });
        long nKeys = 0;
        const Clock::time_point start = Clock::now();
        const Clock::time_point quarter = start + std::chrono::seconds(seconds) / 4;
        long rssQuarter = 0;
        long rssPeak = 0;
        while (Clock::now() - start < std::chrono::seconds(seconds)) {
            Run({"xdotool", "key", nKeys % 20 < 10 ? "Right" : "Left"});
            ++nKeys;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const long rss = ResidentKiB(program.Pid());
            rssPeak = std::max(rssPeak, rss);
            if (rssQuarter == 0 && Clock::now() >= quarter)
                rssQuarter = rss;
        }
        bStop = true;
        keypad.join();
        const long rssEnd = ResidentKiB(program.Pid());

        const Clock::time_point signalled = Clock::now();
        program.Signal(SIGTERM);
        const int exitStatus = program.WaitForExit(std::chrono::seconds(10));
        const double exitSeconds = std::chrono::duration<double>(Clock::now() - signalled).count();

        // The peer reads what is still on the line before it is judged.
        const Clock::time_point drainDeadline = Clock::now() + std::chrono::seconds(10);
        while (controller.ReceivedCount() != controller.BatchCount() * 42 && Clock::now() < drainDeadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        controller.Stop();

        std::printf("soak: %d s, %ld keypad presses, %ld keys, %zu batches at the peer, %d line faults\n", seconds,
                    nPresses.load(), nKeys, controller.BatchCount(), nFaults.load());
        std::printf("soak: resident memory a quarter in %ld KiB, at the end %ld KiB, peak %ld KiB\n", rssQuarter,
                    rssEnd, rssPeak);
        std::printf("soak: SIGTERM ended the program in %.2f s (status %d)\n", exitSeconds, exitStatus);
        if (nFaults > 0 || controller.BatchCount() == 0) {
            std::fputs("soak: FAILED: the peer got malformed bytes or nothing\n", stderr);
            status = 1;
        }
        if (rssEnd > rssQuarter + kMaxGrowthKiB) {
            std::fputs("soak: FAILED: memory grew\n", stderr);
            status = 1;
        }
        if (exitStatus < 0 || exitSeconds > 2.0) {
            std::fputs("soak: FAILED: SIGTERM did not end the program within 2 s\n", stderr);
            status = 1;
        }
    }
    SetMessageBox(nullptr);
    fs::remove_all(folder);
    return status;
}
