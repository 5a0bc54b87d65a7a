// kelmarind-pose: the dry run for hand-made poses and scripts. Reads the
// configuration, builds platform and servos as the program does, then reads
// one pose per line from standard input ("x y z A B C", cm and degrees,
// blanks or commas between the numbers) and prints the 42 characters the
// program would send for it, "unreachable: servo N", or "out of bounds: axis
// X" for a pose outside the bounds of section "limits".
//
// With --script it plays a script file instead, without waiting: from the
// configuration's platform pose, every part as the playback takes it (all
// steps, interpolated and relative parts alike), one line per part.
//
// With --workspace it prints how far the platform can go from the
// configuration's platform pose along each axis and the volume it can reach
// there at that orientation, optionally with the reachable grid points as CSV.
//
// With --plot OUT.svg or OUT.png it draws instead of printing batches: with
// --script the preview of the script (pose and servo values over time, as
// "Aufnahme ansehen" shows it), with --workspace the room per axis as bars.
// It draws on Qt's offscreen platform (unless QT_QPA_PLATFORM names
// another), so it needs no display.

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>

#include "config/failurecause.h"
#include "config/inifile.h"
#include "config/messagebox.h"
#include "link/servocommands.h"
#include "model/hexapod.h"
#include "model/motioncore.h"
#include "model/motionlimits.h"
#include "model/plattform.h"
#include "model/workspace.h"
#include "plots/plotfile.h"
#include "plots/scriptpreviewwindow.h"
#include "plots/workspacechart.h"
#include "recorder/scriptfile.h"
#include "recorder/scriptpreview.h"
#include "recorder/scriptsteps.h"
#include "tools/toolcommandline.h"

namespace {

const char* const kUsage =
    "usage: kelmarind-pose [--config FILE] [--script FILE [--plot OUT]]\n"
    "       kelmarind-pose [--config FILE] --workspace [--step CM] [--csv FILE] [--plot OUT]\n"
    "Reads poses \"x y z A B C\" (cm, degrees) from standard input, one per line,\n"
    "and prints for each the servo batch the program would send, or\n"
    "\"unreachable: servo N\", or \"out of bounds: axis X\" for a pose outside the\n"
    "bounds of section \"limits\". The configuration is Kelmarind.ini in the\n"
    "working directory unless --config names another file.\n"
    "With --script, plays the script file (as recordfile.txt) from the\n"
    "configuration's platform pose without waiting and prints one line per part:\n"
    "\"N: \" and the batch of the pose the part ends on, \"N: unreachable: servo K\",\n"
    "\"N: out of bounds: axis X\" or \"N: skipped\".\n"
    "With --workspace, prints from the configuration's platform pose the lines\n"
    "\"x MIN MAX END END\", \"y ...\", \"z ...\" (cm, in steps of --step, default\n"
    "0.25), \"A MIN MAX END END\", \"B ...\", \"C ...\" (whole degrees): how far\n"
    "each axis can go with every pose on the way reachable and within the bounds\n"
    "of section \"limits\", and what ends it each way (\"reach\", \"bound\", or\n"
    "\"none\" for an angle free for 180 degrees); then \"volume V\" (cm^3): the grid\n"
    "points reachable from the pose at its orientation within the bounds. --csv\n"
    "FILE writes those points as \"x,y,z\" lines. An unreachable pose prints\n"
    "\"unreachable: servo N\", one outside the bounds \"out of bounds: axis X\".\n"
    "--plot OUT (a name ending in .svg or .png) draws instead: with --script the\n"
    "script's preview (pose and servo values over time, with the stretches out of\n"
    "reach and those the speed limits of section \"limits\" would ramp), printing\n"
    "its summary line; with --workspace the room per axis as bars, after the\n"
    "lines above. No display needed.\n"
    "--version prints the version.\n";

// Splits a line at blanks, tabs and commas and reads each piece as a whole
// number in the C locale's notation. False unless there are exactly six, all
// finite.
bool ParsePose(const std::string& line, float values[6])
{
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    if (pieces.size() != 6)
        return false;
    for (size_t i = 0; i < 6; ++i) {
        const char* first = pieces[i].data();
        const char* last = first + pieces[i].size();
        if (*first == '+')
            ++first;
        auto result = std::from_chars(first, last, values[i]);
        // nan and inf read as numbers, but the program never takes them.
        if (result.ec != std::errc() || result.ptr != last || !std::isfinite(values[i]))
            return false;
    }
    return true;
}

// The batch, or why the program would send none: a pose outside the bounds
// of section "limits" first, as the program checks it, then a servo that
// cannot reach it.
void PrintBatchOrFailure(const char* prefix, const motionLimits& limits)
{
    if (thePlattform) {
        const int nAxis = AxisOutOfBounds(limits, {thePlattform->GetPosition(), thePlattform->GetOrientation()});
        if (nAxis >= 0) {
            std::printf("%sout of bounds: axis %s\n", prefix, AxisName(nAxis));
            std::fflush(stdout);
            return;
        }
    }
    std::string batch;
    const int failed = BuildServoBatch(batch);
    if (failed == 0)
        std::printf("%s%s\n", prefix, batch.c_str());
    else
        std::printf("%sunreachable: servo %d\n", prefix, failed);
    std::fflush(stdout);
}

// Every part through the playback's own steps, one after the other.
void DryRunScript(const std::deque<scriptPartForHexapod>& parts, const motionLimits& limits)
{
    // Moves the model only: nothing is sent, recorded or shown.
    CMotionCore core;
    int number = 0;
    for (const scriptPartForHexapod& part : parts) {
        ++number;
        const std::string prefix = std::to_string(number) + ": ";
        if (IsSkipped(part)) {
            std::printf("%sskipped\n", prefix.c_str());
            continue;
        }
        const unsigned int count = StepCount(part);
        for (unsigned int i = 0; i < count; ++i)
            ExecuteStep(StepOfPart(part, i, count), core);
        PrintBatchOrFailure(prefix.c_str(), limits);
    }
    std::fflush(stdout);
}

// Fixed-point text without the user's locale; never "-0.00".
std::string Fixed(double value, int decimals)
{
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value + 0.0, std::chars_format::fixed, decimals);
    std::string text(buf, result.ptr);
    if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-')
        text.erase(0, 1);
    return text;
}

// The shortest text that reads back as the same float.
std::string Shortest(float value)
{
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value + 0.0f);
    return std::string(buf, result.ptr);
}

bool WriteCsv(const std::string& path, const workspaceGrid& grid)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    std::string line;
    grid.cells.ForEachRun([&](int j, int k, const CWorkspaceCells::run& run) {
        for (int i = run.begin; i < run.end; ++i) {
            const Vector3 p = grid.PointAt(i, j, k);
            line = Shortest(p.x) + "," + Shortest(p.y) + "," + Shortest(p.z) + "\n";
            out << line;
        }
    });
    out.flush();
    return static_cast<bool>(out);
}

// The seven lines of --workspace. Returns the exit status; ranges and pose
// receive what the lines show.
int PrintWorkspace(float step, const motionLimits& limits, const std::string& csvPath, workspaceRanges& rangesOut,
                   Pose& poseOut)
{
    Pose pose;
    if (thePlattform) {
        pose.position = thePlattform->GetPosition();
        pose.orientation = thePlattform->GetOrientation();
    }
    const hexapodGeometry geometry = CaptureHexapodGeometry();
    const workspaceRanges ranges = ComputeRanges(geometry, pose, step, limits);
    rangesOut = ranges;
    poseOut = pose;
    if (ranges.failedServo != 0) {
        std::printf("unreachable: servo %d\n", ranges.failedServo);
        return 1;
    }
    if (ranges.boundAxis >= 0) {
        std::printf("out of bounds: axis %s\n", AxisName(ranges.boundAxis));
        return 1;
    }
    static const char* const kAxes[6] = {"x", "y", "z", "A", "B", "C"};
    for (int a = 0; a < 6; ++a) {
        const int decimals = a < 3 ? 2 : 0;
        std::printf("%s %s %s %s %s\n", kAxes[a], Fixed(ranges.lo[a], decimals).c_str(),
                    Fixed(ranges.hi[a], decimals).c_str(), RangeEndName(ranges.loEnd[a]),
                    RangeEndName(ranges.hiEnd[a]));
    }
    std::fflush(stdout);

    workspaceGrid grid;
    const WorkspaceResult result = ComputeWorkspace(geometry, pose, step, grid, nullptr, {}, 0, limits);
    if (result == WorkspaceResult::TooFine) {
        std::fprintf(stderr, "kelmarind-pose: the step is too small: the workspace would have more than %ld points\n",
                     kMaxWorkspaceCells);
        return 1;
    }
    std::printf("volume %s\n", Fixed(grid.Volume(), 1).c_str());
    std::fflush(stdout);
    if (!csvPath.empty() && !WriteCsv(csvPath, grid)) {
        std::fprintf(stderr, "kelmarind-pose: cannot write %s\n", csvPath.c_str());
        return 1;
    }
    return 0;
}

// A step in cm: a positive finite number, nothing else.
bool ParseStep(const char* text, float& step)
{
    const char* last = text + std::strlen(text);
    const auto result = std::from_chars(text, last, step);
    return result.ec == std::errc() && result.ptr == last && step > 0.0f && std::isfinite(step);
}

// Under the store's message about a file it could not read: why, and what
// helps, found by opening the file once more.
void ReportOpenCause(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        char byte;
        if (::read(fd, &byte, 1) < 0)
            error = errno;
        ::close(fd);
    }
    const std::string cause = FileFailureCause(error, path);
    if (!cause.empty())
        std::fprintf(stderr, "kelmarind-pose: %s\n", cause.c_str());
}

// Qt's notes about the platform (no runtime folder, no window hints
// offscreen) mean nothing to a user of the command line; its errors do.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "kelmarind-pose: %s\n", text.toLocal8Bit().constData());
}

// Charts are widgets: they need an application, which draws offscreen
// unless the user asked for another platform.
std::unique_ptr<QApplication> StartDrawing(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QtMessages);
    auto app = std::make_unique<QApplication>(argc, argv);
    // QApplication takes the locale from the environment; numbers are
    // converted without it, but keep the C library on "C" all the same.
    std::setlocale(LC_NUMERIC, "C");
    return app;
}

bool WritePlot(QWidget& widget, const std::string& plotPath)
{
    std::string error;
    if (WritePlotFile(widget, plotPath, error))
        return true;
    std::fprintf(stderr, "kelmarind-pose: %s\n", error.c_str());
    return false;
}

// The limits of the configuration's section "limits", whose problems are
// told and left out as the program leaves them out.
motionLimits ConfiguredLimits(const CIniFile& ini)
{
    std::vector<std::string> problems;
    const motionLimits limits = ReadMotionLimits(ini, problems);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "kelmarind-pose: section \"limits\": %s (left out)\n", problem.c_str());
    return limits;
}

// The preview's summary line in the tool's language:
// "run time 12.5 s, 120 parts, 3 unreachable".
const previewSummaryWords kEnglishSummaryWords = {
    "the script has no parts",
    ", ",
    "run time",
    "part",
    "parts",
    "unreachable",
    "not finite",
    "out of bounds",
    "skipped",
    "stretch",
    "stretches",
    "ramped",
    "curves only up to",
    "of",
    "steps",
};

// --script with --plot: the preview from the configuration's platform pose.
// Returns the exit status.
int PlotScript(const std::deque<scriptPartForHexapod>& parts, const std::vector<std::string>& notes,
               const motionLimits& limits, const std::string& scriptPath, const std::string& plotPath)
{
    const scriptPreview preview = ComputeScriptPreview(parts, CapturePreviewModel(limits));
    std::printf("%s\n", PreviewSummary(preview, kEnglishSummaryWords).c_str());
    std::fflush(stdout);
    CScriptPreviewWindow window(preview, scriptPath, notes);
    return WritePlot(window, plotPath) ? 0 : 1;
}

class CStderrOnlyMessageBox : public IMessageBox {
public:
    MessageAnswer Show(const std::string& text, MessageIcon, MessageButtons) override
    {
        std::fprintf(stderr, "kelmarind-pose: %s\n", text.c_str());
        return MessageAnswer::No;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const char* const kTool = "kelmarind-pose";
    std::string configPath = "Kelmarind.ini";
    std::string scriptPath;
    std::string csvPath;
    std::string plotPath;
    bool bWorkspace = false;
    bool bStepGiven = false;
    float step = 0.25f;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool bValueFollows = i + 1 < argc;
        if (const std::optional<int> status = AnswerHelpOrVersion(arg, kTool, kUsage))
            return *status;
        if (arg == "--workspace") {
            bWorkspace = true;
        } else if (arg == "--step") {
            if (!bValueFollows || !ParseStep(argv[i + 1], step))
                return RejectArguments(kTool, "--step needs a positive number of cm", kUsage);
            bStepGiven = true;
            ++i;
        } else if (arg == "--config" || arg == "--script" || arg == "--csv" || arg == "--plot") {
            if (!bValueFollows)
                return RejectArguments(kTool, arg + " needs a file name", kUsage);
            std::string& path = arg == "--config" ? configPath
                                : arg == "--script" ? scriptPath
                                : arg == "--csv"    ? csvPath
                                                    : plotPath;
            path = argv[++i];
        } else {
            return RejectArguments(kTool, UnknownArgument(arg), kUsage);
        }
    }

    // --step and --csv belong to --workspace, which plays no script.
    if (!bWorkspace && (bStepGiven || !csvPath.empty()))
        return RejectArguments(kTool, "--step and --csv go with --workspace", kUsage);
    if (bWorkspace && !scriptPath.empty())
        return RejectArguments(kTool, "--workspace plays no --script", kUsage);
    // --plot draws a script or the workspace, nothing else.
    const bool bPlot = !plotPath.empty();
    if (bPlot && !bWorkspace && scriptPath.empty())
        return RejectArguments(kTool, "--plot draws a --script or the --workspace", kUsage);
    if (bPlot && PlotFormatOf(plotPath) == plotFormat::Unknown) {
        std::fprintf(stderr, "kelmarind-pose: --plot %s: the name must end in .svg or .png\n", plotPath.c_str());
        return 2;
    }
    std::unique_ptr<QApplication> app;
    if (bPlot)
        app = StartDrawing(argc, argv);

    CStderrOnlyMessageBox messages;
    SetMessageBox(&messages);

    bool allRead = true;
    {
        CIniFile ini;
        // The script is read through the store first, as the program reads
        // it, and the store emptied again before the configuration comes.
        std::deque<scriptPartForHexapod> parts;
        std::vector<std::string> notes;
        if (bPlot && !scriptPath.empty()) {
            // Read on its own, in one pass: the store's lookups would take
            // hours for a script of a million parts.
            std::string failure;
            if (ReadScriptForPreview(scriptPath, parts, notes, failure) == previewRead::Failed) {
                ShowMessage(failure, MessageIcon::Error, MessageButtons::Ok);
                SetMessageBox(nullptr);
                return 1;
            }
            for (const std::string& note : notes)
                std::fprintf(stderr, "kelmarind-pose: %s\n", note.c_str());
        } else if (!scriptPath.empty()) {
            ini.SetFileName(scriptPath);
            if (ini.ReadFile()) {
                ReadScriptParts(ini, parts);
            } else {
                ReportOpenCause(scriptPath);
                allRead = false;
            }
            ini.Clear();
        }
        ini.SetFileName(configPath);
        // A configuration that cannot be read is reported and the run goes
        // on with the defaults, as the program would, but its status says so.
        if (!ini.ReadFile()) {
            ReportOpenCause(configPath);
            allRead = false;
        }
        ini.SetFileName("");  // a dry run never writes the configuration

        CreateHexapod();
        if (bWorkspace) {
            workspaceRanges ranges;
            Pose pose;
            const int status = PrintWorkspace(step, ConfiguredLimits(ini), csvPath, ranges, pose);
            allRead = allRead && status == 0;
            if (bPlot && ranges.Movable()) {
                std::unique_ptr<QWidget> chart(CreateWorkspaceChart(ranges, pose));
                allRead = WritePlot(*chart, plotPath) && allRead;
            }
        } else if (bPlot) {
            allRead = PlotScript(parts, notes, ConfiguredLimits(ini), scriptPath, plotPath) == 0 && allRead;
        } else if (!scriptPath.empty()) {
            DryRunScript(parts, ConfiguredLimits(ini));
        } else {
            const motionLimits limits = ConfiguredLimits(ini);
            std::string line;
            int lineNumber = 0;
            while (std::getline(std::cin, line)) {
                ++lineNumber;
                float v[6];
                if (!ParsePose(line, v)) {
                    std::fprintf(stderr, "kelmarind-pose: line %d: expected six numbers x y z A B C\n", lineNumber);
                    allRead = false;
                    continue;
                }
                // The pose is taken as given, without wrapping the angles.
                if (thePlattform) {
                    thePlattform->SetPosition({v[0], v[1], v[2]});
                    thePlattform->SetOrientation({v[3], v[4], v[5]});
                }
                PrintBatchOrFailure("", limits);
            }
        }
        DestroyHexapod();
    }
    SetMessageBox(nullptr);
    return allRead ? 0 : 1;
}
