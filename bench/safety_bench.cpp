// The emergency stop and the speed limits as the machine sees them: the real
// program on a copy of the demo hexapod, its link open to the virtual
// controller reading at 960 bytes a second, as a real 9600-baud line
// delivers them. Needs a display with OpenGL (xvfb-run).
//
// Emergency stop -> line quiet, on the demo without its speed limits, so
// every pose goes out whole: 200 times a long interpolated playback runs and
// the remote keypad presses left and right 100 times a second, for a random
// 100 to 300 ms; then the stop. The quiet time is from the stop to the last
// batch that still comes off the line (0 when none). A write in progress is
// finished, never cut, so about one batch (43.75 ms) may follow the stop.
// The keypad keeps pressing after the stop: the refused moves must not reach
// the line. Per trial also: the last batch is the pose the model holds after
// the stop, and nothing came later than 60 ms after the stop. Beside it, how
// soon the line was halted and how long the stop kept the window busy.
//
// Limits, with the demo's limits: a playback of far jumps with skipped parts,
// and the platform dialog's X field set to 7 and then to -7. For each: the
// largest change of one servo between two batches in a row, against what its
// speed allows in the time since the batch before (as the writer reckons a
// step) and in the time until the next batch (what the machine has to make
// it), and whether the machine reached the last requested pose.
//
// Exit code 0 unless something could not run.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "benchsupport.h"
#include "app/kelmarindapp.h"
#include "app/mainframe.h"
#include "config/inifile.h"
#include "link/linkwriter.h"
#include "link/servocommands.h"
#include "model/motioncore.h"
#include "model/plattform.h"
#include "model/servo.h"
#include "recorder/recorder.h"
#include "recorder/script.h"
#include "support/notingmotionoutput.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kStopTrials = 200;
constexpr auto kKeyInterval = 10ms;
constexpr auto kQuietWindow = 300ms;
constexpr auto kLatestAfterStop = 60ms;
constexpr double kBatchSeconds = 42.0 / CVirtualController::kLineSpeed;

// Keeps moving for 100 s, so a stop always finds a playback running.
const char* const kLongScript =
    "[1]\nx=2\ny=21\nz=0\nrx=0\nry=0\nrz=0\nstarttime=0\nendtime=100000\nmovement_type=2\n\n";

// Far jumps of X and B, each asked for at once, all within reach; the
// skipped parts must leave no trace, and the part without waiting replaces
// the target of the one before at once.
const char* const kJumpScript =
    "[1]\nx=-6\ny=21\nz=0\nrx=0\nry=0\nrz=0\nstarttime=0\nendtime=0\nmovement_type=0\n\n"
    "[2]\nx=6\ny=21\nz=0\nrx=0\nry=0\nrz=0\nstarttime=200\nendtime=0\nmovement_type=0\n\n"
    "[3]\nx=6\ny=21\nz=0\nrx=20\nry=0\nrz=0\nstarttime=300\nendtime=0\nmovement_type=16\n\n"
    "[4]\nx=0\ny=21\nz=0\nrx=-20\nry=0\nrz=0\nstarttime=400\nendtime=0\nmovement_type=0\n\n"
    "[5]\nx=6\ny=21\nz=0\nrx=20\nry=0\nrz=0\nstarttime=600\nendtime=0\nmovement_type=0\n\n"
    "[6]\nx=-6\ny=21\nz=0\nrx=20\nry=0\nrz=0\nstarttime=700\nendtime=0\nmovement_type=16\n\n"
    "[7]\nx=-6\ny=21\nz=0\nrx=0\nry=0\nrz=0\nstarttime=800\nendtime=0\nmovement_type=0\n\n"
    "[8]\nx=0\ny=21\nz=0\nrx=-20\nry=0\nrz=0\nstarttime=800\nendtime=0\nmovement_type=4\n\n"
    "[9]\nx=-6\ny=21\nz=0\nrx=20\nry=0\nrz=0\nstarttime=1200\nendtime=0\nmovement_type=0\n\n"
    "[10]\nx=0\ny=21\nz=0\nrx=0\nry=0\nrz=0\nstarttime=1800\nendtime=0\nmovement_type=0\n\n";

using Values = std::array<int, 6>;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void RunUntil(Clock::time_point end)
{
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void WriteTextFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Every batch the controller decoded, with the line's time of its last byte.
class CBatchLog {
public:
    struct entry {
        Clock::time_point arrived;
        Values values{};
    };

    void Add(const servoBatch& batch)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back({batch.arrived, batch.values});
    }
    std::vector<entry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    std::size_t Size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.size();
    }
    Clock::time_point LastArrival() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.empty() ? Clock::time_point{} : m_entries.back().arrived;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<entry> m_entries;
};

// The six command values of the model's pose, as the program would send them.
Values ModelValues(const CMotionCore& core)
{
    return core.Read([] {
        Values values{};
        for (int n = 1; n <= 6; ++n)
            if (const CServo* servo = FindServo(n))
                values[n - 1] = CommandValue(*servo);
        return values;
    });
}

bool ModelReachable(const CMotionCore& core)
{
    return core.Read([] {
        for (int n = 1; n <= 6; ++n) {
            const CServo* servo = FindServo(n);
            if (!servo || !servo->m_bReachable)
                return false;
        }
        return true;
    });
}

// The demo in the working folder with its link open to the controller: the
// configuration copied afresh, so each start begins from the demo's own.
class CProgram {
public:
    CProgram(const CVirtualController& controller, bool bLimits, std::array<double, 6>* pSpeeds = nullptr)
    {
        std::filesystem::copy_file(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini", "Kelmarind.ini",
                                   std::filesystem::copy_options::overwrite_existing);
        {
            CIniFile ini;
            ini.SetFileName("Kelmarind.ini");
            ini.ReadFile();
            if (!bLimits)
                ini.DeleteSection("limits");
            ini.SetString("COM", "device1", controller.SlavePath(), true);
            ini.SetInt("COM", "port", 1, true);
            ini.SetInt("COM", "connect", 1, true);
            if (pSpeeds)
                *pSpeeds = ServoSpeeds(ini);
        }  // written here

        m_app = std::make_unique<CKelmarindApp>(&m_box, &m_sound);
        m_bRunning = m_app->InitInstance() && m_app->m_serialCom.IsOpen();
        RunUntil(Clock::now() + 1500ms);  // shown and drawn
    }

    ~CProgram()
    {
        m_app->CloseMainWindow();
        m_app.reset();
    }

    bool Running() const { return m_bRunning; }
    CMainFrame& Frame() const { return *m_app->MainFrame(); }
    CMotionCore& Core() const { return m_app->MotionCore(); }

private:
    // Command units per second each servo may turn: section "limits" gives
    // degrees per second, a servo turns |anglefactor| units per 90 degrees.
    static std::array<double, 6> ServoSpeeds(const CIniFile& ini)
    {
        std::array<double, 6> speeds{};
        for (int n = 1; n <= 6; ++n) {
            const std::string own = "speed" + std::to_string(n);
            const double degrees = ini.KeyExists("limits", own) ? ini.GetFloat("limits", own)
                                                                : ini.GetFloat("limits", "speed");
            const double factor = ini.GetFloat("servo" + std::to_string(n), "anglefactor");
            speeds[n - 1] = degrees * std::fabs(factor) / 90.0;
        }
        return speeds;
    }

    CSilentBox m_box;
    CSilence m_sound;
    std::unique_ptr<CKelmarindApp> m_app;
    bool m_bRunning = false;
};

// Presses left and right by turns at a steady rate from its own thread, as
// the keypad's controller would, whatever the window is busy with.
class CKeypadPresser {
public:
    explicit CKeypadPresser(CVirtualController& controller)
        : m_thread([this, &controller] {
              Clock::time_point next = Clock::now();
              char key = 'A';
              while (!m_bStop.load()) {
                  next += kKeyInterval;
                  std::this_thread::sleep_until(next);
                  if (controller.SendKey(key, true))
                      m_nPresses.fetch_add(1);
                  key = key == 'A' ? 'B' : 'A';
              }
          })
    {
    }
    ~CKeypadPresser()
    {
        m_bStop.store(true);
        m_thread.join();
    }
    unsigned long Presses() const { return m_nPresses.load(); }

private:
    std::atomic<bool> m_bStop{false};
    std::atomic<unsigned long> m_nPresses{0};
    std::thread m_thread;  // last: it uses the members above
};

// The program's own output, noting when the stop has halted the line.
class CHaltNotingOutput : public CNotingMotionOutput {
public:
    using CNotingMotionOutput::CNotingMotionOutput;
    heldPose HaltLine() override
    {
        const heldPose held = CNotingMotionOutput::HaltLine();
        m_halted.store(Clock::now().time_since_epoch().count());
        return held;
    }
    Clock::time_point Halted() const { return Clock::time_point(Clock::duration(m_halted.load())); }

private:
    std::atomic<Clock::rep> m_halted{0};
};

bool RunStopTrials(CProgram& program, CVirtualController& controller, const CBatchLog& log)
{
    CMainFrame& frame = program.Frame();
    CMotionCore& core = program.Core();
    WriteTextFile(kScriptFileName, kLongScript);
    // Swapped in while nothing moves; put back before the program closes.
    IMotionOutput* const pProgramOutput = core.Output();
    CHaltNotingOutput noting(pProgramOutput);
    core.SetOutput(&noting);

    std::mt19937 random(42);
    std::uniform_int_distribution<int> pressing(100, 300);
    std::vector<double> quiet;
    std::vector<double> stopCall;
    std::vector<double> halting;
    std::array<int, 3> afterStop{};  // trials with 0, 1, 2 or more batches after the stop
    int nLate = 0;
    int nMismatched = 0;
    int nNoPlayback = 0;
    unsigned long nRefused = 0;
    const std::size_t batchesBefore = log.Size();
    const std::string loadBefore = LoadAverage();
    unsigned long nPresses = 0;
    {
        CKeypadPresser keypad(controller);
        for (int trial = 0; trial < kStopTrials; ++trial) {
            frame.ReleaseEmergencyStop(false);
            if (RecorderIdle())
                frame.OnCommand(ID_RECORD_PLAY);
            RunUntil(Clock::now() + std::chrono::milliseconds(pressing(random)));
            if (RecorderIdle())
                ++nNoPlayback;

            const Clock::time_point t0 = Clock::now();
            frame.EmergencyStop();
            stopCall.push_back(Milliseconds(Clock::now() - t0));
            halting.push_back(Milliseconds(noting.Halted() - t0));
            // Long enough for anything still on its way to come off the line.
            RunUntil(t0 + kQuietWindow);

            const std::vector<CBatchLog::entry> entries = log.Entries();
            const Clock::time_point windowEnd = t0 + kQuietWindow;
            const auto afterT0 = [t0](const CBatchLog::entry& e) { return e.arrived > t0; };
            const auto inWindow = [windowEnd](const CBatchLog::entry& e) { return e.arrived <= windowEnd; };
            const auto last = std::find_if(entries.rbegin(), entries.rend(), inWindow);
            const bool bAfterStop = last != entries.rend() && afterT0(*last);
            quiet.push_back(bAfterStop ? Milliseconds(last->arrived - t0) : 0.0);
            const auto nAfter = std::count_if(last, entries.rend(), afterT0);
            ++afterStop[std::min<std::size_t>(static_cast<std::size_t>(nAfter), 2)];
            // Whatever came in the end, within the window or after it.
            if (!entries.empty() && entries.back().arrived > t0 + kLatestAfterStop)
                ++nLate;
            if (entries.empty() || entries.back().values != ModelValues(core))
                ++nMismatched;
            nRefused += core.RefusedMoves();
        }
        nPresses = keypad.Presses();
    }
    core.SetOutput(pProgramOutput);
    frame.ReleaseEmergencyStop(false);

    std::printf("Emergency stop -> line quiet\n");
    std::printf("  %d trials, keypad %lu presses (100 per second), batches received %zu, moves refused %lu,"
                " trials without a playback running %d\n",
                kStopTrials, nPresses, log.Size() - batchesBefore, nRefused, nNoPlayback);
    std::printf("  quiet time: p50 %.2f ms, p99 %.2f ms, max %.2f ms (goal p99 <= 44 ms)\n",
                Percentile(quiet, 0.5), Percentile(quiet, 0.99), Percentile(quiet, 1.0));
    std::printf("  trials with 0 / 1 / 2 or more batches after the stop: %d / %d / %d\n", afterStop[0], afterStop[1],
                afterStop[2]);
    std::printf("  trials with a batch later than 60 ms after the stop: %d\n", nLate);
    std::printf("  stop -> line halted: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", Percentile(halting, 0.5),
                Percentile(halting, 0.99), Percentile(halting, 1.0));
    std::printf("  frame.EmergencyStop() returned after: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                Percentile(stopCall, 0.5), Percentile(stopCall, 0.99), Percentile(stopCall, 1.0));
    std::printf("  trials whose last batch is not the model's pose after the stop: %d\n", nMismatched);
    std::printf("  load average before: %s, after: %s\n", loadBefore.c_str(), LoadAverage().c_str());
    return nNoPlayback < kStopTrials;
}

// Until nothing came off the line for quietFor; false when that does not
// happen within 30 s.
bool WaitQuiet(const CBatchLog& log, Clock::duration quietFor = 500ms)
{
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + 30s;
    while (Clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (Clock::now() - std::max(log.LastArrival(), start) >= quietFor)
            return true;
    }
    return false;
}

// The worst servo step against its speed over one span of time.
struct worstStep {
    double ratio = 0;
    int nChange = 0;
    double allowed = 0;
    double spanMs = 0;

    void Take(int nChange_, double speed, double span)
    {
        const double allowed_ = speed * span;
        if (allowed_ > 0 && nChange_ / allowed_ > ratio)
            *this = {nChange_ / allowed_, nChange_, allowed_, span * 1e3};
    }
};

// The steps from the batch before first to the last one, against the speeds.
void ReportSteps(const char* name, const std::vector<CBatchLog::entry>& entries, std::size_t first,
                 const std::array<double, 6>& speeds, bool bReached)
{
    // A servo at rest gains nothing from a long pause, so no span counts for
    // more than one step of the writer: one batch on the line.
    const double maxStep = kBatchSeconds;
    const auto span = [&](std::size_t from, std::size_t to) {
        if (to >= entries.size())
            return maxStep;
        return std::min(maxStep, std::chrono::duration<double>(entries[to].arrived - entries[from].arrived).count());
    };
    int nLargest = 0;
    double largestAllowed = 0;
    double largestGapMs = 0;
    worstStep sinceLast;   // over the gap since the batch before, as the writer reckons a step
    worstStep untilNext;   // over the time the machine has for it before the next batch
    int nBeyondRounding = 0;
    std::size_t nSteps = 0;
    for (std::size_t i = std::max<std::size_t>(first, 1); i < entries.size(); ++i) {
        const double gap = span(i - 1, i);
        const double next = span(i, i + 1);
        ++nSteps;
        for (int s = 0; s < 6; ++s) {
            const int change = std::abs(entries[i].values[s] - entries[i - 1].values[s]);
            if (change > nLargest) {
                nLargest = change;
                largestAllowed = speeds[s] * gap;
                largestGapMs = Milliseconds(entries[i].arrived - entries[i - 1].arrived);
            }
            sinceLast.Take(change, speeds[s], gap);
            untilNext.Take(change, speeds[s], next);
            // The wire carries integers: a step may round up to the next
            // unit, and always moves at least one.
            if (change > std::max(1.0, std::ceil(speeds[s] * gap)))
                ++nBeyondRounding;
        }
    }
    std::printf("  %s: %zu steps\n", name, nSteps);
    std::printf("    largest change of a servo between two batches: %d units (allowed %.2f for the gap of %.2f ms,"
                " counted up to %.0f ms)\n",
                nLargest, largestAllowed, largestGapMs, maxStep * 1e3);
    std::printf("    largest change / allowed over the gap since the batch before: %.3f (%d units against %.2f,"
                " %.2f ms)\n",
                sinceLast.ratio, sinceLast.nChange, sinceLast.allowed, sinceLast.spanMs);
    std::printf("    servo steps beyond the allowed change rounded up to a whole unit: %d\n", nBeyondRounding);
    std::printf("    largest change / allowed over the time until the next batch: %.3f (%d units against %.2f,"
                " %.2f ms)\n",
                untilNext.ratio, untilNext.nChange, untilNext.allowed, untilNext.spanMs);
    std::printf("    last batch = the model's last pose: %s\n", bReached ? "yes" : "NO");
}

bool RunLimits(CProgram& program, const CBatchLog& log, const std::array<double, 6>& speeds)
{
    CMainFrame& frame = program.Frame();
    CMotionCore& core = program.Core();
    std::printf("Limits\n");
    std::printf("  speed per servo: %.2f %.2f %.2f %.2f %.2f %.2f units/s; one batch on the line (one step)"
                " %.2f ms\n",
                speeds[0], speeds[1], speeds[2], speeds[3], speeds[4], speeds[5], kBatchSeconds * 1e3);
    bool bRan = true;

    const auto reached = [&] {
        const std::vector<CBatchLog::entry> entries = log.Entries();
        return !entries.empty() && ModelReachable(core) && entries.back().values == ModelValues(core);
    };

    {
        WaitQuiet(log);
        // The batch before the first is where the machine stands.
        const std::size_t first = log.Size();
        WriteTextFile(kScriptFileName, kJumpScript);
        frame.OnCommand(ID_RECORD_PLAY);
        const Clock::time_point deadline = Clock::now() + 30s;
        while (!RecorderIdle() && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        bRan = RecorderIdle() && WaitQuiet(log) && bRan;
        ReportSteps("playback of far jumps and skips", log.Entries(), first, speeds, reached());
    }

    {
        const std::size_t first = log.Size();
        frame.OnCommand(ID_SETTINGS_PLATTFORM);
        auto* x = frame.m_dlgPlattformSettings.findChild<QLineEdit*>(QStringLiteral("ctl16384"));
        auto* update = frame.m_dlgPlattformSettings.findChild<QPushButton*>(QStringLiteral("ctl1151"));
        if (!x || !update)
            return false;
        RunUntil(Clock::now() + 300ms);
        bool bReached = true;
        for (const float target : {7.0f, -7.0f}) {
            x->setText(QString::number(target));
            update->click();
            bRan = WaitQuiet(log) && bRan;
            const float modelX = core.Read([] { return thePlattform ? thePlattform->GetPosition().x : NAN; });
            if (!(std::fabs(modelX - target) < 1e-3f)) {
                std::printf("  the dialog did not move the platform to X=%g (X is %.3f)\n", target, modelX);
                bRan = false;
            }
            bReached = reached() && bReached;
        }
        ReportSteps("platform dialog, X 7 then -7", log.Entries(), first, speeds, bReached);
    }
    std::printf("  load average: %s\n", LoadAverage().c_str());
    return bRan;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qapp(argc, argv);

    std::string pattern = (std::filesystem::temp_directory_path() / "kelmarind-bench-XXXXXX").string();
    const std::filesystem::path dir = ::mkdtemp(pattern.data());
    std::filesystem::copy(KELMARIND_EXAMPLES_DIR "/Geometrie", dir / "Geometrie");
    const std::filesystem::path oldDir = std::filesystem::current_path();
    std::filesystem::current_path(dir);

    CBatchLog log;
    std::atomic<unsigned long> nDecodeErrors{0};
    CVirtualController controller;
    controller.SetKeepHistory(false);
    controller.SetBatchHandler([&log](const servoBatch& batch) { log.Add(batch); });
    controller.SetErrorHandler([&nDecodeErrors](const decodeError&) { nDecodeErrors.fetch_add(1); });
    bool bRan = controller.Start(CVirtualController::kLineSpeed);
    std::printf("line: 960 bytes/s (9600 baud)\n");

    if (bRan) {
        CProgram program(controller, false);
        bRan = program.Running() && RunStopTrials(program, controller, log);
    }
    if (bRan) {
        std::array<double, 6> speeds{};
        CProgram program(controller, true, &speeds);
        bRan = program.Running() && RunLimits(program, log, speeds);
    }
    std::printf("decode errors: %lu\n", nDecodeErrors.load());
    if (!bRan)
        std::printf("something could not run\n");

    controller.Stop();
    std::filesystem::current_path(oldDir);
    std::filesystem::remove_all(dir);
    return bRan ? 0 : 1;
}
