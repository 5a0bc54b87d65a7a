#pragma once

#include <cmath>

#include "model/servokinematics.h"
#include "values/vector3.h"

// One servo's angle in double precision from the same float inputs as the
// program: the yardstick for how many digits the float solver keeps
// (tests/model/intersection_conditioning_test.cpp and
// bench/intersection_accuracy_bench.cpp). It solves geometrically, along and
// across the direction to the link point, so it has no preferred axis; the
// lever position it picks is the one the servo's "usedangle" means: 1 the
// solution reached from the link point's direction turning clockwise, 2
// counter-clockwise.
namespace doublekinematics {

struct solution {
    bool reached = false;  // the strut reaches the lever plane and the circles cross
    double angle = 0.0;    // servo angle, degrees, 0 to 360
    // Half the chord between the two solutions over the lever length: 1 for
    // circles crossing at right angles, towards 0 where they only touch and
    // the angle depends steeply on every input.
    double margin = 0.0;
    double px = 0.0;  // the link point in the housing frame
    double py = 0.0;
    double pz = 0.0;
};

inline solution Solve(const servoGeometry& g, const Vector3& w)
{
    solution result;
    const rotationTrig& t = g.housingTrig;
    const double dx = static_cast<double>(w.x) - g.position.x;
    const double dy = static_cast<double>(w.y) - g.position.y;
    const double dz = static_cast<double>(w.z) - g.position.z;
    const double z2 = dx * t.sinA + dz * t.cosA;
    const double x1 = dx * t.cosA - dz * t.sinA;
    const double y1 = dy * t.cosB + z2 * t.sinB;
    result.pz = -dy * t.sinB + z2 * t.cosB;
    result.px = x1 * t.cosC + y1 * t.sinC;
    result.py = y1 * t.cosC - x1 * t.sinC;

    const double link = g.linkLength;
    const double arm = g.armLength;
    if (!(std::fabs(result.pz) < std::fabs(link)) || !std::isfinite(result.px) || !std::isfinite(result.py))
        return result;
    const double distance = std::hypot(result.px, result.py);
    if (distance == 0.0 || arm == 0.0)
        return result;
    // The chord's middle lies `along` from the lever axis towards the link
    // point; the solutions lie half a chord to either side.
    const double radius2 = link * link - result.pz * result.pz;
    const double along = (distance * distance + arm * arm - radius2) / (2.0 * distance);
    const double halfChord2 = arm * arm - along * along;
    if (!(halfChord2 > 0.0))
        return result;
    result.margin = std::sqrt(halfChord2) / std::fabs(arm);

    const double degrees = 180.0 / M_PI;
    const double direction = std::atan2(result.py, result.px) * degrees;
    const double turn = std::atan2(std::sqrt(halfChord2), along) * degrees;
    const double phi = g.usedAngle == 2 ? direction + turn : direction - turn;
    double v = std::fmod(180.0 - phi - g.startAngle, 360.0);
    if (v < 0.0)
        v += 360.0;
    result.angle = v;
    result.reached = true;
    return result;
}

// How far apart two angles lie on the circle, degrees 0 to 180.
inline double AngleApart(double a, double b)
{
    const double d = std::fabs(std::fmod(a - b, 360.0));
    return d > 180.0 ? 360.0 - d : d;
}

}  // namespace doublekinematics
