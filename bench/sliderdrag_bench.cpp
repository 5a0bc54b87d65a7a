// Platform slider to wire: the X slider of the platform dialog dragged by 20
// positions, one position per mouse-drag event every 10 ms (a mouse reports
// movement at about 100 Hz), then released; ten drags back and forth, with
// the real main frame drawing the demo hexapod. Every drag event whose pose
// is reachable hands its six servo commands to the motion core as one batch,
// and the release hands them over once more. A newer batch replaces one that
// still waits for the line, so the machine skips poses it could not take in
// time and gets the newest. Needs a display with OpenGL (xvfb-run).
//
// Prints, in milliseconds: p50, p99 and max from a drag event until the
// machine has caught up with it, i.e. until the first batch decoded by the
// virtual controller that carries the values of that event or of a later
// event of the same drag; the time the window is busy with one drag event
// (it redraws the views each time) against the time of one frame; and
// whether the batches arrived in order: each with the values of some event,
// in the order of the events (skipping replaced ones), the last one with the
// values of the last event.
//
// With --line-speed the controller reads at 960 bytes a second, as a real
// 9600-baud line delivers them.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QSlider>

#include "benchsupport.h"
#include "app/kelmarindapp.h"
#include "app/mainframe.h"
#include "config/inifile.h"
#include "config/messagebox.h"
#include "link/servocommands.h"
#include "model/servo.h"
#include "config/sound.h"
#include "scene/openglfunctions.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDrags = 10;
constexpr int kPositions = 20;
constexpr auto kEventInterval = std::chrono::milliseconds(10);

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void RunUntil(Clock::time_point end)
{
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

std::array<int, 6> CurrentValues()
{
    std::array<int, 6> values{};
    for (int n = 1; n <= 6; ++n)
        values[n - 1] = CommandValue(*FindServo(n));
    return values;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool bLineSpeed = argc > 1 && std::strcmp(argv[1], "--line-speed") == 0;
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qapp(argc, argv);

    const CDemoFolder demo;

    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
    std::vector<std::array<int, 6>> received;
    CVirtualController controller;
    controller.SetBatchHandler([&](const servoBatch& batch) {
        std::lock_guard<std::mutex> lock(mutex);
        arrivals.push_back(batch.arrived);
        received.push_back(batch.values);
    });
    controller.Start(bLineSpeed ? CVirtualController::kLineSpeed : 0);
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
    }  // written here

    CSilentBox box;
    CSilence sound;
    auto app = std::make_unique<CKelmarindApp>(&box, &sound);
    app->InitInstance();
    CMainFrame& frame = *app->MainFrame();
    RunUntil(Clock::now() + std::chrono::milliseconds(1500));  // shown and drawn

    // One frame of the demo scene, for comparison.
    std::vector<double> frames;
    for (int i = 0; i < 20; ++i) {
        const Clock::time_point start = Clock::now();
        theOpenGLFunctions->RedrawViews();
        frames.push_back(Milliseconds(Clock::now() - start));
    }

    frame.OnCommand(ID_SETTINGS_PLATTFORM);
    auto* slider = frame.m_dlgPlattformSettings.findChild<QSlider*>(QStringLiteral("ctl16400"));
    RunUntil(Clock::now() + std::chrono::milliseconds(300));

    std::vector<Clock::time_point> events;
    std::vector<std::array<int, 6>> expected;
    // The first event after the last one of each event's drag: a drag visits
    // the poses of the drag before it again, so only its own later events
    // tell that the machine caught up.
    std::vector<std::size_t> dragEnds;
    std::vector<double> busy;
    int nUnreachable = 0;
    auto dragEvent = [&](auto&& act) {
        const Clock::time_point start = Clock::now();
        act();
        busy.push_back(Milliseconds(Clock::now() - start));
        bool bReachable = true;
        for (int n = 1; n <= 6; ++n)
            bReachable = bReachable && FindServo(n)->m_bReachable;
        if (!bReachable) {
            ++nUnreachable;
            return;
        }
        events.push_back(start);
        expected.push_back(CurrentValues());
    };
    auto caughtUp = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return !received.empty() && !expected.empty() && received.back() == expected.back();
    };

    for (int drag = 0; drag < kDrags; ++drag) {
        const int from = slider->value();
        const int step = drag % 2 == 0 ? 1 : -1;
        slider->setSliderDown(true);
        Clock::time_point next = Clock::now();
        for (int k = 1; k <= kPositions; ++k) {
            next += kEventInterval;
            RunUntil(next);
            dragEvent([&] { slider->setSliderPosition(from + step * k); });
        }
        next += kEventInterval;
        RunUntil(next);
        dragEvent([&] { slider->setSliderDown(false); });
        dragEnds.resize(events.size(), events.size());
        // The machine settles before the next drag.
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        while (!caughtUp() && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        RunUntil(Clock::now() + std::chrono::milliseconds(100));
    }

    std::vector<double> wire;
    std::size_t nNeverCaughtUp = 0;
    bool bInOrder = true;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Each batch stands for the next event with its values; a batch that
        // matches no later event is out of order or carries foreign values.
        std::size_t nNext = 0;
        for (const std::array<int, 6>& values : received) {
            while (nNext < expected.size() && expected[nNext] != values)
                ++nNext;
            if (nNext == expected.size()) {
                bInOrder = false;
                break;
            }
            ++nNext;
        }
        bInOrder = bInOrder && !received.empty() && !expected.empty() && received.back() == expected.back();

        for (std::size_t i = 0; i < events.size(); ++i) {
            const auto first = expected.begin() + static_cast<std::ptrdiff_t>(i);
            const auto last = expected.begin() + static_cast<std::ptrdiff_t>(dragEnds[i]);
            std::size_t b = 0;
            while (b < received.size()
                   && (arrivals[b] < events[i] || std::find(first, last, received[b]) == last))
                ++b;
            if (b == received.size())
                ++nNeverCaughtUp;
            else
                wire.push_back(Milliseconds(arrivals[b] - events[i]));
        }
        std::printf("line: %s\n", bLineSpeed ? "960 bytes/s (9600 baud)" : "pseudo-terminal at full speed");
        std::printf("drag events: %zu reachable, %d unreachable; batches received: %zu; decode errors: %zu\n",
                    events.size(), nUnreachable, received.size(), controller.Errors().size());
    }
    std::printf("event -> machine caught up (batch at the controller): p50 %.2f ms, p99 %.2f ms, max %.2f ms;"
                " never caught up: %zu\n",
                Percentile(wire, 0.5), Percentile(wire, 0.99), Percentile(wire, 1.0), nNeverCaughtUp);
    std::printf("window busy per drag event: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                Percentile(busy, 0.5), Percentile(busy, 0.99), Percentile(busy, 1.0));
    std::printf("one frame (RedrawViews): p50 %.2f ms, max %.2f ms\n", Percentile(frames, 0.5),
                Percentile(frames, 1.0));
    std::printf("batches in order, each with the values of an event, the last with the last event's: %s\n",
                bInOrder ? "yes" : "NO");
    std::printf("load average: %s\n", LoadAverage().c_str());

    app->CloseMainWindow();
    app.reset();
    controller.Stop();
    return bInOrder && nNeverCaughtUp == 0 ? 0 : 1;
}
