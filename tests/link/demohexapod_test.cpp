// The demo hexapod in examples/ must be a good first experience: the centre
// pose sends values near the middle of the servo range, and every move
// command can go several steps from the centre.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "config/inifile.h"
#include "link/servocommands.h"
#include "model/hexapod.h"
#include "model/motioncore.h"
#include "model/plattform.h"
#include "model/servo.h"

namespace {

class DemoHexapodTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
        ASSERT_TRUE(m_ini.ReadFile());
        m_ini.SetFileName("");
        CreateHexapod();
        ASSERT_NE(thePlattform, nullptr);
        ASSERT_EQ(theServos.size(), 6u);
    }
    void TearDown() override { DestroyHexapod(); }

    // Records whether each move's batch could be built.
    struct reachOutput : IMotionOutput {
        bool bLastReachable = false;
        int SendAllServos(std::uint64_t) override
        {
            std::string batch;
            const int nUnreachable = BuildServoBatch(batch);
            bLastReachable = nUnreachable == 0;
            return nUnreachable;
        }
    };

    CIniFile m_ini;
    reachOutput m_output;
    CMotionCore m_core{&m_output};
};

}  // namespace

TEST_F(DemoHexapodTest, CentreSendsValuesNearTheMiddleOfTheRange)
{
    ExecuteCommand(ID_MOVE_CENTER, 1.0f);
    ASSERT_TRUE(m_output.bLastReachable);
    for (CServo* servo : theServos) {
        const int value = CommandValue(*servo);
        EXPECT_GE(value, 80) << servo->m_strName;
        EXPECT_LE(value, 130) << servo->m_strName;
    }
}

TEST_F(DemoHexapodTest, EveryMoveReachesThreeStepsFromTheCentre)
{
    for (int command = ID_MOVE_LEFT; command <= ID_ROTATE_Z_RIGHT; ++command) {
        ExecuteCommand(ID_MOVE_CENTER, 1.0f);
        for (int step = 1; step <= 3; ++step) {
            ExecuteCommand(command, 1.0f);
            EXPECT_TRUE(m_output.bLastReachable) << "command " << command << " step " << step;
        }
    }
}
