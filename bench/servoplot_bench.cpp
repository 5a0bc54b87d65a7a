// What the live servo plot costs the window: the real main frame on the demo
// hexapod, a mover thread sending 30 poses a second (a slow sine over x, y
// and a turn about C, as a joystick would) to the virtual controller at the
// real line speed, and the window drawing the 3D view as fast as it can.
// Short phases with the panel "Servoverlauf" off and on take turns in the
// same run, many times, so a change of the machine's load hits both alike;
// the figures compare each phase with the "off" phase of its own round.
// The 3D view keeps one size (800 x 600) in every phase: the window grows by
// the panel's width. With --same-window the window keeps its size instead
// and the panel takes its room from the 3D view, as in the program.
//
// Prints, per state of the panel (off; on; on but never refreshed, which
// tells what the wider window costs by itself):
// - 3D frame: the time of one RedrawViews of the main view (median, p90);
// - frame period: one pass of the window's loop, its events (the panel's
//   refresh and paint included) and one RedrawViews; the mean over all its
//   phases, and the median over the rounds of its change against "off";
// - CPU per frame: the whole process's processor time per frame (llvmpipe's
//   threads included), the same way; less disturbed by other programs;
// - move: the time of one move in the mover thread (median, p99);
// and the cost of one refresh of the panel with its paint, measured alone,
// with the share of the window's time it makes at the panel's rate.
//
// Needs a display with OpenGL:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/kelmarind_bench_servoplot [--same-window]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QChartView>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTimer>

#include "app/kelmarindapp.h"
#include "app/mainframe.h"
#include "app/servoplotpanel.h"
#include "benchsupport.h"
#include "config/inifile.h"
#include "model/motioncore.h"
#include "scene/openglfunctions.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPosesPerSecond = 30;
constexpr int kRounds = 12;  // off, on, on without updates; again
constexpr auto kPhase = std::chrono::seconds(2);

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

// The moves of one mover thread, timed; a steady 30 a second.
class CMover {
public:
    explicit CMover(CMotionCore& core) : m_core(core), m_thread([this] { Run(); }) {}
    ~CMover()
    {
        m_bStop.store(true);
        m_thread.join();
    }

    // The move times since the last call.
    std::vector<double> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<double> out;
        out.swap(m_times);
        return out;
    }
    long Moves() const { return m_nMoves.load(); }

private:
    void Run()
    {
        const auto period = std::chrono::microseconds(1000000 / kPosesPerSecond);
        Clock::time_point next = Clock::now();
        for (long i = 0; !m_bStop.load(); ++i) {
            next += period;
            std::this_thread::sleep_until(next);
            const double t = static_cast<double>(i) / kPosesPerSecond;
            const auto x = static_cast<float>(3.0 * std::sin(t * 1.3));
            const auto y = static_cast<float>(21.0 + 2.0 * std::sin(t * 0.7));
            const auto c = static_cast<float>(15.0 * std::sin(t * 0.5));
            const Clock::time_point start = Clock::now();
            m_core.MoveTo(1, x, y, 0, 0, 0, c);
            const double took = Milliseconds(Clock::now() - start);
            ++m_nMoves;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_times.push_back(took);
        }
    }

    CMotionCore& m_core;
    std::atomic<bool> m_bStop{false};
    std::atomic<long> m_nMoves{0};
    std::mutex m_mutex;
    std::vector<double> m_times;
    std::thread m_thread;  // last: started when the rest is ready
};

double ProcessCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct phaseResult {
    std::vector<double> frames;      // RedrawViews, ms
    std::vector<double> moves;       // one move, ms
    std::vector<double> periods;     // per phase: mean pass of the loop, ms
    std::vector<double> cpuPerFrame; // per phase: process CPU per frame, ms
};

// Draws as fast as the window can for the given time.
void RunPhase(Clock::duration length, phaseResult& result)
{
    const Clock::time_point begin = Clock::now();
    const double cpuBegin = ProcessCpuMs();
    const Clock::time_point end = begin + length;
    std::size_t nFrames = 0;
    while (Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const Clock::time_point start = Clock::now();
        theOpenGLFunctions->RedrawViews();
        result.frames.push_back(Milliseconds(Clock::now() - start));
        ++nFrames;
    }
    const double frames = static_cast<double>(std::max<std::size_t>(nFrames, 1));
    result.periods.push_back(Milliseconds(Clock::now() - begin) / frames);
    result.cpuPerFrame.push_back((ProcessCpuMs() - cpuBegin) / frames);
}

// The median over the rounds of a phase's change against the "off" phase of
// the same round, in per cent.
double MedianChange(const std::vector<double>& values, const std::vector<double>& off)
{
    std::vector<double> changes;
    for (std::size_t i = 0; i < values.size() && i < off.size(); ++i)
        changes.push_back((values[i] / off[i] - 1.0) * 100.0);
    return Percentile(changes, 0.5);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool bSameWindow = argc > 1 && std::strcmp(argv[1], "--same-window") == 0;
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qapp(argc, argv);

    const CDemoFolder demo;

    CVirtualController controller;
    controller.Start(CVirtualController::kLineSpeed);
    {
        CIniFile ini;
        ini.SetFileName("Kelmarind.ini");
        ini.ReadFile();
        ini.SetString("COM", "device1", controller.SlavePath(), true);
        ini.SetInt("COM", "port", 1, true);
        ini.SetInt("COM", "connect", 1, true);
        ini.SetInt("SCENE", "servoplot_show", 0, true);
    }  // written here

    CSilentBox box;
    CSilence sound;
    auto app = std::make_unique<CKelmarindApp>(&box, &sound);
    app->InitInstance();
    CMainFrame& frame = *app->MainFrame();
    CServoPlotPanel& panel = *frame.ServoPlotPanel();
    if (!bSameWindow)
        frame.centralWidget()->setFixedSize(800, 600);
    const Clock::time_point settle = Clock::now() + std::chrono::milliseconds(1500);
    while (Clock::now() < settle)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    static const char* const kStates[3] = {"off          ", "on           ", "on, no update"};
    phaseResult results[3];
    {
        CMover mover(app->MotionCore());
        // Half a minute of poses first, so that the panel has full curves
        // from its first phase on (the trace keeps them while it is hidden).
        phaseResult warmup;
        RunPhase(std::chrono::seconds(CServoPlotPanel::kWindowSeconds), warmup);
        mover.Take();
        for (int round = 0; round < kRounds; ++round) {
            for (int state = 0; state < 3; ++state) {
                if (panel.isVisible() != (state > 0))
                    frame.OnCommand(ID_VIEW_SERVOPLOT);
                if (state == 2)
                    panel.findChild<QTimer*>()->stop();
                RunPhase(std::chrono::milliseconds(300), warmup);  // the window settles at its new size
                mover.Take();
                RunPhase(kPhase, results[state]);
                const std::vector<double> moves = mover.Take();
                results[state].moves.insert(results[state].moves.end(), moves.begin(), moves.end());
                if (round == 0) {
                    const QSize view = frame.centralWidget()->size();
                    std::printf("panel %s: 3D view %dx%d, window %dx%d\n", kStates[state], view.width(),
                                view.height(), frame.width(), frame.height());
                }
            }
        }
        std::printf("poses moved: %ld (%d a second), batches at the controller: %zu\n", mover.Moves(),
                    kPosesPerSecond, controller.Batches().size());
    }

    if (panel.isHidden())
        frame.OnCommand(ID_VIEW_SERVOPLOT);
    // One refresh of the panel with its paint, alone: what each of its
    // ticks costs the window (the curves hold half a minute of poses).
    std::vector<double> ticks;
    std::vector<double> refreshes;
    for (int i = 0; i < 100; ++i) {
        const Clock::time_point start = Clock::now();
        panel.Refresh();
        const Clock::time_point refreshed = Clock::now();
        panel.ChartView()->viewport()->repaint();
        ticks.push_back(Milliseconds(Clock::now() - start));
        refreshes.push_back(Milliseconds(refreshed - start));
    }
    std::printf("of it the refresh alone: median %.2f ms; marks: %d replaced, %d out of bounds, %d unreachable\n",
                Percentile(refreshes, 0.5), panel.ReplacedMarks()->count(), panel.BoundsMarks()->count(),
                panel.UnreachableMarks()->count());

    for (int state = 0; state < 3; ++state) {
        const phaseResult& r = results[state];
        std::printf("panel %s: 3D frame median %.2f ms, p90 %.2f ms; frame period %.2f ms (%+.1f %%); "
                    "CPU per frame %.2f ms (%+.1f %%); move median %.3f ms, p99 %.3f ms\n",
                    kStates[state], Percentile(r.frames, 0.5), Percentile(r.frames, 0.9), Mean(r.periods),
                    MedianChange(r.periods, results[0].periods), Mean(r.cpuPerFrame),
                    MedianChange(r.cpuPerFrame, results[0].cpuPerFrame), Percentile(r.moves, 0.5),
                    Percentile(r.moves, 0.99));
    }
    const int ticksPerSecond = 1000 / CServoPlotPanel::kRefreshMs;
    std::printf("one refresh of the panel with its paint: median %.2f ms, p90 %.2f ms; x %d a second: %.1f %% "
                "of the window's time\n",
                Percentile(ticks, 0.5), Percentile(ticks, 0.9), ticksPerSecond,
                Percentile(ticks, 0.5) * ticksPerSecond / 10.0);
    std::printf("points on the curves: %lld per servo\n", static_cast<long long>(panel.ServoSeries(1)->count()));
    std::printf("load average: %s\n", LoadAverage().c_str());

    app->CloseMainWindow();
    app.reset();
    controller.Stop();
    return 0;
}
