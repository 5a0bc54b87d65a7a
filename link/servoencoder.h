#pragma once

#include <array>
#include <cstddef>
#include <string>

// The last step of the way out: six servo targets in degrees become one
// controller's bytes. Nothing before an encoder knows a protocol, and the
// link writer after it paces the bytes by their length without reading them.
//
// Threads: an encoder is immutable once made; any thread may call it.

// Six servo angles in degrees, servo 1 first, as the kinematics gives them
// (0 to 360); each encoder applies the angle rule of its unit.
using servoTargets = std::array<double, 6>;

// One servo's calibration for the controllers that take pulse widths
// (section "servo%d").
struct servoPulseSettings {
    int nChannel = 0;           // "channel": the controller's channel, default number - 1
    double fPulseAt0 = 500.0;   // "pulse_at_0": µs at servo angle 0
    double fPulsePer90 = 1000.0;  // "pulse_per_90": µs per 90 degrees; negative turns round
    double fPulseMin = 500.0;   // "pulse_min": nothing is ever sent below
    double fPulseMax = 2500.0;  // "pulse_max": nothing is ever sent above
};

// The pulse for an angle before rounding, by the rule the command values
// follow: linear from 0 to 180 degrees, the pulse at 180 for angles up to
// 270 and the pulse at 0 above that, then clamped to pulse_min..pulse_max.
// NaN gives pulse_min.
double ExactPulse(const servoPulseSettings& servo, double fAngle);

// ExactPulse rounded to the nearest multiple of fStep µs (0.25 for the
// Maestro, 1 elsewhere), kept within pulse_min..pulse_max.
double RoundedPulse(const servoPulseSettings& servo, double fAngle, double fStep);

class IServoEncoder {
public:
    virtual ~IServoEncoder() = default;

    // The bytes of one whole pose.
    virtual std::string EncodePose(const servoTargets& targets) const = 0;
    // The bytes that set servo nServo (0 to 5) to targets[nServo] alone, as
    // the servo tester sends it; a protocol that has no single-servo command
    // sends the whole pose, the other five at their values in targets.
    virtual std::string EncodeServo(const servoTargets& targets, int nServo) const = 0;
    // The most bytes EncodePose can give (a text protocol's numbers vary in
    // length), for what is planned ahead: the line time of a pose, a glide
    // time. The writer paces by the real length of each pose.
    virtual std::size_t BytesPerPose() const = 0;
    // The unit the controller is told in ("Wert" for the command values,
    // "µs" for pulse widths) and the smallest step it resolves in that unit.
    virtual std::string Unit() const = 0;
    virtual double Resolution() const = 0;
};
