#include "link/servoencoder.h"

#include <algorithm>
#include <cmath>

double ExactPulse(const servoPulseSettings& servo, double fAngle)
{
    const double lo = std::min(servo.fPulseMin, servo.fPulseMax);
    const double hi = std::max(servo.fPulseMin, servo.fPulseMax);
    if (std::isnan(fAngle))
        return lo;
    double angle = fAngle;
    if (angle > 270.0)
        angle = 0.0;
    else if (angle > 180.0)
        angle = 180.0;
    const double pulse = servo.fPulseAt0 + servo.fPulsePer90 / 90.0 * angle;
    if (std::isnan(pulse))
        return lo;
    return std::clamp(pulse, lo, hi);
}

double RoundedPulse(const servoPulseSettings& servo, double fAngle, double fStep)
{
    const double exact = ExactPulse(servo, fAngle);
    if (!(fStep > 0.0))
        return exact;
    const double lo = std::min(servo.fPulseMin, servo.fPulseMax);
    const double hi = std::max(servo.fPulseMin, servo.fPulseMax);
    double rounded = std::round(exact / fStep) * fStep;
    // A limit between two steps: the nearest step inside it.
    if (rounded < lo)
        rounded += fStep;
    if (rounded > hi)
        rounded -= fStep;
    return rounded;
}
