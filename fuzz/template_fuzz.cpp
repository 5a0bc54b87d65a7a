// Reads arbitrary bytes as a pose template for home-made firmware: byte 0
// picks "template_bits" (sometimes one not allowed), byte 1 the servos'
// calibration, the next 48 bytes are six targets as raw doubles (NaN,
// infinities and denormals among them), the rest is the template. Whatever
// the template, parsing never crashes; a template taken encodes those
// targets and a fixed set of awkward ones within BytesPerPose bytes, the
// tester's single servo the same bytes as the pose; one refused comes with a
// message that names the key.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "link/templateencoder.h"

namespace {

// The command values' rule lives in the model with the servo, which this
// build does not hold; a stand-in with the same range is enough here, as the
// encoder only formats what the rule gives.
int ValueInRange(float fAngle, float fMinValue, float fMaxValue, float)
{
    const float lo = std::trunc(fMinValue);
    const float hi = std::trunc(fMaxValue);
    if (!(fAngle > lo))
        return static_cast<int>(lo);
    if (fAngle > hi)
        return static_cast<int>(hi);
    return static_cast<int>(std::trunc(fAngle));
}

std::array<templateServo, 6> Calibration(uint8_t choice)
{
    std::array<templateServo, 6> servos{};
    for (int i = 0; i < 6; ++i) {
        templateServo& servo = servos[i];
        servo.pulse.nChannel = i;
        switch ((choice + i) % 5) {
        case 0: break;  // the defaults
        case 1: servo.pulse = {i, 2500.0, -1000.0, 500.0, 2500.0}; break;
        case 2: servo.pulse = {i, 500.0, 1000.0, 900.3, 2100.7}; break;
        case 3:
            servo.pulse = {i, -100.0, 1000.0, -2000.0, -1.0};
            servo.value.fMinValue = -5.0f;
            servo.value.fMaxValue = 99.9f;
            break;
        case 4:
            servo.pulse = {i, 0.0, 1e12, -1e15, 1e15};
            servo.value.fMinValue = 0.0f;
            servo.value.fMaxValue = 100000.0f;
            servo.value.fAngleFactor = -7.0f;
            break;
        }
    }
    return servos;
}

void CheckPose(const CTemplateEncoder& encoder, const servoTargets& targets)
{
    const std::string pose = encoder.EncodePose(targets);
    if (pose.size() > encoder.BytesPerPose())
        abort();
    for (int servo = 0; servo < 6; ++servo)
        if (encoder.EncodeServo(targets, servo) != pose)
            abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int kBits[] = {8, 10, 12, 16, 24, 16, 9, 0};
    constexpr std::size_t kHeader = 2 + 6 * sizeof(double);
    if (size < kHeader)
        return 0;
    const int bits = kBits[data[0] % 8];
    const std::array<templateServo, 6> servos = Calibration(data[1]);
    servoTargets fromInput;
    std::memcpy(fromInput.data(), data + 2, sizeof fromInput);
    const std::string text(reinterpret_cast<const char*>(data + kHeader), size - kHeader);

    std::string error;
    const auto encoder = CTemplateEncoder::Make(text, bits, servos, ValueInRange, error);
    if (!encoder) {
        if (error.find("COM/template") == std::string::npos)
            abort();
        return 0;
    }
    if (!error.empty())
        abort();

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double huge = std::numeric_limits<double>::max();
    CheckPose(*encoder, fromInput);
    CheckPose(*encoder, {nan, inf, -inf, huge, -huge, tiny});
    CheckPose(*encoder, {-0.0, 90.0, 180.0, 270.0, 270.0001, 360.0});

    // The same text as a startup text: taken only without placeholders.
    std::string bytes;
    UnescapeTemplateText(text, "COM/startup", bytes, error);
    return 0;
}
