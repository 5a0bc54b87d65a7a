#pragma once

#include <array>

#include "link/servoencoder.h"

// A Lynxmotion SSC-32 or SSC-32U: ASCII, pulse widths in whole
// microseconds. A pose is one group move, "#<channel>P<µs>" for each servo
// in servo order, then "T<ms>" and a carriage return; the controller starts
// all six together and spreads the move over T, so with T as long as a
// batch takes on the line the servos glide from batch to batch instead of
// jumping.
//
// Threads: immutable once made (see IServoEncoder).
class CSsc32Encoder : public IServoEncoder {
public:
    // nTimeMs: the group move's T ("ssc32_time"), 0 to leave T out. Whoever
    // makes the encoder knows the baud rate and passes the default, the line
    // time of one batch rounded up.
    CSsc32Encoder(const std::array<servoPulseSettings, 6>& servos, int nTimeMs);

    std::string EncodePose(const servoTargets& targets) const override;
    // "#<channel>P<µs>" and the carriage return, without T: a single servo
    // goes as fast as it can, as the servo tester expects.
    std::string EncodeServo(const servoTargets& targets, int nServo) const override;
    std::size_t BytesPerPose() const override;
    std::string Unit() const override { return "µs"; }
    double Resolution() const override { return kWholeMicrosecond; }

    static constexpr double kWholeMicrosecond = 1.0;

private:
    std::string ServoMove(int nServo, double fAngle) const;

    std::array<servoPulseSettings, 6> m_servos;
    int m_nTimeMs;
};
