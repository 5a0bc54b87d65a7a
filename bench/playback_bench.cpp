// Playback timing: a script of 200 parts, one every 50 ms, played on the demo
// hexapod through the serial link to the virtual controller on a
// pseudo-terminal. Prints how late each batch reached the controller against
// its part's time (p50, p99, max) and the machine's load.
//
// One batch takes 43.75 ms of line time at 9600 baud, and the link writer
// paces batches to the line, replacing a waiting pose with a newer one. Poses
// closer than that are rightly merged, so the parts here are 50 ms apart:
// every part's batch must be sent, and its lateness is the playback's own
// timing (the wait, the move and the hand-over) plus the writer's wake-up.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/inifile.h"
#include "config/messagebox.h"
#include "config/numbertext.h"
#include "link/linkmotionoutput.h"
#include "link/serialcom.h"
#include "link/servocommands.h"
#include "model/hexapod.h"
#include "model/motioncore.h"
#include "recorder/playbackhost.h"
#include "recorder/recorder.h"
#include "recorder/script.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kParts = 200;
constexpr int kIntervalMs = 50;

// The bench's main thread plays the user-interface thread: it works off the
// playback's hand-offs as queued calls.
class CQueueHost : public IPlaybackHost {
public:
    void SetRecorder(CRecorder* pRecorder) { m_pRecorder = pRecorder; }

    void AfterStep() override { Call([] {}); }
    void ShowStatus(const std::string&) override { Call([] {}); }
    void PlaybackEnded() override
    {
        Post([this] { m_pRecorder->OnPlaybackEnded(); });
    }
    void WaitForWorker(const std::function<bool()>& finished) override { RunUntil(finished); }

    void RunUntil(const std::function<bool()>& done)
    {
        while (!done()) {
            std::function<void()> call;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (m_queue.empty()) {
                    m_queued.wait_for(lock, std::chrono::milliseconds(1));
                    continue;
                }
                call = std::move(m_queue.front());
                m_queue.pop_front();
            }
            call();
        }
    }

private:
    void Post(std::function<void()> call)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(std::move(call));
        }
        m_queued.notify_all();
    }
    void Call(std::function<void()> call)
    {
        auto done = std::make_shared<bool>(false);
        Post([this, call = std::move(call), done] {
            call();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                *done = true;
            }
            m_handled.notify_all();
        });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_handled.wait(lock, [&] { return *done; });
    }

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_handled;
    std::deque<std::function<void()>> m_queue;
    CRecorder* m_pRecorder = nullptr;
};

class CQuietMessageBox : public IMessageBox {
public:
    MessageAnswer Show(const std::string& text, MessageIcon, MessageButtons) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return MessageAnswer::Ok;
    }
};

std::string Script()
{
    std::string text;
    for (int i = 0; i < kParts; ++i) {
        const std::string n = FormatInt(i + 1);
        // Back and forth by half a centimetre, so every batch is different.
        text += "[" + n + "]\r\nx=" + (i % 2 ? "0.5" : "-0.5") + "\r\ny=21\r\nz=0\r\nrx=0\r\nry=0\r\nrz=0\r\n"
                "starttime=" + FormatInt(i * kIntervalMs) + "\r\nendtime=0\r\nmovement_type=0\r\n\r\n";
    }
    return text;
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5));
    return values[index];
}

// What the machine gives at all: a thread that only waits for the same
// moments, on the same kind of timed wait as the playback.
std::vector<double> BareWakeups()
{
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    std::vector<double> lateness;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kParts; ++i) {
        const Clock::time_point due = start + std::chrono::milliseconds(i * kIntervalMs);
        never.wait_until(lock, due, [&] { return Clock::now() >= due; });
        lateness.push_back(std::chrono::duration<double, std::milli>(Clock::now() - due).count());
    }
    return lateness;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

int main()
{
    char pattern[] = "/tmp/kelmarind-playback-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path dir = pattern;
    const std::filesystem::path oldDir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::filesystem::copy_file(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini", dir / "Kelmarind.ini");
    std::ofstream(dir / kScriptFileName, std::ios::binary) << Script();

    CQuietMessageBox messages;
    SetMessageBox(&messages);
    std::vector<Clock::time_point> arrivals;
    Clock::time_point played;
    {
        CIniFile ini;
        ini.SetFileName((dir / "Kelmarind.ini").string());
        ini.ReadFile();
        CreateHexapod();

        std::mutex mutex;
        CVirtualController controller;
        controller.SetKeepHistory(false);
        controller.SetBatchHandler([&](const servoBatch&) {
            const Clock::time_point now = Clock::now();
            std::lock_guard<std::mutex> lock(mutex);
            arrivals.push_back(now);
        });
        controller.Start();
        ini.SetString("COM", "device1", controller.SlavePath(), true);
        CSerialCom link;
        link.OpenPort(1);
        CLinkMotionOutput output(link);
        CMotionCore core(&output);

        CQueueHost host;
        {
            CRecorder recorder(host, core);
            host.SetRecorder(&recorder);
            recorder.Command(ID_RECORD_PLAY);
            played = theScript.load()->PlaybackStart();
            host.RunUntil([] { return RecorderIdle(); });
        }
        controller.WaitForBatches(kParts, std::chrono::seconds(5));
        link.ClosePort();
        controller.Stop();
        DestroyHexapod();
    }
    SetMessageBox(nullptr);
    std::filesystem::current_path(oldDir);
    std::filesystem::remove_all(dir);

    if (arrivals.size() != static_cast<std::size_t>(kParts)) {
        std::fprintf(stderr, "expected %d batches, the controller received %zu\n", kParts, arrivals.size());
        return 1;
    }
    std::vector<double> lateness;
    for (int i = 0; i < kParts; ++i) {
        const Clock::time_point due = played + std::chrono::milliseconds(i * kIntervalMs);
        lateness.push_back(std::chrono::duration<double, std::milli>(arrivals[static_cast<std::size_t>(i)] - due).count());
    }
    std::printf("playback of %d parts %d ms apart, batch arrival at the controller against the part's time\n",
                kParts, kIntervalMs);
    std::printf("  lateness p50 %.3f ms, p99 %.3f ms, max %.3f ms (goal: p50 <= 0.5 ms, p99 <= 2 ms)\n",
                Percentile(lateness, 0.50), Percentile(lateness, 0.99),
                *std::max_element(lateness.begin(), lateness.end()));
    const std::vector<double> bare = BareWakeups();
    std::printf("  a thread that only waits for the same moments: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
                Percentile(bare, 0.50), Percentile(bare, 0.99), *std::max_element(bare.begin(), bare.end()));
    std::printf("  load average: %s\n", LoadAverage().c_str());
    return 0;
}
