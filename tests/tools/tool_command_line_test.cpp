// What every tool answers alike, as command-line programs do: --help and
// --version on standard output, and a wrong argument named in one line on
// standard error before the usage, with status 2.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/programrun.h"
#include "tempdir.h"

namespace {

using namespace std::chrono_literals;

struct tool {
    std::string name;
    std::string path;
};

const tool kPose{"kelmarind-pose", KELMARIND_POSE_TOOL};
const tool kVirtualController{"kelmarind-virtual-controller", KELMARIND_VIRTUAL_CONTROLLER};
const tool kStlGen{"kelmarind-stlgen", KELMARIND_STLGEN};

programOutput RunTool(const tool& program, const std::vector<std::string>& args, const std::string& folder)
{
    std::vector<std::string> argv{program.path};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgramForOutput(argv, folder, {}, 60s);
}

}  // namespace

TEST(ToolCommandLine, HelpAndVersionGoToStandardOutput)
{
    CTempDir folder;
    for (const tool& program : {kPose, kVirtualController, kStlGen}) {
        SCOPED_TRACE(program.name);
        const programOutput help = RunTool(program, {"--help"}, folder.Path().string());
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.output.find("sage: " + program.name + " "), std::string::npos) << help.output;
        EXPECT_EQ(help.error, "");

        const programOutput version = RunTool(program, {"--version"}, folder.Path().string());
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.output, program.name + " " KELMARIND_VERSION "\n");
        EXPECT_EQ(version.error, "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(ToolCommandLine, AWrongArgumentIsNamedInOneLineBeforeTheUsage)
{
    const struct {
        const tool& program;
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {kPose, {"--bogus"}, "unknown option --bogus"},
        {kPose, {"stray"}, "unexpected argument stray"},
        {kPose, {"--script", "s.txt", "-x"}, "unknown option -x"},
        {kPose, {"--config"}, "--config needs a file name"},
        {kPose, {"--workspace", "--plot"}, "--plot needs a file name"},
        {kPose, {"--workspace", "--step", "0"}, "--step needs a positive number of cm"},
        {kPose, {"--csv", "points.csv"}, "--step and --csv go with --workspace"},
        {kPose, {"--workspace", "--script", "s.txt"}, "--workspace plays no --script"},
        {kPose, {"--plot", "p.svg"}, "--plot draws a --script or the --workspace"},
        {kVirtualController, {"--bogus"}, "unknown option --bogus"},
        {kVirtualController, {"/dev/pts/3"}, "unexpected argument /dev/pts/3"},
        {kVirtualController, {"--line-speed", "--link"}, "--link needs a PATH"},
        {kStlGen, {"--bogus"}, "unknown option --bogus"},
        {kStlGen, {}, "no FOLDER given"},
        {kStlGen, {"a", "b"}, "only one FOLDER is possible"},
    };
    CTempDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.name + " " + testing::PrintToString(c.args));
        const std::string usage = RunTool(c.program, {"--help"}, folder.Path().string()).output;
        const programOutput run = RunTool(c.program, c.args, folder.Path().string());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.error, c.program.name + ": " + c.line + "\n\n" + usage);
    }
    // Nothing was made: no folder named after an option, no file.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}
