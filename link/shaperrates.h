#pragma once

#include <array>

#include "link/servoshaper.h"
#include "model/motionlimits.h"

// The shaper's limits for the servos of section "limits": its speeds and
// accelerations are degrees of the lever, the shaper's command units, so
// each is scaled by the servo's angle factor (command units per 90 degrees).
// A servo whose factor is 0 (there is none) gets no limit.
CServoShaper::Rates ShaperRates(const motionLimits& limits, const std::array<float, 6>& angleFactors);
