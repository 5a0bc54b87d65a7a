#include "link/ssc32encoder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char kEnd = '\r';

std::string PulseText(double fPulse)
{
    return std::to_string(std::lround(fPulse));
}

}  // namespace

CSsc32Encoder::CSsc32Encoder(const std::array<servoPulseSettings, 6>& servos, int nTimeMs)
    : m_servos(servos), m_nTimeMs(nTimeMs)
{
}

std::string CSsc32Encoder::ServoMove(int nServo, double fAngle) const
{
    const servoPulseSettings& servo = m_servos[nServo];
    return "#" + std::to_string(servo.nChannel) + "P" +
           PulseText(RoundedPulse(servo, fAngle, kWholeMicrosecond));
}

std::string CSsc32Encoder::EncodePose(const servoTargets& targets) const
{
    std::string text;
    for (std::size_t i = 0; i < m_servos.size(); ++i)
        text += ServoMove(static_cast<int>(i), targets[i]);
    if (m_nTimeMs > 0)
        text += "T" + std::to_string(m_nTimeMs);
    return text + kEnd;
}

std::string CSsc32Encoder::EncodeServo(const servoTargets& targets, int nServo) const
{
    if (nServo < 0 || nServo >= static_cast<int>(m_servos.size()))
        return {};
    return ServoMove(nServo, targets[nServo]) + kEnd;
}

std::size_t CSsc32Encoder::BytesPerPose() const
{
    std::size_t bytes = 1;  // the carriage return
    if (m_nTimeMs > 0)
        bytes += 1 + std::to_string(m_nTimeMs).size();
    for (const servoPulseSettings& servo : m_servos) {
        // Every rounded pulse lies between the limits, so the longer of
        // their texts is the longest a pulse can take.
        const std::size_t pulse = std::max(PulseText(std::min(servo.fPulseMin, servo.fPulseMax)).size(),
                                           PulseText(std::max(servo.fPulseMin, servo.fPulseMax)).size());
        bytes += 2 + std::to_string(servo.nChannel).size() + pulse;
    }
    return bytes;
}
