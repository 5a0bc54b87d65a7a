// kelmarind-pose --script: the dry run of a script, run as the program it is.

#include <gtest/gtest.h>

#include "childprocess.h"
#include "config/inifile.h"
#include "link/servocommands.h"
#include "model/hexapod.h"
#include "model/plattform.h"
#include "tempdir.h"

namespace {

const std::string kDemo = KELMARIND_EXAMPLES_DIR "/Kelmarind.ini";

struct toolRun {
    int status;
    std::string output;
    std::string error;
};

toolRun RunScript(const std::string& scriptPath)
{
    CChildProcess tool({KELMARIND_POSE_TOOL, "--config", kDemo, "--script", scriptPath});
    EXPECT_TRUE(tool.Started());
    tool.CloseInput();
    const int status = tool.Wait(20000);
    return {status, tool.Output(), tool.Error()};
}

// The demo's batch for a pose (orientation A, B, C).
std::string DemoBatch(const Vector3& position, const Vector3& orientation)
{
    CIniFile ini;
    ini.SetFileName(kDemo);
    EXPECT_TRUE(ini.ReadFile());
    ini.SetFileName("");
    CreateHexapod();
    thePlattform->SetPosition(position);
    thePlattform->SetOrientation(orientation);
    std::string batch;
    EXPECT_EQ(BuildServoBatch(batch), 0);
    DestroyHexapod();
    return batch;
}

}  // namespace

TEST(PoseToolScript, PrintsThePoseEachPartEndsOn)
{
    CTempDir dir;
    // 1 absolute; 2 skipped; 3 relative in three steps of -1; 4 beyond the
    // demo's bounds (checked first, as the program does) and out of reach;
    // 5 interpolated back from there (two steps); 6 A + 20 from 350 wraps to 10.
    WriteTextFile(dir.File("recordfile.txt"),
                  "[1]\r\nx=1\r\ny=21\r\nz=0\r\nrx=0\r\nry=0\r\nrz=0\r\nstarttime=0\r\nendtime=0\r\nmovement_type=0\r\n\r\n"
                  "[2]\r\nx=5\r\ny=21\r\nstarttime=100\r\nmovement_type=16\r\n\r\n"
                  "[3]\r\nx=-3\r\nstarttime=200\r\nendtime=400\r\nmovement_type=10\r\n\r\n"
                  "[4]\r\ny=60\r\nstarttime=500\r\n\r\n"
                  "[5]\r\ny=21\r\nstarttime=600\r\nendtime=700\r\nmovement_type=6\r\n\r\n"
                  "[6]\r\nry=350\r\ny=21\r\n\r\n"
                  "[7]\r\nry=20\r\nmovement_type=8\r\nfuction=turn\r\n\r\n"
                  "[9]\r\nx=9\r\n\r\n");
    const toolRun run = RunScript(dir.File("recordfile.txt"));
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.output, "1: " + DemoBatch({1, 21, 0}, {0, 0, 0}) + "\n"
                          "2: skipped\n"
                          "3: " + DemoBatch({-2, 21, 0}, {0, 0, 0}) + "\n"
                          "4: out of bounds: axis Y\n"
                          "5: " + DemoBatch({0, 21, 0}, {0, 0, 0}) + "\n"
                          "6: " + DemoBatch({0, 21, 0}, {350, 0, 0}) + "\n"
                          "7: " + DemoBatch({0, 21, 0}, {10, 0, 0}) + "\n");
}

TEST(PoseToolScript, AMissingScriptIsReportedAndTheStatusIsOne)
{
    CTempDir dir;
    const toolRun run = RunScript(dir.File("recordfile.txt"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.error.find("Fehler bei .GetStatus() von " + dir.File("recordfile.txt")), std::string::npos)
        << run.error;
}
