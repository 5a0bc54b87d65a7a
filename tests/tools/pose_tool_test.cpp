#include <gtest/gtest.h>

#include "childprocess.h"
#include "tempdir.h"

namespace {

struct PoseRun {
    int status;
    std::string output;
    std::string error;
};

PoseRun RunPoseTool(const std::vector<std::string>& args, const std::string& input, const std::string& dir = "")
{
    std::vector<std::string> argv{KELMARIND_POSE_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    CChildProcess tool(argv, dir);
    EXPECT_TRUE(tool.Started());
    tool.Write(input);
    tool.CloseInput();
    const int status = tool.Wait(10000);
    return {status, tool.Output(), tool.Error()};
}

const std::string kDemo = KELMARIND_EXAMPLES_DIR "/Kelmarind.ini";

}  // namespace

TEST(PoseTool, PrintsOneLinePerPose)
{
    const PoseRun run = RunPoseTool({"--config", kDemo},
                                    "0 21 0 0 0 0\n"
                                    "0,21,0,0,0,10\n"
                                    "  0\t21 , 0 0 0 0  \r\n"
                                    "0 60 0 0 0 0\n");
    EXPECT_EQ(run.status, 0) << run.error;
    const std::string centre = "(m0104)(m1105)(m2104)(m3105)(m4104)(m5105)";
    const std::vector<std::string> lines = {centre, "", centre, "out of bounds: axis Y"};
    size_t begin = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t end = run.output.find('\n', begin);
        ASSERT_NE(end, std::string::npos) << run.output;
        const std::string line = run.output.substr(begin, end - begin);
        if (!lines[i].empty())
            EXPECT_EQ(line, lines[i]);
        else
            EXPECT_EQ(line.size(), 42u) << line;
        begin = end + 1;
    }
    EXPECT_EQ(begin, run.output.size());
}

// What the program would not send: a pose outside the bounds of section
// "limits" (checked first, as the program does) or one a servo cannot reach.
TEST(PoseTool, SaysWhyAPoseWouldNotBeSent)
{
    const std::string demo = ReadTextFile(kDemo);
    const std::string unbounded = demo.substr(0, demo.find("[limits]"));
    const struct {
        const char* what;
        const std::string* config;
        const char* pose;
        const char* line;
    } cases[] = {
        {"x above x_max", &demo, "8.5 21 0 0 0 0", "out of bounds: axis X"},
        {"y far out", &demo, "0 60 0 0 0 0", "out of bounds: axis Y"},
        {"C below c_min", &demo, "0 21 0 0 0 -31", "out of bounds: axis C"},
        {"inside the bounds", &demo, "0 21 0 0 0 -29", nullptr},
        {"no limits: y far out", &unbounded, "0 60 0 0 0 0", "unreachable: servo 1"},
        {"no limits: x above the demo's x_max", &unbounded, "8.5 21 0 0 0 0", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        WriteTextFile(dir.File("Kelmarind.ini"), *c.config);
        const PoseRun run = RunPoseTool({}, std::string(c.pose) + "\n", dir.Path().string());
        EXPECT_EQ(run.status, 0) << run.error;
        if (c.line)
            EXPECT_EQ(run.output, std::string(c.line) + "\n");
        else
            EXPECT_EQ(run.output.size(), 43u) << run.output;
    }
}

TEST(PoseTool, ABadLineIsNamedAndSkippedAndTheStatusIsOne)
{
    const PoseRun run = RunPoseTool({"--config", kDemo},
                                    "0 21 0 0 0 0\n1 2 3\n0 21 0 0 0 zero\n0 21 0 0 0 0 7\nnan 21 0 0 0 0\n"
                                    "0 21 0 inf 0 0\n");
    EXPECT_EQ(run.status, 1);
    for (const char* line : {"line 2", "line 3", "line 4", "line 5", "line 6"})
        EXPECT_NE(run.error.find(line), std::string::npos) << line << ": " << run.error;
    EXPECT_EQ(run.output, "(m0104)(m1105)(m2104)(m3105)(m4104)(m5105)\n");
}

TEST(PoseTool, ReadsKelmarindIniInTheWorkingDirectoryAndNeverWritesIt)
{
    CTempDir dir;
    WriteTextFile(dir.File("Kelmarind.ini"), ReadTextFile(kDemo));
    const PoseRun run = RunPoseTool({}, "0 21 0 0 0 0\n", dir.Path().string());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "(m0104)(m1105)(m2104)(m3105)(m4104)(m5105)\n");
    EXPECT_EQ(ReadTextFile(dir.File("Kelmarind.ini")), ReadTextFile(kDemo));
}

TEST(PoseTool, AMissingConfigurationIsReportedNothingIsReachableAndTheStatusIsOne)
{
    CTempDir dir;
    const PoseRun run = RunPoseTool({}, "0 21 0 0 0 0\n", dir.Path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.error.find("Fehler bei .GetStatus() von Kelmarind.ini"), std::string::npos) << run.error;
    EXPECT_EQ(run.output, "unreachable: servo 1\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("Kelmarind.ini")));
}

TEST(PoseTool, AFileThatCannotBeReadGetsALineWithTheCause)
{
    CTempDir dir;
    std::filesystem::create_directory(dir.File("folder.ini"));
    const struct {
        std::vector<std::string> args;
        std::string cause;
    } cases[] = {
        {{"--config", dir.File("missing.ini")}, "Ursache: " + dir.File("missing.ini") + " ist nicht vorhanden."},
        {{"--config", dir.File("folder.ini")}, "Ursache: " + dir.File("folder.ini") + " ist ein Ordner."},
        {{"--script", dir.File("missing.txt")}, "Ursache: " + dir.File("missing.txt") + " ist nicht vorhanden."},
    };
    for (const auto& c : cases) {
        const PoseRun run = RunPoseTool(c.args, "", dir.Path().string());
        EXPECT_EQ(run.status, 1) << testing::PrintToString(c.args);
        EXPECT_NE(run.error.find("CIniFile::ReadFile()"), std::string::npos) << run.error;
        EXPECT_NE(run.error.find("kelmarind-pose: " + c.cause), std::string::npos) << run.error;
    }
}
