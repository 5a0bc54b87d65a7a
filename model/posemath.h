#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "values/vector3.h"

// Pose arithmetic shared by the kinematics, the drawing and the dialogs.
//
// Everything is single precision: each stored intermediate (a sine, a rotated
// coordinate, a square, a distance) is rounded to float before it is used
// again, so the servo values come out the same on every build. Rotation
// convention and frame: see vector3.h.
//
// Pure functions without state; safe from any thread.

// Degrees to radians: the float value of pi/180.
inline constexpr float DegToRad = 0.017453292f;

// The standard functions computed in double and rounded to float once.
// Inline: the kinematics calls them a few dozen times per pose.
inline float SinF(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float CosF(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
// The arcsine is the kinematics' costliest call (three per servo and pose).
// AsinF gives exactly the float the library's double arcsine rounds to, in
// a third of the time: a polynomial good to about 1e-15 gives the value,
// and only when that value lies so close to the middle between two floats
// that its error could tip the rounding (about once in 60,000 calls) is the
// library asked. An exhaustive test over every float in [-1, 1] confirms it.
float AsinFExact(float x);
// P of asin(a) = a + a^3 P(a^2) on [0, 0.5], from the constant term up; the
// side-by-side solver evaluates the same polynomial.
inline constexpr double kAsinPolynomial[12] = {
    0.1666666666666665,    0.07500000000020764,   0.044642857103423646, 0.03038194736709848,
    0.02237204763174451,   0.017355259955786323,  0.013929652902326633, 0.011875494382636922,
    0.0078029494773533175, 0.01603551434914882,   -0.010749050339697808, 0.028169218060881414,
};
inline float AsinF(float x)
{
    const double a = std::fabs(static_cast<double>(x));
    // NaN and |x| > 1 go the library's way.
    if (!(a <= 1.0))
        return AsinFExact(x);
    // asin(a) = a + a^3 P(a^2) on [0, 0.5]; above, asin(a) = pi/2 - 2 asin(sqrt((1 - a) / 2)).
    const auto poly = [](double t) {
        double p = kAsinPolynomial[11];
        for (int i = 10; i >= 0; --i)
            p = p * t + kAsinPolynomial[i];
        return p;
    };
    double y;
    if (a <= 0.5) {
        const double t = a * a;
        y = a + a * t * poly(t);
    } else {
        const double z = (1.0 - a) * 0.5;
        const double s = std::sqrt(z);
        y = 1.5707963267948966 - 2.0 * (s + s * z * poly(z));
    }
    // Far more than the polynomial's error and the library's: when both
    // ends round to the same float, so does the true arcsine.
    const double margin = y * 0x1p-40;
    const float lo = static_cast<float>(y - margin);
    const float hi = static_cast<float>(y + margin);
    if (lo != hi)
        return AsinFExact(x);
    return std::signbit(x) ? -lo : lo;
}
// Sine and cosine of x, exactly the floats the library's double sincos
// rounds to, about three times as fast: the poses turn the platform and the
// levers thousands of times a second. Like AsinF, a polynomial gives the
// value and the library is asked only when rounding could tip.
void SinCosF(float x, float& s, float& c);
inline float AtanF(float x) { return static_cast<float>(std::atan(static_cast<double>(x))); }
// The float square root is correctly rounded, so it equals the double one
// rounded to float, only faster.
inline float SqrtF(float x) { return std::sqrt(x); }
inline float FabsF(float x) { return std::fabs(x); }

// Sines and cosines of an orientation (A, B, C), computed once and used for
// many points. The x axis turns by -B, so sinB/cosB hold sin(-B) and cos(-B).
struct rotationTrig {
    float sinA = 0.0f;
    float cosA = 1.0f;
    float sinB = 0.0f;
    float cosB = 1.0f;
    float sinC = 0.0f;
    float cosC = 1.0f;
};

rotationTrig ComputeRotationTrig(const Vector3& orientation);

// Ry(A) * Rx(-B) * Rz(C) * p + t: a body point into the parent frame.
Vector3 TransformPoint(const Vector3& orientation, const Vector3& p, const Vector3& t);
// The turn alone, Ry(A) * Rx(-B) * Rz(C) * p: TransformPoint adds t to
// exactly these coordinates. Inline, as the inverse below: every pose needs them.
inline Vector3 RotatePoint(const rotationTrig& r, const Vector3& p)
{
    // Rz(C)
    const float x1 = p.x * r.cosC - p.y * r.sinC;
    const float y1 = p.x * r.sinC + p.y * r.cosC;
    const float z1 = p.z;
    // Rx(-B); sinB holds sin(-B)
    const float y2 = y1 * r.cosB - z1 * r.sinB;
    const float z2 = y1 * r.sinB + z1 * r.cosB;
    const float x2 = x1;
    // Ry(A)
    const float x3 = x2 * r.cosA + z2 * r.sinA;
    const float z3 = -x2 * r.sinA + z2 * r.cosA;
    const float y3 = y2;
    return {x3, y3, z3};
}

inline Vector3 TransformPoint(const rotationTrig& r, const Vector3& p, const Vector3& t)
{
    const Vector3 turned = RotatePoint(r, p);
    return {turned.x + t.x, turned.y + t.y, turned.z + t.z};
}

// The inverse: a parent-frame point w into the body frame.
Vector3 InverseTransformPoint(const Vector3& orientation, const Vector3& w, const Vector3& t);
// Inline: the servos call it for every pose.
inline Vector3 InverseTransformPoint(const rotationTrig& r, const Vector3& w, const Vector3& t)
{
    const float dx = w.x - t.x;
    const float dy = w.y - t.y;
    const float dz = w.z - t.z;
    // Ry(-A)
    const float z2 = dx * r.sinA + dz * r.cosA;
    const float x1 = dx * r.cosA - dz * r.sinA;
    // Rx(+B); sinB holds sin(-B)
    const float y1 = dy * r.cosB + z2 * r.sinB;
    const float z = -dy * r.sinB + z2 * r.cosB;
    // Rz(-C)
    const float x = x1 * r.cosC + y1 * r.sinC;
    const float y = y1 * r.cosC - x1 * r.sinC;
    return {x, y, z};
}

// Bit-for-bit equality, for caches keyed on a vector: a NaN matches itself
// and -0 differs from 0, so a cached result is always the one recomputing gives.
inline bool BitwiseEqual(const Vector3& a, const Vector3& b)
{
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x)
        && std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y)
        && std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

inline float Square(float x) { return x * x; }

// The squares are summed in the order y, x, z: float sums depend on the order.
float Distance(const Vector3& a, const Vector3& b);

// Brings v into the closed range [lo, hi] by whole periods (hi - lo): with
// 0 and 360, 360 stays 360 and 720 becomes 360. Always terminates: huge
// values are reduced in one step, NaN stays NaN, and an infinite angle has no
// meaningful direction, so it becomes NaN. An empty or reversed range leaves
// v unchanged.
void Wrap(float& v, float lo, float hi);

// The angle counted from -180 to 180 (-180 itself as 180), as the limits
// and the replies to other programs count it; the platform keeps 0 to 360.
float SignedAngle(float angle);

// Rounds half up (toward +infinity) to n decimals: -1.25 -> -1.2, 1.25 -> 1.3.
float RoundTo(float x, int n);
void RoundVector(float* values, int count, int n);

// At most 5 significant digits, like gcvt(x, 5): "50", "0.125", "1.2346e+10".
// Independent of the user's locale.
std::string FormatShort(float x);

// The angle in degrees whose tangent is h / Distance(a, b).
float ViewAngle(const Vector3& a, const Vector3& b, float h);
