// The Maestro's bytes: the compact and the Pololu protocol, one Set Multiple
// Targets or six Set Targets, targets in quarter-microseconds as two 7-bit
// data bytes. The expected bytes follow the examples of the Maestro's
// serial command description (docs/controllers.md): servo 0 at 1500 µs is
// 84 00 70 2E, for device 12 AA 0C 04 00 70 2E.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "link/maestroencoder.h"
#include "support/pulseservos.h"

namespace {

using servoArray = std::array<servoPulseSettings, 6>;

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes += static_cast<char>(static_cast<std::uint8_t>(value));
    return bytes;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
        text += ' ';
    }
    return text;
}

const servoArray kInARow = ServosOnChannels({0, 1, 2, 3, 4, 5});
const servoArray kFromThree = ServosOnChannels({3, 4, 5, 6, 7, 8});
const servoArray kSwapped = ServosOnChannels({0, 1, 2, 3, 5, 4});

// 1500 µs everywhere: 6000 quarter-microseconds, 70 2E.
const servoTargets kMiddle{90.0, 90.0, 90.0, 90.0, 90.0, 90.0};
// 500, 1000.25, 1500, 2500, 2500 and 500 µs: 2000, 4001, 6000, 10000,
// 10000 and 2000 quarter-microseconds.
const servoTargets kSpread{0.0, 45.0225, 90.0, 180.0, 200.0, 300.0};

struct poseCase {
    const char* what;
    servoArray servos;
    maestroOptions options;
    servoTargets targets;
    std::string bytes;
};

}  // namespace

TEST(MaestroEncoder, EncodesAPoseInTheChosenCommandsAndProtocol)
{
    const maestroOptions multiple{true, -1};
    const maestroOptions single{false, -1};
    const poseCase cases[] = {
        {"six Set Targets with maestro_multi 0", kInARow, single, kMiddle,
         Bytes({0x84, 0, 0x70, 0x2E, 0x84, 1, 0x70, 0x2E, 0x84, 2, 0x70, 0x2E,
                0x84, 3, 0x70, 0x2E, 0x84, 4, 0x70, 0x2E, 0x84, 5, 0x70, 0x2E})},
        {"Set Multiple Targets from the first channel", kFromThree, multiple, kMiddle,
         Bytes({0x9F, 6, 3, 0x70, 0x2E, 0x70, 0x2E, 0x70, 0x2E, 0x70, 0x2E, 0x70, 0x2E, 0x70, 0x2E})},
        {"channels out of order take six Set Targets in servo order", kSwapped, multiple, kMiddle,
         Bytes({0x84, 0, 0x70, 0x2E, 0x84, 1, 0x70, 0x2E, 0x84, 2, 0x70, 0x2E,
                0x84, 3, 0x70, 0x2E, 0x84, 5, 0x70, 0x2E, 0x84, 4, 0x70, 0x2E})},
        {"quarter-microseconds, low seven bits first", kInARow, multiple, kSpread,
         Bytes({0x9F, 6, 0, 0x50, 0x0F, 0x21, 0x1F, 0x70, 0x2E, 0x10, 0x4E, 0x10, 0x4E, 0x50, 0x0F})},
        {"Pololu protocol, Set Targets", kInARow, {false, 12}, kMiddle,
         Bytes({0xAA, 12, 0x04, 0, 0x70, 0x2E, 0xAA, 12, 0x04, 1, 0x70, 0x2E, 0xAA, 12, 0x04, 2, 0x70, 0x2E,
                0xAA, 12, 0x04, 3, 0x70, 0x2E, 0xAA, 12, 0x04, 4, 0x70, 0x2E, 0xAA, 12, 0x04, 5, 0x70, 0x2E})},
        {"Pololu protocol, Set Multiple Targets, device 0", kFromThree, {true, 0}, kMiddle,
         Bytes({0xAA, 0, 0x1F, 6, 3, 0x70, 0x2E, 0x70, 0x2E, 0x70, 0x2E, 0x70, 0x2E, 0x70, 0x2E, 0x70, 0x2E})},
        {"Pololu protocol, highest device", kFromThree, {true, 127}, kMiddle,
         Bytes({0xAA, 127, 0x1F, 6, 3, 0x70, 0x2E, 0x70, 0x2E, 0x70, 0x2E, 0x70, 0x2E, 0x70, 0x2E, 0x70, 0x2E})},
    };
    for (const poseCase& c : cases) {
        const CMaestroEncoder encoder(c.servos, c.options);
        const std::string bytes = encoder.EncodePose(c.targets);
        EXPECT_EQ(Hex(bytes), Hex(c.bytes)) << c.what;
        EXPECT_EQ(encoder.BytesPerPose(), c.bytes.size()) << c.what;
    }
}

TEST(MaestroEncoder, EncodesOneServoAsOneSetTarget)
{
    servoArray servos = kFromThree;
    servos[2].fPulseMax = 2000.0;  // 180 degrees: 8000 quarter-microseconds, 40 3E
    const servoTargets targets{90.0, 90.0, 180.0, 90.0, 90.0, 90.0};
    const struct {
        maestroOptions options;
        std::string bytes;
    } cases[] = {
        {{true, -1}, Bytes({0x84, 5, 0x40, 0x3E})},
        {{false, -1}, Bytes({0x84, 5, 0x40, 0x3E})},
        {{true, 12}, Bytes({0xAA, 12, 0x04, 5, 0x40, 0x3E})},
    };
    for (const auto& c : cases) {
        const CMaestroEncoder encoder(servos, c.options);
        EXPECT_EQ(Hex(encoder.EncodeServo(targets, 2)), Hex(c.bytes)) << c.options.nDevice;
        EXPECT_EQ(encoder.EncodeServo(targets, -1), "");
        EXPECT_EQ(encoder.EncodeServo(targets, 6), "");
    }
}

// Over the whole range of angles, on a servo turned round: every data byte
// keeps its top bit clear (a set one would read as a command) and the two
// bytes give back the pulse in quarter-microseconds.
TEST(MaestroEncoder, TargetsDecodeToTheQuarterMicrosecondPulse)
{
    servoArray servos = kInARow;
    servos[0] = {0, 2400.0, -1000.0, 600.0, 2400.0};
    const CMaestroEncoder encoder(servos, {false, -1});
    for (double angle = -5.0; angle <= 365.0; angle += 0.013) {
        const servoTargets targets{angle, angle, angle, angle, angle, angle};
        const std::string bytes = encoder.EncodeServo(targets, 0);
        ASSERT_EQ(bytes.size(), 4u) << angle;
        const int low = static_cast<std::uint8_t>(bytes[2]);
        const int high = static_cast<std::uint8_t>(bytes[3]);
        ASSERT_LT(low, 0x80) << angle;
        ASSERT_LT(high, 0x80) << angle;
        EXPECT_DOUBLE_EQ((low | high << 7) / 4.0, RoundedPulse(servos[0], angle, 0.25)) << angle;
    }
}
