// kelmarind-pose --workspace on the demo hexapod: seven lines that agree with
// the reach table of docs/demo-hexapod.md, the CSV of the reachable points,
// and clear refusals of what it cannot do.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string>
#include <vector>

#include "childprocess.h"
#include "support/guidefigure.h"
#include "support/inisection.h"
#include "tempdir.h"

namespace {

const std::string kDemo = KELMARIND_EXAMPLES_DIR "/Kelmarind.ini";

struct ToolRun {
    int status;
    std::string output;
    std::string error;
};

ToolRun RunTool(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{KELMARIND_POSE_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    CChildProcess tool(argv);
    EXPECT_TRUE(tool.Started());
    tool.CloseInput();
    const int status = tool.Wait(60000);
    return {status, tool.Output(), tool.Error()};
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "name MIN MAX END END" read without the user's locale; the ends are what
// ends the room below and above.
bool ReadRange(const std::string& line, const std::string& name, double& lo, double& hi, std::string& ends)
{
    if (line.rfind(name + " ", 0) != 0)
        return false;
    const char* p = line.data() + name.size() + 1;
    const char* end = line.data() + line.size();
    auto first = std::from_chars(p, end, lo);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != ' ')
        return false;
    auto second = std::from_chars(first.ptr + 1, end, hi);
    if (second.ec != std::errc() || second.ptr == end || *second.ptr != ' ')
        return false;
    ends.assign(second.ptr + 1, end);
    return true;
}

// The number of the last line, "volume V".
double Volume(const std::string& output)
{
    const std::vector<std::string> lines = Lines(output);
    double v = -1;
    if (!lines.empty() && lines.back().rfind("volume ", 0) == 0)
        std::from_chars(lines.back().data() + 7, lines.back().data() + lines.back().size(), v);
    return v;
}

// The demo's configuration without its section "limits": the reach alone.
std::string DemoWithoutLimits(const CTempDir& dir)
{
    const std::string path = dir.File("reach.ini");
    WriteTextFile(path, WithoutSection(ReadTextFile(kDemo), "limits"));
    return path;
}

}  // namespace

TEST(PoseWorkspace, DemoRangesAgreeWithTheReachTable)
{
    CTempDir dir;
    const ToolRun run = RunTool({"--config", DemoWithoutLimits(dir), "--workspace"});
    ASSERT_EQ(run.status, 0) << run.error;
    const std::vector<std::string> lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 7u) << run.output;

    struct axis {
        const char* name;
        double lo;
        double hi;
        double tolerance;
        int decimals;
    };
    const axis axes[6] = {
        {"x", -9, 9, 0.5, 2}, {"y", -5, 5, 0.5, 2}, {"z", -9, 10, 0.5, 2},
        {"A", -67, 67, 1, 0}, {"B", -40, 43, 1, 0}, {"C", -36, 36, 1, 0},
    };
    for (int a = 0; a < 6; ++a) {
        double lo = 0;
        double hi = 0;
        std::string ends;
        ASSERT_TRUE(ReadRange(lines[a], axes[a].name, lo, hi, ends)) << lines[a];
        EXPECT_NEAR(lo, axes[a].lo, axes[a].tolerance) << lines[a];
        EXPECT_NEAR(hi, axes[a].hi, axes[a].tolerance) << lines[a];
        EXPECT_EQ(ends, "reach reach") << lines[a];
        const std::string number = lines[a].substr(0, lines[a].size() - ends.size() - 1);
        const std::size_t dot = number.find('.');
        if (axes[a].decimals == 0)
            EXPECT_EQ(dot, std::string::npos) << lines[a];
        else
            EXPECT_EQ(number.size() - number.rfind('.') - 1, 2u) << lines[a];
    }
    ASSERT_EQ(lines[6].rfind("volume ", 0), 0u) << lines[6];
    EXPECT_EQ(lines[6].size() - lines[6].rfind('.') - 1, 1u) << lines[6];
}

// The demo's section "limits" lies inside its reach on every axis: each
// room ends at a bound, and the volume is smaller than the reach's.
TEST(PoseWorkspace, DemoBoundsEndTheRoomAndCutTheVolume)
{
    CTempDir dir;
    const ToolRun bounded = RunTool({"--config", kDemo, "--workspace", "--step", "0.5"});
    ASSERT_EQ(bounded.status, 0) << bounded.error;
    const std::vector<std::string> lines = Lines(bounded.output);
    ASSERT_EQ(lines.size(), 7u) << bounded.output;
    const std::vector<std::string> expected = {
        "x -8.00 8.00 bound bound", "y -5.00 5.00 bound bound", "z -8.00 9.00 bound bound",
        "A -45 45 bound bound",     "B -35 35 bound bound",     "C -30 30 bound bound",
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), expected);

    const ToolRun reach = RunTool({"--config", DemoWithoutLimits(dir), "--workspace", "--step", "0.5"});
    ASSERT_EQ(reach.status, 0) << reach.error;
    EXPECT_LT(Volume(bounded.output), Volume(reach.output));
    EXPECT_GT(Volume(bounded.output), 0.0);
}

// The guide's workspace figures are a run's: bash scripts/guide-figures.sh
// writes them anew when the program's numbers change.
TEST(PoseWorkspace, GuideShowsTheFiguresOfARun)
{
    const ToolRun run = RunTool({"--config", kDemo, "--workspace"});
    ASSERT_EQ(run.status, 0) << run.error;
    const std::vector<std::string> lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 7u) << run.output;
    EXPECT_EQ(GuideFigure("workspace"), "\n```text\n" + run.output + "```\n");
    EXPECT_EQ(GuideFigure("volume"), lines[6].substr(7));
}

TEST(PoseWorkspace, CsvHoldsTheCountedPoints)
{
    CTempDir dir;
    const std::string csv = dir.File("points.csv");
    const ToolRun run = RunTool({"--config", kDemo, "--workspace", "--step", "0.5", "--csv", csv});
    ASSERT_EQ(run.status, 0) << run.error;
    const std::vector<std::string> lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 7u);
    const double volume = Volume(run.output);

    const std::vector<std::string> points = Lines(ReadTextFile(csv));
    EXPECT_NEAR(static_cast<double>(points.size()) * 0.125, volume, 0.05);
    bool centreFound = false;
    for (const std::string& point : points) {
        ASSERT_EQ(std::count(point.begin(), point.end(), ','), 2) << point;
        centreFound = centreFound || point == "0,21,0";
    }
    EXPECT_TRUE(centreFound);
}

// A start pose a move would not take is named instead of the lines: the
// servo that cannot reach it, or the axis whose bounds it is outside.
TEST(PoseWorkspace, StartPoseThatCannotBeTakenIsNamed)
{
    struct change {
        std::string from;
        std::string to;
        std::string output;
    };
    for (const change& c : {change{"position=0,21,0", "position=0,60,0", "unreachable: servo 1\n"},
                            change{"x_max=8\r\n", "x_max=-1\r\n", "out of bounds: axis X\n"}}) {
        CTempDir dir;
        std::string ini = ReadTextFile(kDemo);
        const std::size_t at = ini.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        ini.replace(at, c.from.size(), c.to);
        WriteTextFile(dir.File("start.ini"), ini);
        const ToolRun run = RunTool({"--config", dir.File("start.ini"), "--workspace"});
        EXPECT_EQ(run.status, 1) << c.to;
        EXPECT_EQ(run.output, c.output);
    }
}

TEST(PoseWorkspace, BadStepsAndMisplacedOptionsGetTheUsage)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--workspace", "--step", "0"},
             {"--workspace", "--step", "-1"},
             {"--workspace", "--step", "0,25"},
             {"--workspace", "--step", "nan"},
             {"--workspace", "--step"},
             {"--step", "0.5"},
             {"--csv", "x.csv"},
         }) {
        std::vector<std::string> withConfig{"--config", kDemo};
        withConfig.insert(withConfig.end(), args.begin(), args.end());
        const ToolRun run = RunTool(withConfig);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_NE(run.error.find("usage:"), std::string::npos) << args.back();
        EXPECT_EQ(run.output, "");
    }
}
