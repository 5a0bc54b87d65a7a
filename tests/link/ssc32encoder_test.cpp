// The SSC-32's group moves: "#<channel>P<µs>" for each servo in servo order,
// "T<ms>" unless the time is 0, and the carriage return every command of the
// SSC-32 ends with (docs/controllers.md).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "link/ssc32encoder.h"
#include "support/pulseservos.h"

namespace {

using servoArray = std::array<servoPulseSettings, 6>;

const servoArray kInARow = ServosOnChannels({0, 1, 2, 3, 4, 5});
const servoArray kScattered = ServosOnChannels({31, 16, 2, 0, 10, 5});

servoArray WithReversedFirst()
{
    servoArray servos = kInARow;
    servos[0].fPulseAt0 = 2400.0;
    servos[0].fPulsePer90 = -1000.0;
    return servos;
}

const servoTargets kMiddle{90.0, 90.0, 90.0, 90.0, 90.0, 90.0};

}  // namespace

TEST(Ssc32Encoder, EncodesAPoseAsOneGroupMove)
{
    const struct {
        const char* what;
        servoArray servos;
        int nTimeMs;
        servoTargets targets;
        const char* text;
    } cases[] = {
        {"a group move with its time", kInARow, 45, {90.0, 100.8, 88.2, 90.0, 80.1, 90.0},
         "#0P1500#1P1620#2P1480#3P1500#4P1390#5P1500T45\r"},
        {"time 0 leaves T out", kInARow, 0, kMiddle, "#0P1500#1P1500#2P1500#3P1500#4P1500#5P1500\r"},
        {"servo order, not channel order", kScattered, 20, kMiddle,
         "#31P1500#16P1500#2P1500#0P1500#10P1500#5P1500T20\r"},
        {"whole microseconds within the limits", kInARow, 65535, {0.0, 45.0225, 0.0459, 180.0, 200.0, 300.0},
         "#0P500#1P1000#2P501#3P2500#4P2500#5P500T65535\r"},
        {"a servo turned round", WithReversedFirst(), 7, {45.0, 0.0, 0.0, 0.0, 0.0, 0.0},
         "#0P1900#1P500#2P500#3P500#4P500#5P500T7\r"},
    };
    for (const auto& c : cases) {
        const CSsc32Encoder encoder(c.servos, c.nTimeMs);
        EXPECT_EQ(encoder.EncodePose(c.targets), c.text) << c.what;
    }
}

TEST(Ssc32Encoder, EncodesOneServoWithoutTime)
{
    const CSsc32Encoder encoder(kScattered, 45);
    const servoTargets targets{0.0, 100.8, 0.0, 0.0, 0.0, 0.0};
    EXPECT_EQ(encoder.EncodeServo(targets, 1), "#16P1620\r");
    EXPECT_EQ(encoder.EncodeServo(targets, 0), "#31P500\r");
    EXPECT_EQ(encoder.EncodeServo(targets, -1), "");
    EXPECT_EQ(encoder.EncodeServo(targets, 6), "");
}

// The planned length is the longest pose there is: a shorter bound would
// make a glide time or a line time too short.
TEST(Ssc32Encoder, BytesPerPoseIsTheLongestPose)
{
    const struct {
        const char* what;
        servoArray servos;
        int nTimeMs;
    } cases[] = {
        {"channels of one digit, T", kInARow, 45},
        {"channels of two digits, no T", kScattered, 0},
        {"a servo turned round", WithReversedFirst(), 1000},
    };
    for (const auto& c : cases) {
        const CSsc32Encoder encoder(c.servos, c.nTimeMs);
        std::size_t longest = 0;
        for (double angle = -1.0; angle <= 361.0; angle += 0.5) {
            const servoTargets targets{angle, angle, angle, angle, angle, angle};
            longest = std::max(longest, encoder.EncodePose(targets).size());
        }
        EXPECT_EQ(encoder.BytesPerPose(), longest) << c.what;
    }
}
