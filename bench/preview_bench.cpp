// "Aufnahme ansehen" on the demo hexapod: how long the preview of a recorded
// script of 1,000, 100,000 and 1,000,000 parts takes to open (read the file,
// compute every step, build both charts, first paint of the window), and how
// long kelmarind-pose --plot takes for the same files as SVG and PNG.
// Goal: the preview of a million parts opens within 2 s.
//
// The window needs a display: run under xvfb-run. Each figure is the median
// of three runs.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QChartView>
#include <QEvent>

#include "benchsupport.h"
#include "config/inifile.h"
#include "config/numbertext.h"
#include "model/hexapod.h"
#include "model/motionlimits.h"
#include "plots/scriptpreviewwindow.h"
#include "recorder/scriptpreview.h"

// Writes synthetic recordings of three sizes and times two ways of turning each into charts:
// inside this process through the preview window, and as a separate run of the pose tool. For each
// size, one script file is written, opened three times in the window, plotted three times per
// image format, then deleted. The in-process path hands its data on stage by stage, from parsed
// parts to computed preview to window to painted viewports, and restarts the clock between stages.
// The model and limits are set up once in main and shared by all in-process runs, while each tool
// run reads the configuration file itself.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A recording as the recorder writes it, a part every 20 ms: the platform
// sways and turns, and now and then reaches too high for a while.
void WriteRecording(const std::string& path, int parts)
{
    std::ofstream out(path, std::ios::binary);
    std::string text;
    for (int n = 1; n <= parts; ++n) {
        const float t = static_cast<float>(n) * 0.02f;
        // Parts 4901 to 4999 of each 5000 are high, about 2 s at 20 ms a part. The 1,000-part
        // script never gets there, so it has no such stretch.
        const bool bHigh = n % 5000 > 4900;
        auto f = [](float v) { return FormatFloat(v, 6); };
        text += "[" + std::to_string(n) + "]\r\nx=" + f(4.0f * std::sin(t * 0.7f)) + "\r\ny="
                + f(bHigh ? 40.0f : 21.0f + 3.0f * std::sin(t * 0.3f)) + "\r\nz=" + f(2.0f * std::cos(t * 0.5f))
                + "\r\nrx=" + f(5.0f * std::sin(t * 0.2f)) + "\r\nry=" + f(10.0f * std::sin(t * 0.9f))
                + "\r\nrz=" + f(-8.0f * std::sin(t * 0.4f)) + "\r\nstarttime=" + std::to_string(n * 20)
                + "\r\nendtime=0\r\nmovement_type=0\r\n\r\n";
        // Written out in pieces of about 1 MiB, so a million parts never sit in memory as one
        // string.
        if (text.size() > (1u << 20)) {
            out << text;
            text.clear();
        }
    }
    out << text;
}

// Notes the first paint of each chart's viewport.
class CPaintWatch : public QObject {
public:
    // The filter sees the event before the viewport does, and returning false lets the viewport
    // still paint. The waiting loop looks again only after processEvents returns, so the measured
    // time includes that painting.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted.push_back(watched);
        return false;
    }
    bool Painted(QObject* o) const { return std::find(m_painted.begin(), m_painted.end(), o) != m_painted.end(); }

private:
    std::vector<QObject*> m_painted;
};

// Seconds spent in each stage of one opening.
struct openTimes {
    double read = 0;
    double compute = 0;
    double build = 0;
    double paint = 0;
    double Total() const { return read + compute + build + paint; }
};

openTimes OpenPreview(const std::string& path, const motionLimits& limits)
{
    openTimes times;
    Clock::time_point t = Clock::now();
    std::deque<scriptPartForHexapod> parts;
    std::vector<std::string> notes;
    std::string failure;
    if (ReadScriptForPreview(path, parts, notes, failure) != previewRead::Read)
        std::fprintf(stderr, "%s\n", failure.c_str());
    times.read = Seconds(Clock::now() - t);

    t = Clock::now();
    const scriptPreview preview = ComputeScriptPreview(parts, CapturePreviewModel(limits));
    // Freeing the parts counts as compute time.
    parts.clear();
    times.compute = Seconds(Clock::now() - t);

    t = Clock::now();
    // The window is destroyed on return, after the last reading, so closing it is in none of the
    // times.
    CScriptPreviewWindow window(preview, path, notes);
    times.build = Seconds(Clock::now() - t);

    t = Clock::now();
    CPaintWatch watch;
    window.PoseView()->viewport()->installEventFilter(&watch);
    window.ServoView()->viewport()->installEventFilter(&watch);
    window.show();
    // Both charts must have had a paint event; the first alone does not end the wait.
    while (!watch.Painted(window.PoseView()->viewport()) || !watch.Painted(window.ServoView()->viewport()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    times.paint = Seconds(Clock::now() - t);
    return times;
}

// Wall time of a program run to its end, its output dropped; -1 when it
// failed.
double RunSeconds(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    // posix_spawn wants non-const pointers. They point into argv's strings, which outlive the
    // call.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The argument list must end with a null pointer.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 goes to /dev/null; the tool's error messages still reach the terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const Clock::time_point t = Clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = Seconds(Clock::now() - t);
    // The exit code means something only after a normal exit, so a run killed by a signal also
    // gives -1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// Takes a copy because it sorts. Needs at least one value; of three it returns index 1, the middle
// one.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CSilentBox box;
    SetMessageBox(&box);

    const std::string config = KELMARIND_EXAMPLES_DIR "/Kelmarind.ini";
    CIniFile ini;
    ini.SetFileName(config);
    ini.ReadFile();
    ini.SetFileName("");
    CreateHexapod();
    std::vector<std::string> problems;
    const motionLimits limits = ReadMotionLimits(ini, problems);

    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/kelmarind-preview-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);

    std::printf("load before: %s\n", LoadAverage().c_str());
    std::printf("%9s %7s %8s %8s %8s %8s %8s | %9s %9s\n", "parts", "MB", "read", "compute", "charts", "paint",
                "open", "plot svg", "plot png");
    for (int parts : {1000, 100000, 1000000}) {
        const std::string script = dir + "/recordfile-" + std::to_string(parts) + ".txt";
        WriteRecording(script, parts);
        const double megabytes = static_cast<double>(std::filesystem::file_size(script)) / 1e6;

        std::vector<openTimes> runs;
        for (int r = 0; r < 3; ++r)
            runs.push_back(OpenPreview(script, limits));
        // Picks one stage by member pointer, so each column gets its own median over the three
        // runs.
        auto median = [&](double openTimes::*field) {
            std::vector<double> v;
            for (const openTimes& t : runs)
                v.push_back(t.*field);
            return Median(v);
        };
        // The median of whole openings, not the sum of the stage medians. With two stages taking
        // 1+1, 1+5 and 5+1, the totals give 6 but the stage medians add up to 2.
        std::vector<double> totals;
        for (const openTimes& t : runs)
            totals.push_back(t.Total());

        std::vector<double> svg;
        std::vector<double> png;
        for (int r = 0; r < 3; ++r) {
            svg.push_back(RunSeconds({KELMARIND_POSE_TOOL, "--config", config, "--script", script, "--plot",
                                      dir + "/preview.svg"}));
            png.push_back(RunSeconds({KELMARIND_POSE_TOOL, "--config", config, "--script", script, "--plot",
                                      dir + "/preview.png"}));
        }
        std::printf("%9d %7.1f %7.3fs %7.3fs %7.3fs %7.3fs %7.3fs | %8.3fs %8.3fs\n", parts, megabytes,
                    median(&openTimes::read), median(&openTimes::compute), median(&openTimes::build),
                    median(&openTimes::paint), Median(totals), Median(svg), Median(png));
        // Shows each row at once even when the output is piped, as the next size can take much
        // longer.
        std::fflush(stdout);
        // Only one script is on disk at a time.
        std::filesystem::remove(script);
    }
    std::printf("load after: %s\n", LoadAverage().c_str());

    std::filesystem::remove_all(dir);
    DestroyHexapod();
    // The box is a local of main, so it is unregistered before it goes away.
    SetMessageBox(nullptr);
    return 0;
}
