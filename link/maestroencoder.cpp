#include "link/maestroencoder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint8_t kSetTarget = 0x84;
constexpr std::uint8_t kSetMultipleTargets = 0x9F;
constexpr std::uint8_t kPololuStart = 0xAA;
constexpr std::uint8_t kDataBits = 0x7F;
// Two data bytes of seven bits carry at most 14 bits.
constexpr long kLargestTarget = (1L << 14) - 1;

char Byte(int value)
{
    return static_cast<char>(static_cast<std::uint8_t>(value));
}

}  // namespace

CMaestroEncoder::CMaestroEncoder(const std::array<servoPulseSettings, 6>& servos, maestroOptions options)
    : m_servos(servos), m_options(options)
{
}

bool CMaestroEncoder::SendsMultipleTargets() const
{
    if (!m_options.bMultipleTargets)
        return false;
    for (std::size_t i = 1; i < m_servos.size(); ++i)
        if (m_servos[i].nChannel != m_servos[0].nChannel + static_cast<int>(i))
            return false;
    return true;
}

void CMaestroEncoder::AppendCommand(std::string& bytes, std::uint8_t command, const std::string& data) const
{
    if (m_options.nDevice >= 0) {
        bytes += Byte(kPololuStart);
        bytes += Byte(m_options.nDevice & kDataBits);
        bytes += Byte(command & kDataBits);
    } else {
        bytes += Byte(command);
    }
    bytes += data;
}

std::string CMaestroEncoder::TargetBytes(int nServo, double fAngle) const
{
    const double pulse = RoundedPulse(m_servos[nServo], fAngle, kQuarterMicrosecond);
    const long target = std::clamp(std::lround(pulse / kQuarterMicrosecond), 0L, kLargestTarget);
    return {Byte(target & kDataBits), Byte((target >> 7) & kDataBits)};
}

std::string CMaestroEncoder::EncodePose(const servoTargets& targets) const
{
    std::string bytes;
    if (SendsMultipleTargets()) {
        std::string data{Byte(static_cast<int>(m_servos.size())), Byte(m_servos[0].nChannel & kDataBits)};
        for (std::size_t i = 0; i < m_servos.size(); ++i)
            data += TargetBytes(static_cast<int>(i), targets[i]);
        AppendCommand(bytes, kSetMultipleTargets, data);
        return bytes;
    }
    for (std::size_t i = 0; i < m_servos.size(); ++i)
        bytes += EncodeServo(targets, static_cast<int>(i));
    return bytes;
}

std::string CMaestroEncoder::EncodeServo(const servoTargets& targets, int nServo) const
{
    if (nServo < 0 || nServo >= static_cast<int>(m_servos.size()))
        return {};
    std::string bytes;
    AppendCommand(bytes, kSetTarget,
                  Byte(m_servos[nServo].nChannel & kDataBits) + TargetBytes(nServo, targets[nServo]));
    return bytes;
}

std::size_t CMaestroEncoder::BytesPerPose() const
{
    const std::size_t address = m_options.nDevice >= 0 ? 3 : 1;
    if (SendsMultipleTargets())
        return address + 2 + 2 * m_servos.size();
    return m_servos.size() * (address + 3);
}
