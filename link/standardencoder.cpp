#include "link/standardencoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/servo.h"

std::string StandardServoCommand(int nWireServo, int nValue)
{
    char text[32];
    std::snprintf(text, sizeof text, "(m%d%03d)", nWireServo, nValue);
    return text;
}

CStandardEncoder::CStandardEncoder(const std::array<servoValueSettings, 6>& servos) : m_servos(servos)
{
}

std::string CStandardEncoder::EncodePose(const servoTargets& targets) const
{
    std::string text;
    for (std::size_t i = 0; i < m_servos.size(); ++i)
        text += EncodeServo(targets, static_cast<int>(i));
    return text;
}

std::string CStandardEncoder::EncodeServo(const servoTargets& targets, int nServo) const
{
    if (nServo < 0 || nServo >= static_cast<int>(m_servos.size()))
        return {};
    const servoValueSettings& servo = m_servos[nServo];
    // Beyond float's range the conversion is undefined: such an angle is
    // far past either end, where the value rule gives the same as at float's end.
    const double largest = std::numeric_limits<float>::max();
    const double target = targets[nServo];
    const float angle = std::isnan(target) ? std::numeric_limits<float>::quiet_NaN()
                                           : static_cast<float>(std::clamp(target, -largest, largest));
    const int nValue = ServoCommandValue(angle, servo.fMinValue, servo.fMaxValue, servo.fAngleFactor);
    return StandardServoCommand(nServo, nValue);
}

std::size_t CStandardEncoder::BytesPerPose() const
{
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < m_servos.size(); ++i) {
        // A value lies between the two ends of the range, so the longer of
        // their commands is the longest this servo's can be.
        const int nServo = static_cast<int>(i);
        const int lo = static_cast<int>(std::trunc(m_servos[i].fMinValue));
        const int hi = static_cast<int>(std::trunc(m_servos[i].fMaxValue));
        bytes += std::max(StandardServoCommand(nServo, lo).size(), StandardServoCommand(nServo, hi).size());
    }
    return bytes;
}
