// The angles of the replies to other programs, counted from -180 to 180
// whichever count the move gave; the platform itself keeps 0 to 360.

#include <gtest/gtest.h>

#include <string>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "model/hexapod.h"
#include "model/motioncore.h"
#include "net/networkcommands.h"
#include "support/democonfiguration.h"

namespace {

class PoseAnglesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ReadDemoConfiguration(m_ini));
        CreateHexapod();
    }
    void TearDown() override { DestroyHexapod(); }

    std::string Run(const std::string& line)
    {
        clientState client;
        return m_commands.Run(ParseCommandLine(line), client, 1);
    }

    CFakeMessageBox m_messages;
    CIniFile m_ini;
    CMotionCore m_core;  // no bounds, no line: every finite pose is taken into the model
    CNetworkCommands m_commands{m_core, nullptr, nullptr};
};

}  // namespace

TEST_F(PoseAnglesTest, PoseRepliesCountAnglesFromMinus180To180)
{
    struct row {
        const char* move;
        const char* angles;  // as POSE? gives them
    };
    const row rows[] = {
        {"MOVE 0 21 0 -9 0 0", "A=-9.000 B=0.000 C=0.000"},
        {"MOVE 0 21 0 351 0 0", "A=-9.000 B=0.000 C=0.000"},
        {"MOVE 0 21 0 0 -12.5 347.5", "A=0.000 B=-12.500 C=-12.500"},
        {"MOVE 0 21 0 180 -180 540", "A=180.000 B=180.000 C=180.000"},
        {"MOVE 0 21 0 181 179 -181", "A=-179.000 B=179.000 C=179.000"},
        {"MOVE 0 21 0 360 -360 720", "A=0.000 B=0.000 C=0.000"},
        // Just below a whole turn rounds to zero, without a sign.
        {"MOVE 0 21 0 359.9999 -0.0001 0.0001", "A=0.000 B=0.000 C=0.000"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(Run(r.move), "ERR link closed") << r.move;
        const std::string pose = Run("POSE?");
        EXPECT_NE(pose.find(std::string("y=21.000 z=0.000 ") + r.angles + " reachable="), std::string::npos)
            << r.move << ": " << pose;
    }
}

// MOVEREL adds to the pose as POSE? shows it, in either count.
TEST_F(PoseAnglesTest, RelativeMovesCrossZeroInEitherCount)
{
    Run("MOVE 0 21 0 5 0 0");
    Run("MOVEREL 0 0 0 -14 0 0");
    EXPECT_NE(Run("POSE?").find(" A=-9.000 "), std::string::npos);
    Run("MOVEREL 0 0 0 346 0 0");
    EXPECT_NE(Run("POSE?").find(" A=-23.000 "), std::string::npos);
}
