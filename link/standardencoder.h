#pragma once

#include <array>

#include "link/servoencoder.h"

// One servo's command value settings (section "servo%d"), as CServo holds them.
struct servoValueSettings {
    float fMinValue = 10.0f;     // lowest command value
    float fMaxValue = 200.0f;    // highest command value
    float fAngleFactor = 90.0f;  // "anglefactor": command units per 90 degrees
};

// One command of Kelmarind's own controller: servo number - 1 on the wire
// and the command value, "(m0105)".
std::string StandardServoCommand(int nWireServo, int nValue);

// Kelmarind's own controller: one ASCII command per servo,
// "(m" + (servo number - 1) + three-digit command value + ")", the value by
// the command value rule (ServoCommandValue); a pose is the six commands of
// servos 1 to 6, 42 bytes with the usual value range. Byte for byte what
// FormatServoCommand gives for the same angle.
//
// Threads: immutable once made (see IServoEncoder).
class CStandardEncoder : public IServoEncoder {
public:
    explicit CStandardEncoder(const std::array<servoValueSettings, 6>& servos);

    std::string EncodePose(const servoTargets& targets) const override;
    std::string EncodeServo(const servoTargets& targets, int nServo) const override;
    std::size_t BytesPerPose() const override;
    std::string Unit() const override { return "Wert"; }
    double Resolution() const override { return 1.0; }

private:
    std::array<servoValueSettings, 6> m_servos;
};
