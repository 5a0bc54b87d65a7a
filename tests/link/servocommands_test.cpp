#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "config/inifile.h"
#include "link/serialcom.h"
#include "link/servocommands.h"
#include "model/hexapod.h"
#include "model/servo.h"
#include "support/polluntil.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace {

class ServoCommandsTest : public ::testing::Test {
protected:
    ~ServoCommandsTest() override { DestroyHexapod(); }
    CServo& MakeServos(int count)
    {
        for (int i = 0; i < count; ++i)
            m_servos.push_back(std::make_unique<CServo>());
        return *theServos.front();
    }
    CIniFile m_ini;
    std::vector<std::unique_ptr<CServo>> m_servos;
};

}  // namespace

TEST_F(ServoCommandsTest, CommandValueMapsTheAngleIntoTheServoRange)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float factor;
        float angle;
        int value;
    } cases[] = {
        {90, 90, 100},   {100, 170, 198}, {120, 170, 200}, {50, 0, 10},   {200, 0, 10},
        {90, 185, 200},  {90, 271, 10},   {90, 270, 200},  {0, 90, 10},   {0, 180, 10},
        {95, 180, 200},  {90, 360, 10},   {90, 180.5f, 200},
        // Values no float-to-integer conversion could take end at the nearer end.
        {90, nan, 10},   {nan, 90, 10},   {90, inf, 10},   {90, -inf, 10},  {1e30f, 90, 200},
        {-1e30f, 90, 10}, {90, -1e30f, 10},
    };
    CServo& servo = MakeServos(1);
    for (const Case& c : cases) {
        servo.m_fAngleFactor = c.factor;
        servo.m_fAngle = c.angle;
        EXPECT_EQ(CommandValue(servo), c.value) << "factor " << c.factor << " angle " << c.angle;
    }
}

TEST_F(ServoCommandsTest, CommandTextCarriesTheServoIndexAndThreeDigits)
{
    MakeServos(6);
    CServo& first = *theServos[0];
    first.m_fAngleFactor = 90;
    first.m_fAngle = 90;
    EXPECT_EQ(FormatServoCommand(first), "(m0100)");
    first.m_fAngle = 0;
    EXPECT_EQ(FormatServoCommand(first), "(m0010)");
    CServo& sixth = *theServos[5];
    sixth.m_fAngle = 200;
    EXPECT_EQ(FormatServoCommand(sixth), "(m5200)");
}

TEST_F(ServoCommandsTest, NothingIsComputedOrSentWhileTheLinkIsClosed)
{
    // The demo hexapod, so every servo could compute its angle, and a
    // controller on "COM1" that receives whatever is written.
    m_ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
    ASSERT_TRUE(m_ini.ReadFile());
    m_ini.SetFileName("");
    CreateHexapod();
    ASSERT_EQ(theServos.size(), 6u);
    CVirtualController controller;
    ASSERT_TRUE(controller.Start());
    m_ini.SetString("COM", "device1", controller.SlavePath(), true);
    CSerialCom link;
    ASSERT_TRUE(link.OpenPort(1));
    ASSERT_TRUE(SendAllServos(link));  // open: the batch goes out
    ASSERT_TRUE(controller.WaitForBatches(1, kHangTimeout));
    link.ClosePort();

    CServo& first = *theServos.front();
    first.m_fAngle = 42;
    EXPECT_FALSE(SendAllServos(link));
    SendServo(link, first);
    EXPECT_EQ(first.m_fAngle, 42) << "an angle was computed with the link closed";

    // Reopened, one servo's command follows the first batch directly: the
    // closed link wrote nothing in between.
    ASSERT_TRUE(link.OpenPort(1));
    SendServo(link, first);
    ASSERT_TRUE(controller.WaitForReceived(kServoBatchLength + kServoCommandLength, kHangTimeout));
    const std::string received = controller.Received();
    EXPECT_EQ(received.substr(kServoBatchLength), FormatServoCommand(first));
}

TEST_F(ServoCommandsTest, WithoutAPlatformTheFirstServoFails)
{
    MakeServos(6);
    std::string batch;
    EXPECT_EQ(BuildServoBatch(batch), 1);
}
