// The joystick's costs, measured with SDL virtual joysticks:
//
//  latency [n]   Joystick to wire in the real program on the demo hexapod,
//                "sleeptime" 10 ms, the virtual controller on a
//                pseudo-terminal as COM1: a centred stick is pushed fully
//                left or right (by turns) at time t; the time until the
//                first servo batch of that move is decoded by the
//                controller. n deflections (200). Needs a display with
//                OpenGL (xvfb-run).
//  cpu [seconds] The process's CPU time while the polling thread runs
//                alone for the given time (30 s): no joystick at
//                "suspendtime" 1000 ms, then one centred joystick at
//                "sleeptime" 10 ms.
//
// Without arguments both run. Figures go to standard output, with the
// machine's load average.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QThread>

#include "benchsupport.h"
#include "app/kelmarindapp.h"
#include "app/mainframe.h"
#include "config/inifile.h"
#include "config/messagebox.h"
#include "input/joystick.h"
#include "model/motioncore.h"
#include "support/notingmotionoutput.h"
#include "input/sdljoystickdevices.h"
#include "config/sound.h"
#include "support/virtualjoystick.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::rep Now()
{
    return Clock::now().time_since_epoch().count();
}

double Milliseconds(Clock::rep from, Clock::rep to)
{
    return std::chrono::duration<double, std::milli>(Clock::duration(to - from)).count();
}

void RunEventsFor(std::chrono::milliseconds duration)
{
    const Clock::time_point end = Clock::now() + duration;
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

int MeasureLatency(int argc, char** argv, int nDeflections)
{
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);

    const CDemoFolder demo;

    CVirtualJoystick stick(4, 1);
    if (!stick.IsAttached()) {
        std::fprintf(stderr, "no SDL virtual joystick\n");
        return 1;
    }
    CVirtualController controller;
    controller.SetKeepHistory(false);
    std::atomic<std::size_t> nBatches{0};
    std::atomic<Clock::rep> arrived{0};
    controller.SetBatchHandler([&](const servoBatch&) {
        const Clock::rep now = Now();
        Clock::rep none = 0;
        // The first batch of a deflection: noted, and the stick goes back
        // to the centre, so the platform stays near it.
        if (arrived.compare_exchange_strong(none, now))
            stick.SetAxes(32768, 32768);
        nBatches.fetch_add(1);
    });
    controller.Start();
    {
        CIniFile ini;
        ini.SetFileName("Kelmarind.ini");
        ini.ReadFile();
        // What is measured is how closely the machine follows the line, not
        // the ramps the demo's speed limits add.
        ini.DeleteSection("limits");
        ini.SetString("COM", "device1", controller.SlavePath(), true);
        ini.SetInt("COM", "port", 1, true);
        ini.SetInt("COM", "connect", 1, true);
        ini.SetInt("joystick", "init", 1, true);
        ini.SetFloat("joystick", "translationfactor", 0.2f, true);
        ini.SetFloat("joystick", "rotationfactor", 0.2f, true);
        ini.SetInt("joystick", "sleeptime", 10, true);
        ini.SetInt("joystick", "suspendtime", 1000, true);
    }  // written here

    CSilentBox box;
    CSilence sound;
    int result = 0;
    {
        auto app = std::make_unique<CKelmarindApp>(&box, &sound);
        app->InitInstance();
        app->MainFrame()->activateWindow();
        RunEventsFor(std::chrono::milliseconds(1500));  // shown and drawn
        if (!theJoystick) {
            std::fprintf(stderr, "the program made no joystick\n");
            return 1;
        }
        // Notes when the first batch of a deflection goes to the link
        // writer: taken before the hand-over, since the controller can have
        // the batch before the hand-over call has returned.
        std::atomic<Clock::rep> handedOver{0};
        IMotionOutput* programOutput = app->MotionCore().Output();
        CNotingMotionOutput noting(programOutput);
        noting.beforeSend = [&handedOver] {
            Clock::rep none = 0;
            handedOver.compare_exchange_strong(none, Now());
        };
        app->MotionCore().SetOutput(&noting);

        const std::string loadBefore = LoadAverage();
        std::mt19937 random(42);
        std::uniform_int_distribution<int> phase(0, 9);
        std::vector<double> latencies;
        std::vector<double> handOvers;
        int nLost = 0;
        for (int i = 0; i < nDeflections; ++i) {
            // Deflected at any point of the polling period.
            RunEventsFor(std::chrono::milliseconds(20 + phase(random)));
            arrived.store(0);
            handedOver.store(0);
            const std::size_t before = nBatches.load();
            const Clock::rep t = Now();
            stick.SetAxes(i % 2 ? 65535 : 0, 32768);
            const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
            while (nBatches.load() == before && Clock::now() < deadline)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (nBatches.load() == before || arrived.load() == 0) {
                ++nLost;
                stick.SetAxes(32768, 32768);
                continue;
            }
            latencies.push_back(Milliseconds(t, arrived.load()));
            handOvers.push_back(Milliseconds(t, handedOver.load()));
            // The centred stick is seen before the next deflection.
            const unsigned long passes = theJoystick->PassesStarted();
            while (theJoystick->PassesEnded() < passes + 2)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        std::printf("joystick to wire, sleeptime 10 ms, %d deflections: p50 %.2f ms, p99 %.2f ms, max %.2f ms, "
                    "lost %d\n",
                    nDeflections, Percentile(latencies, 0.50), Percentile(latencies, 0.99),
                    latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()), nLost);
        std::printf("  of which the program (deflection to batch going to the link writer): p50 %.2f ms, p99 %.2f ms\n",
                    Percentile(handOvers, 0.50), Percentile(handOvers, 0.99));
        std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), LoadAverage().c_str());
        result = nLost == 0 ? 0 : 1;
        app->MotionCore().SetOutput(programOutput);
        app->CloseMainWindow();
    }
    controller.Stop();
    return result;
}

double ProcessCpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The process's CPU time while only the polling thread works.
void MeasureCpu(const char* name, int nSeconds, bool bAttached)
{
    CIniFile ini;
    ini.SetFloat("joystick", "translationfactor", 1.0f, true);
    ini.SetFloat("joystick", "rotationfactor", 1.0f, true);
    ini.SetInt("joystick", "sleeptime", 10, true);
    ini.SetInt("joystick", "suspendtime", 1000, true);
    std::unique_ptr<CVirtualJoystick> stick;
    if (bAttached)
        stick = std::make_unique<CVirtualJoystick>(4, 1);

    const std::string loadBefore = LoadAverage();
    const double cpuBefore = ProcessCpuSeconds();
    const Clock::time_point wallBefore = Clock::now();
    unsigned long passes = 0;
    int period = 0;
    {
        CJoystick joystick(std::make_unique<CSdlJoystickDevices>(), [] { return nullptr; });
        std::this_thread::sleep_for(std::chrono::seconds(nSeconds));
        passes = joystick.PassesEnded();
        period = theJoystickPeriod;
    }
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    std::printf("%s: %.3f s CPU in %.1f s = %.3f %% of one core (%lu passes, period %d ms); load %s\n", name, cpu,
                wall, 100.0 * cpu / wall, passes, period, loadBefore.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const int n = argc > 2 ? std::atoi(argv[2]) : 0;
    int result = 0;
    if (mode.empty() || mode == "cpu") {
        const int seconds = n > 0 ? n : 30;
        MeasureCpu("polling, no joystick, suspendtime 1000 ms", seconds, false);
        MeasureCpu("polling, one joystick centred, sleeptime 10 ms", seconds, true);
    }
    if (mode.empty() || mode == "latency")
        result = MeasureLatency(argc, argv, n > 0 ? n : 200);
    return result;
}
