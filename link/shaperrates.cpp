#include "link/shaperrates.h"

#include <cmath>

CServoShaper::Rates ShaperRates(const motionLimits& limits, const std::array<float, 6>& angleFactors)
{
    CServoShaper::Rates rates{};
    for (std::size_t n = 0; n < rates.size(); ++n) {
        const float unitsPerDegree = std::fabs(angleFactors[n]) / 90.0f;
        rates[n].fSpeed = limits.speed[n] * unitsPerDegree;
        rates[n].fAccel = limits.accel[n] * unitsPerDegree;
    }
    return rates;
}
