#pragma once

#include <array>
#include <cstdint>

#include "link/servoencoder.h"

// A Pololu Maestro: binary commands, targets in quarter-microseconds, each
// sent as two data bytes of seven bits (low bits first), because every data
// byte must keep its top bit clear for the command bytes to stand out.
//
// A pose goes as one Set Multiple Targets when the six channels follow each
// other (servo 1 on the lowest), which only the Mini Maestro knows and which
// can be switched off for the Micro Maestro; otherwise as six Set Targets.
// With a device number every command travels in the Pololu protocol, so
// that one Maestro among several on a shared line takes it.
//
// Threads: immutable once made (see IServoEncoder).
struct maestroOptions {
    bool bMultipleTargets = true;  // "maestro_multi"
    int nDevice = -1;              // "maestro_device" 0 to 127; -1 for the compact protocol
};

class CMaestroEncoder : public IServoEncoder {
public:
    CMaestroEncoder(const std::array<servoPulseSettings, 6>& servos, maestroOptions options);

    std::string EncodePose(const servoTargets& targets) const override;
    std::string EncodeServo(const servoTargets& targets, int nServo) const override;
    std::size_t BytesPerPose() const override;
    std::string Unit() const override { return "µs"; }
    double Resolution() const override { return kQuarterMicrosecond; }

    static constexpr double kQuarterMicrosecond = 0.25;

private:
    // Appends the command byte and its data in the protocol chosen.
    void AppendCommand(std::string& bytes, std::uint8_t command, const std::string& data) const;
    // The target's two data bytes for servo nServo at fAngle.
    std::string TargetBytes(int nServo, double fAngle) const;
    bool SendsMultipleTargets() const;

    std::array<servoPulseSettings, 6> m_servos;
    maestroOptions m_options;
};
