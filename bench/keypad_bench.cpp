// Remote keypad to wire: the time from a keypad message written by the
// controller to the servo batch of that move arriving back at the controller,
// with the real main frame showing the demo hexapod. Needs a display with
// OpenGL (xvfb-run).
//
//  - Idle: each key comes when the window has finished drawing the last
//    move, as a person pressing keys does.
//  - Busy: a second key comes as soon as the first key's batch has arrived,
//    while the window still draws that move; the second key is measured.
//
// Counters, in milliseconds, p50 and p99 each:
//  - p50_ms, p99_ms: the whole loop, message written to the batch decoded by
//    the controller;
//  - *_handed_ms: message written to the move's batch handed to the link
//    writer: the key read and the move computed, and, when busy, the wait
//    for the window to finish drawing the move before;
//  - *_line_ms: handed to decoded: the link writer's pacing and the line.
//    The writer sends a pose batch at most one batch's line time (43.75 ms
//    at 9600 baud) after the one before, on this pseudo-terminal too, so
//    when busy the second batch waits there for the rest of the first's
//    slot: this is the line's pace, not the window's.
// The benchmark's own time is the mean of the whole loop.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QThread>

#include "benchsupport.h"
#include "app/kelmarindapp.h"
#include "config/inifile.h"
#include "config/messagebox.h"
#include "model/motioncore.h"
#include "support/notingmotionoutput.h"
#include "config/sound.h"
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

struct sample {
    double wire = 0;    // message written -> batch decoded by the controller
    double handed = 0;  // message written -> batch handed to the link writer
};

// The demo in a working folder of its own, its link open to a controller.
class CDemo {
public:
    CDemo()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelmarind-bench-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
        std::filesystem::copy_file(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini", m_dir / "Kelmarind.ini");
        std::filesystem::copy(KELMARIND_EXAMPLES_DIR "/Geometrie", m_dir / "Geometrie");
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);

        m_controller.SetKeepHistory(false);
        m_controller.SetBatchHandler([this](const servoBatch&) {
            m_arrived.store(Now());
            m_nBatches.fetch_add(1);
            // The next key right behind this batch, while the window draws.
            if (const char next = m_chainKey.exchange(0)) {
                m_chainSent.store(Now());
                m_controller.SendKey(next, true);
            }
        });
        m_controller.Start();
        {
            CIniFile ini;
            ini.SetFileName("Kelmarind.ini");
            ini.ReadFile();
            // What is measured is how closely the machine follows the line, not
            // the ramps the demo's speed limits add.
            ini.DeleteSection("limits");
            ini.SetString("COM", "device1", m_controller.SlavePath(), true);
            ini.SetInt("COM", "port", 1, true);
            ini.SetInt("COM", "connect", 1, true);
        }  // written here

        m_app = std::make_unique<CKelmarindApp>(&m_box, &m_sound);
        m_app->InitInstance();

        // Notes when the program has handed a batch to the link.
        m_pProgramOutput = m_app->MotionCore().Output();
        m_noting = std::make_unique<CNotingMotionOutput>(m_pProgramOutput);
        m_noting->afterSend = [this](int) { m_handed.store(Now()); };
        m_app->MotionCore().SetOutput(m_noting.get());

        RunFor(std::chrono::milliseconds(1500));  // shown and drawn
    }

    ~CDemo()
    {
        m_app->MotionCore().SetOutput(m_pProgramOutput);
        m_app->CloseMainWindow();
        m_app.reset();
        m_controller.Stop();
        std::filesystem::current_path(m_oldDir);
        std::filesystem::remove_all(m_dir);
    }

    static void RunFor(std::chrono::milliseconds duration)
    {
        const Clock::time_point end = Clock::now() + duration;
        while (Clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Sends the key and runs the window until its batch is back. With a
    // second key, that one is sent the moment the first batch arrives, and
    // it is measured. False when the batches do not come within 2 s.
    bool PressAndMeasure(char key, char next, sample& out)
    {
        const std::size_t wanted = m_nBatches.load() + (next ? 2 : 1);
        m_chainKey.store(next);
        const Clock::rep sent = Now();
        m_controller.SendKey(key, true);
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
        while (m_nBatches.load() < wanted && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        m_chainKey.store(0);
        if (m_nBatches.load() < wanted)
            return false;
        const Clock::rep from = next ? m_chainSent.load() : sent;
        out.wire = Milliseconds(from, m_arrived.load());
        out.handed = Milliseconds(from, m_handed.load());
        return true;
    }

    void Release(char key) { m_controller.SendKey(key, false); }

    // Lets the window finish what it has to do (drawing the last move).
    static void Settle()
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(30);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_oldDir;
    CSilentBox m_box;
    CSilence m_sound;
    CVirtualController m_controller;
    std::atomic<std::size_t> m_nBatches{0};
    std::atomic<Clock::rep> m_arrived{0};
    std::atomic<Clock::rep> m_handed{0};
    std::atomic<char> m_chainKey{0};
    std::atomic<Clock::rep> m_chainSent{0};
    std::unique_ptr<CKelmarindApp> m_app;
    IMotionOutput* m_pProgramOutput = nullptr;
    std::unique_ptr<CNotingMotionOutput> m_noting;
};

void BM_KeypadToWire(benchmark::State& state)
{
    const bool bBusy = state.range(0) != 0;
    CDemo demo;
    std::vector<double> wire;
    std::vector<double> handed;
    std::vector<double> line;
    int nLost = 0;
    int i = 0;
    for (auto _ : state) {
        // Left and right by turns, so the platform stays where it is.
        const char key = i++ % 2 ? 'B' : 'A';
        const char other = key == 'A' ? 'B' : 'A';
        sample s;
        if (demo.PressAndMeasure(key, bBusy ? other : 0, s)) {
            wire.push_back(s.wire);
            handed.push_back(s.handed);
            line.push_back(s.wire - s.handed);
            state.SetIterationTime(s.wire / 1e3);
        } else {
            ++nLost;
            state.SetIterationTime(2.0);
        }
        demo.Release(key);
        if (bBusy)
            demo.Release(other);
        CDemo::Settle();
    }
    state.counters["p50_ms"] = Percentile(wire, 0.50);
    state.counters["p99_ms"] = Percentile(wire, 0.99);
    state.counters["p50_handed_ms"] = Percentile(handed, 0.50);
    state.counters["p99_handed_ms"] = Percentile(handed, 0.99);
    state.counters["p50_line_ms"] = Percentile(line, 0.50);
    state.counters["p99_line_ms"] = Percentile(line, 0.99);
    state.counters["lost"] = nLost;
}
BENCHMARK(BM_KeypadToWire)->ArgName("busy")->Arg(0)->Arg(1)->UseManualTime()->Iterations(500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
