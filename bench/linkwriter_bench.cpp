// The machine behind the user: the demo hexapod moved from the
// user-interface thread at 30, 100 and 300 moves a second for a few seconds,
// its link open to the virtual controller reading at the real line speed
// (960 bytes per second on a pseudo-terminal), once with "coalesce" 1 (the
// link writer replaces a waiting pose) and once with "coalesce" 0 (every
// batch in order, as the link always wrote them).
//
// For each run it prints:
//  - sent: the moves whose batch was handed to the link (a pose out of the
//    struts' reach sends nothing);
//  - lag: from the last move to the moment its batch came off the line (the
//    line's own clock at the controller; the link sends the last pose last,
//    so that is the last batch to arrive), and how many batches arrived
//    after the last move;
//  - line use: batches per second arriving while the moves come (from the
//    first second on), counted between the first and the last arrival in
//    that window on the line's clock, so it never exceeds what the line
//    carries (22.86 a second);
//  - window: how late a 10 ms timer in the same thread fired (p99 and max of
//    the gap between two timer events minus 10 ms), and the longest a move
//    spent computing its batch and handing it to the link.
//
// Usage: kelmarind_bench_linkwriter [seconds per run, default 5]

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "benchsupport.h"
#include "config/inifile.h"
#include "config/messagebox.h"
#include "link/linkmotionoutput.h"
#include "link/serialcom.h"
#include "link/servocommands.h"
#include "model/hexapod.h"
#include "model/motioncore.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct result {
    int nMoves = 0;
    std::size_t nBatches = 0;
    std::size_t nAfterLast = 0;
    double lagMs = 0;
    double batchesPerSecond = 0;
    double timerP99Ms = 0;
    double timerMaxMs = 0;
    double handOverMaxMs = 0;
    bool bComplete = false;
};

// Runs the event loop until the condition holds; false after the time.
bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const Clock::time_point end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

result Run(CIniFile& ini, bool bCoalesce, int nMovesPerSecond, std::chrono::seconds duration)
{
    result out;
    CVirtualController controller;
    controller.SetKeepHistory(false);
    std::atomic<Clock::rep> lastArrival{0};
    std::atomic<std::size_t> arrivedInWindow{0};
    std::atomic<Clock::rep> firstInWindow{0};
    std::atomic<Clock::rep> lastInWindow{0};
    std::atomic<bool> bInWindow{false};
    std::atomic<Clock::rep> lastRequestAt{Clock::time_point::max().time_since_epoch().count()};
    std::atomic<std::size_t> afterLast{0};
    std::mutex lastMutex;
    std::array<int, 6> lastValues{};
    controller.SetBatchHandler([&](const servoBatch& batch) {
        {
            std::lock_guard<std::mutex> lock(lastMutex);
            lastValues = batch.values;
        }
        // The line's own time of arrival, not the reader's wake-up.
        const Clock::rep arrived = batch.arrived.time_since_epoch().count();
        lastArrival.store(arrived);
        if (bInWindow.load()) {
            if (arrivedInWindow.fetch_add(1) == 0)
                firstInWindow.store(arrived);
            lastInWindow.store(arrived);
        }
        if (batch.arrived > Clock::time_point(Clock::duration(lastRequestAt.load())))
            afterLast.fetch_add(1);
    });
    std::atomic<int> errors{0};
    controller.SetErrorHandler([&](const decodeError& error) {
        if (errors.fetch_add(1) < 3)
            std::fprintf(stderr, "line fault: %s\n", error.text.c_str());
    });
    if (!controller.Start(CVirtualController::kLineSpeed))
        return out;
    ini.SetString("COM", "device1", controller.SlavePath(), true);
    ini.SetInt("COM", "coalesce", bCoalesce ? 1 : 0, true);

    CSerialCom link;
    // Times each hand-over to the link, under the core's lock.
    struct timingOutput : CLinkMotionOutput {
        using CLinkMotionOutput::CLinkMotionOutput;
        int SendAllServos(std::uint64_t nTag) override
        {
            const Clock::time_point begin = Clock::now();
            const int nResult = CLinkMotionOutput::SendAllServos(nTag);
            longestHandOver = std::max(longestHandOver, Clock::now() - begin);
            handedOver += nResult == 0 ? 1 : 0;
            return nResult;
        }
        int handedOver = 0;
        Clock::duration longestHandOver{};
    } output(link);
    CMotionCore core(&output);
    int& handedOver = output.handedOver;
    Clock::duration& longestHandOver = output.longestHandOver;
    if (!link.OpenPort(1))
        return out;

    // The window's 10 ms timer.
    std::vector<double> lateness;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = -1;
    QTimer uiTimer;
    uiTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&uiTimer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick >= 0)
            lateness.push_back((now - lastTick) / 1e6 - 10.0);
        lastTick = now;
    });

    // The mover: every move that is due, on this thread, as keys and the
    // remote keypad move.
    const Clock::time_point start = Clock::now();
    const int total = nMovesPerSecond * static_cast<int>(duration.count());
    int made = 0;
    Clock::time_point lastMove{};
    QTimer mover;
    mover.setTimerType(Qt::PreciseTimer);
    QObject::connect(&mover, &QTimer::timeout, [&] {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const int due = std::min(total, static_cast<int>(elapsed * nMovesPerSecond) + 1);
        for (; made < due; ++made) {
            const float t = static_cast<float>(made) * 0.05f;
            core.MoveTo(1, 3.0f * std::sin(t), 21.0f + std::cos(t * 0.7f), 2.0f * std::sin(t * 1.3f), 0, 0, 0);
            lastMove = Clock::now();
        }
    });

    uiTimer.start(10);
    mover.start(1);
    RunUntil([&] {
        if (!bInWindow.load() && Clock::now() - start >= std::chrono::seconds(1))
            bInWindow.store(true);
        return made >= total;
    }, duration + std::chrono::seconds(30));
    lastRequestAt.store(lastMove.time_since_epoch().count());
    bInWindow.store(false);
    mover.stop();
    const std::size_t nInWindow = arrivedInWindow.load();
    const double window = Milliseconds(Clock::duration(lastInWindow.load() - firstInWindow.load())) / 1000.0;
    out.batchesPerSecond = nInWindow > 1 && window > 0 ? static_cast<double>(nInWindow - 1) / window : 0.0;

    std::string expected;
    BuildServoBatch(expected);
    std::array<int, 6> values{};
    for (int servo = 0; servo < 6; ++servo)
        values[servo] = std::atoi(expected.substr(servo * 7 + 3, 3).c_str());
    out.bComplete = RunUntil([&] {
        std::lock_guard<std::mutex> lock(lastMutex);
        return lastValues == values && link.LineStats().nLagMs == 0;
    },
                             std::chrono::seconds(120));
    uiTimer.stop();

    out.nMoves = handedOver;
    out.handOverMaxMs = Milliseconds(longestHandOver);
    out.nAfterLast = afterLast.load();
    std::sort(lateness.begin(), lateness.end());
    if (!lateness.empty()) {
        out.timerP99Ms = lateness[lateness.size() * 99 / 100];
        out.timerMaxMs = lateness.back();
    }
    link.ClosePort();
    // Whatever the program wrote before closing is still on the line; the
    // controller reads it at line speed, a byte a millisecond while bytes
    // wait. Stopping it earlier would cut the batch it is reading (every
    // batch here is six 7-byte commands): wait until nothing has come for
    // three batch times and what came is whole batches.
    std::size_t nSeen = controller.ReceivedCount();
    Clock::time_point lastChange = Clock::now();
    const bool bLineDrained = RunUntil([&] {
        const std::size_t n = controller.ReceivedCount();
        if (n != nSeen) {
            nSeen = n;
            lastChange = Clock::now();
        }
        return Clock::now() - lastChange > std::chrono::milliseconds(150) && n == controller.BatchCount() * 42;
    },
                                       std::chrono::seconds(10));
    if (!bLineDrained)
        std::fprintf(stderr, "the line ends in a cut-off command: %zu bytes for %zu batches\n",
                     controller.ReceivedCount(), controller.BatchCount());
    out.nBatches = controller.BatchCount();
    out.lagMs = Milliseconds(Clock::time_point(Clock::duration(lastArrival.load())) - lastMove);
    controller.Stop();
    return out;
}

// Shows each message on standard error, so a lost link is seen in the figures.
class CPrintingBox : public IMessageBox {
public:
    MessageAnswer Show(const std::string& text, MessageIcon, MessageButtons buttons) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 5;

    CPrintingBox box;
    SetMessageBox(&box);
    CIniFile ini;
    ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
    if (!ini.ReadFile())
        return 1;
    ini.SetFileName("");  // never write the example back
    CreateHexapod();

    std::printf("load before: %s\n", LoadAverage().c_str());
    std::printf("%-10s %9s %6s %8s %12s %10s %12s %14s %14s %14s\n", "coalesce", "moves/s", "sent", "batches",
                "after last", "lag ms", "batches/s", "timer p99 ms", "timer max ms", "hand-over ms");
    for (const int rate : {30, 100, 300}) {
        for (const bool bCoalesce : {false, true}) {
            const result r = Run(ini, bCoalesce, rate, std::chrono::seconds(seconds));
            std::printf("%-10d %9d %6d %8zu %12zu %10.0f %12.2f %14.2f %14.2f %14.3f%s\n", bCoalesce ? 1 : 0, rate,
                        r.nMoves, r.nBatches, r.nAfterLast, r.lagMs, r.batchesPerSecond, r.timerP99Ms,
                        r.timerMaxMs, r.handOverMaxMs, r.bComplete ? "" : "  (last pose never arrived)");
        }
    }
    std::printf("load after: %s\n", LoadAverage().c_str());

    DestroyHexapod();
    SetMessageBox(nullptr);
    return 0;
}
