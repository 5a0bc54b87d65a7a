#include "model/posemath.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

void SinCosF(float x, float& s, float& c)
{
    // One call for both: the platform and the servos need them together.
    double sd;
    double cd;
    ::sincos(static_cast<double>(x), &sd, &cd);
    s = static_cast<float>(sd);
    c = static_cast<float>(cd);
}

}  // namespace

float AsinFExact(float x)
{
    return static_cast<float>(std::asin(static_cast<double>(x)));
}

rotationTrig ComputeRotationTrig(const Vector3& orientation)
{
    rotationTrig trig;
    const float a = orientation.x * DegToRad;
    const float b = -(orientation.y * DegToRad);
    const float c = orientation.z * DegToRad;
    SinCosF(a, trig.sinA, trig.cosA);
    SinCosF(b, trig.sinB, trig.cosB);
    SinCosF(c, trig.sinC, trig.cosC);
    return trig;
}

Vector3 TransformPoint(const Vector3& orientation, const Vector3& p, const Vector3& t)
{
    return TransformPoint(ComputeRotationTrig(orientation), p, t);
}

Vector3 InverseTransformPoint(const Vector3& orientation, const Vector3& w, const Vector3& t)
{
    return InverseTransformPoint(ComputeRotationTrig(orientation), w, t);
}

float Distance(const Vector3& a, const Vector3& b)
{
    const float dy = Square(a.y - b.y);
    const float dx = Square(a.x - b.x);
    const float dz = Square(a.z - b.z);
    const float sum = dy + dx + dz;
    return SqrtF(sum);
}

void Wrap(float& v, float lo, float hi)
{
    const float range = hi - lo;
    if (std::isnan(v))
        return;
    if (!(range > 0.0f) || std::isinf(range))
        return;
    if (std::isinf(v)) {
        v = std::numeric_limits<float>::quiet_NaN();
        return;
    }

    // Far outside the range, stepping by one period would take ages or, once
    // the period is below the value's resolution, never end. One remainder
    // step lands in the same place the stepping would in exact arithmetic.
    const float farOff = 64.0f * range;
    if (v > hi && v - hi > farOff) {
        const double rem = std::fmod(static_cast<double>(v) - lo, static_cast<double>(range));
        v = rem == 0.0 ? hi : static_cast<float>(lo + rem);
    } else if (v < lo && lo - v > farOff) {
        const double rem = std::fmod(static_cast<double>(v) - lo, static_cast<double>(range));
        v = rem == 0.0 ? lo : static_cast<float>(lo + range + rem);
    }

    while (v > hi)
        v = v - range;
    while (v < lo)
        v = v + range;
}

float RoundTo(float x, int n)
{
    float f = 1.0f;
    for (int i = 0; i < n; ++i)
        f = f * 10.0f;
    const float scaled = x * f;
    return static_cast<float>(std::floor(static_cast<double>(scaled) + 0.5) / f);
}

void RoundVector(float* values, int count, int n)
{
    if (!values)
        return;
    for (int i = 0; i < count; ++i)
        values[i] = RoundTo(values[i], n);
}

std::string FormatShort(float x)
{
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, static_cast<double>(x),
                                      std::chars_format::general, 5);
    return std::string(buf, result.ptr);
}

float ViewAngle(const Vector3& a, const Vector3& b, float h)
{
    const float t = AtanF(h / Distance(a, b));
    return t / 3.1415927f * 180.0f;
}
