// Cost of an open connection dialog: one refresh (timer 103, twice a second)
// looks for available ports among all 32 entries of the default port table
// (no "device<n>" configured), shows them and the link's state. Also the port
// search alone.
//
// A refresh must never open a device: the program watches /dev with inotify
// while it runs and reports every open of a device of the port table
// (ttyUSB*, ttyACM*, ttyS*), by anyone on the machine, naming the file.
//
// Runs on Qt's offscreen platform; no display needed:
//   QT_QPA_PLATFORM=offscreen build/bench/kelmarind_bench_connectiondialog

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include <sys/inotify.h>
#include <unistd.h>

#include <QApplication>

#include "config/inifile.h"
#include "dialogs/dlgstrgsettings.h"
#include "link/serialcom.h"

namespace {

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Opens of the port table's devices seen since the last call; prints them.
int TerminalOpens(int notify)
{
    alignas(inotify_event) char buffer[8192];
    int count = 0;
    for (;;) {
        const ssize_t n = ::read(notify, buffer, sizeof buffer);
        if (n <= 0)
            return count;
        for (ssize_t i = 0; i < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + i);
            const std::string name = event->len ? event->name : "";
            const bool bPort = name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0 || name.rfind("ttyS", 0) == 0;
            if ((event->mask & IN_OPEN) && bPort) {
                std::printf("  opened: %s\n", name.c_str());
                ++count;
            }
            i += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

template <typename F>
void Measure(const char* what, int nRuns, F&& run)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    for (int i = 0; i < nRuns; ++i)
        run();
    const double cpu = CpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("%-32s %8.1f us wall  %8.1f us CPU  per call (%d calls)\n", what, wall / nRuns * 1e6,
                cpu / nRuns * 1e6, nRuns);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CIniFile ini;  // no "device<n>": the default table for all 32 ports
    CSerialCom link;
    CDlgStrgSettings dialog(link);
    dialog.show();  // the first refresh, as when the frame opens it
    QCoreApplication::processEvents();

    const int notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ::inotify_add_watch(notify, "/dev", IN_OPEN);

    constexpr int kRuns = 5000;
    std::printf("ports available now: mask 0x%08x\n", link.ScanPorts());
    Measure("ScanPorts (32 ports)", kRuns, [&link] { link.ScanPorts(); });
    Measure("connection dialog refresh", kRuns, [&dialog] { dialog.Refresh(); });
    std::printf("port devices opened during the runs: %d\n", TerminalOpens(notify));
    ::close(notify);
    return 0;
}
