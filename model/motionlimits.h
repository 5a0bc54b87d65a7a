#pragma once

#include <array>
#include <string>
#include <vector>

#include "values/vector3.h"

class CIniFile;

// How fast the levers may turn and where the platform may go, from section
// "limits" of the configuration. A missing key means no limit of that kind;
// without the section nothing is limited and the machine behaves as it
// always did.
//
//   speed, accel             degrees per second (squared), every servo
//   speed1..6, accel1..6     the same for one servo, overriding the above
//   x_min .. z_max           cm, absolute bounds of the position
//   a_min .. c_max           degrees, absolute bounds of the orientation;
//                            an angle counts from -180 to 180, so
//                            a_min=-20, a_max=20 allows 340 to 360 and 0 to 20

// cm: no desk hexapod has a position, a length or a bound beyond 10 m. Such
// a value in the configuration is a mistake (1e30 for 10), and is refused
// with a message instead of leaving the view empty.
inline constexpr float kDeskHexapodReach = 1000.0f;

// The bounds of one pose axis. X, Y, Z, A, B, C in this order.
struct axisBounds {
    bool bMin = false;
    bool bMax = false;
    float fMin = 0.0f;
    float fMax = 0.0f;

    friend bool operator==(const axisBounds&, const axisBounds&) = default;
};

struct motionLimits {
    std::array<float, 6> speed{};  // degrees per second; 0 = no limit
    std::array<float, 6> accel{};  // degrees per second squared; 0 = no limit
    std::array<axisBounds, 6> bounds{};

    bool HasRates() const;
    bool HasBounds() const;
};

// Reads section "limits". A value that makes no sense (not a number, zero,
// negative, not finite, a minimum above its maximum) is left out and noted in
// problems, one German line naming the key.
motionLimits ReadMotionLimits(const CIniFile& ini, std::vector<std::string>& problems);

// The first axis (0 = X ... 5 = C) of the pose outside its bounds, or -1.
int AxisOutOfBounds(const motionLimits& limits, const Pose& pose);

// Whether value (cm, or degrees in any turn) lies within the bounds of axis.
bool WithinAxisBounds(const motionLimits& limits, int axis, float value);

// "X", "Y", "Z", "A", "B" or "C".
const char* AxisName(int axis);
