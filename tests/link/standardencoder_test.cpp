// Kelmarind's own protocol through the encoder: byte for byte the commands
// the servos format themselves, on the demo's servos over every angle the
// kinematics can give and the ones it should not.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "config/inifile.h"
#include "link/servocommands.h"
#include "link/standardencoder.h"
#include "model/hexapod.h"
#include "model/servo.h"
#include "support/democonfiguration.h"

namespace {

class StandardEncoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ReadDemoConfiguration(m_ini));
        CreateHexapod();
        ASSERT_EQ(theServos.size(), 6u);
    }
    void TearDown() override { DestroyHexapod(); }

    static std::array<servoValueSettings, 6> ValueSettings()
    {
        std::array<servoValueSettings, 6> settings;
        for (std::size_t i = 0; i < settings.size(); ++i)
            settings[i] = {theServos[i]->m_fMinValue, theServos[i]->m_fMaxValue, theServos[i]->m_fAngleFactor};
        return settings;
    }

    CIniFile m_ini;
};

// Degrees as the kinematics gives them, in double: a sweep, the angles
// where the demo's factor of 95 steps to the next value and their nearest
// neighbours (where a float angle and a double one fall on either side of
// the step), the corners of the rule, and what no angle should be.
std::vector<double> SweptAngles()
{
    std::vector<double> angles{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), 180.0, 180.00002, 270.0, 270.00003};
    for (double angle = -10.0; angle <= 370.0; angle += 0.007)
        angles.push_back(angle);
    for (int value = 0; value <= 200; ++value) {
        const double step = value * 90.0 / 95.0;
        angles.insert(angles.end(), {std::nextafter(step, -1.0), step, std::nextafter(step, 400.0)});
    }
    return angles;
}

}  // namespace

TEST_F(StandardEncoderTest, SendsWhatTheServosFormatThemselves)
{
    const CStandardEncoder encoder(ValueSettings());
    // Each servo at its own angle, so that a servo's command taken from
    // another servo's settings or angle shows.
    const double offsets[6] = {0.0, 13.1, 27.3, 41.9, 55.7, 69.2};
    for (double angle : SweptAngles()) {
        servoTargets targets;
        std::string expected;
        for (int i = 0; i < 6; ++i) {
            targets[i] = angle + offsets[i];
            theServos[i]->m_fAngle = static_cast<float>(targets[i]);
            expected += FormatServoCommand(*theServos[i]);
        }
        ASSERT_EQ(encoder.EncodePose(targets), expected) << angle;
        for (int i = 0; i < 6; ++i)
            ASSERT_EQ(encoder.EncodeServo(targets, i), FormatServoCommand(*theServos[i])) << angle << " servo " << i;
    }
}

TEST_F(StandardEncoderTest, PlansTodaysBatchLength)
{
    EXPECT_EQ(CStandardEncoder(ValueSettings()).BytesPerPose(), static_cast<std::size_t>(kServoBatchLength));
    // A value range past three digits makes that servo's command longer.
    std::array<servoValueSettings, 6> wide = ValueSettings();
    wide[3].fMaxValue = 1000.0f;
    EXPECT_EQ(CStandardEncoder(wide).BytesPerPose(), static_cast<std::size_t>(kServoBatchLength + 1));
}

TEST_F(StandardEncoderTest, RefusesAServoItDoesNotHave)
{
    const CStandardEncoder encoder(ValueSettings());
    const servoTargets targets{};
    EXPECT_EQ(encoder.EncodeServo(targets, -1), "");
    EXPECT_EQ(encoder.EncodeServo(targets, 6), "");
}
