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
        {kVirtualController, {"--protocol"}, "--protocol needs a value"},
        {kVirtualController, {"--protocol", "dynamixel"},
         "unknown protocol dynamixel (standard, maestro, ssc32 or template)"},
        {kVirtualController, {"--template", "{p1}"}, "--template is for --protocol template"},
        {kVirtualController, {"--protocol", "maestro", "--template-bits", "8"}, "--template-bits is for --protocol template"},
        {kVirtualController, {"--protocol", "template"}, "--protocol template needs --template TEXT"},
        {kVirtualController, {"--protocol", "template", "--template", ""}, "--template: the template is empty"},
        {kVirtualController, {"--protocol", "template", "--template", "{q1}\\n"},
         "--template: Unbekannter Platzhalter {q1} in template={q1}\\n"},
        {kVirtualController, {"--protocol", "template", "--template", "{S1}", "--template-bits", "12"},
         "--template: Platzhalter {S1} braucht template_bits 8, 16 oder 24, nicht 12 in template={S1}"},
        {kVirtualController, {"--protocol", "template", "--template", "{p1}", "--template-bits", "9"},
         "--template-bits 9: not 8, 10, 12, 16 or 24"},
        {kVirtualController, {"--baud", "100000"},
         "--baud 100000: not one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400"},
        {kVirtualController, {"--baud", "9600x"},
         "--baud 9600x: not one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400"},
        {kVirtualController, {"--channels", "0,1,2,3,4,5"}, "--channels is for --protocol maestro or ssc32"},
        {kVirtualController, {"--protocol", "ssc32", "--channels", "0,1,2,3,4"},
         "--channels 0,1,2,3,4: not six channels separated by commas"},
        {kVirtualController, {"--protocol", "ssc32", "--channels", "0,1,2,3,4,5,6"},
         "--channels 0,1,2,3,4,5,6: not six channels separated by commas"},
        {kVirtualController, {"--protocol", "ssc32", "--channels", "0,1,,3,4,5"},
         "--channels 0,1,,3,4,5: not six channels separated by commas"},
        {kVirtualController, {"--protocol", "ssc32", "--channels", "26,27,28,29,30,32"},
         "--channels 26,27,28,29,30,32: channel 32 outside 0..31"},
        {kVirtualController, {"--protocol", "maestro", "--channels", "18,19,20,21,22,24"},
         "--channels 18,19,20,21,22,24: channel 24 outside 0..23"},
        {kVirtualController, {"--protocol", "maestro", "--channels", "0,1,2,3,1,5"},
         "--channels 0,1,2,3,1,5: channel 1 twice"},
        {kVirtualController, {"--protocol", "maestro", "--device", "128"}, "--device 128: not a device number 0..127"},
        {kVirtualController, {"--protocol", "ssc32", "--device", "12"}, "--device is for --protocol maestro"},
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
