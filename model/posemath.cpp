#include "model/posemath.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>
#include <limits>

namespace {

// Both from the library in double, rounded to float once.
void LibrarySinCos(float x, float& s, float& c)
{
    double sd;
    double cd;
    ::sincos(static_cast<double>(x), &sd, &cd);
    s = static_cast<float>(sd);
    c = static_cast<float>(cd);
}

}  // namespace

void SinCosF(float x, float& s, float& c)
{
    const double ax = std::fabs(static_cast<double>(x));
    // NaN, infinities and large angles go the library's way.
    if (!(ax <= 16.0)) {
        LibrarySinCos(x, s, c);
        return;
    }
    // ax = k * pi/2 + r with |r| <= pi/4. pi/2 is split in two parts; k times
    // the first is exact, so r keeps its relative precision even close to a
    // multiple of pi/2, which a float angle never hits exactly.
    constexpr double kPio2High = 1.57079632673412561417e+00;
    constexpr double kPio2Low = 6.07710050650619224932e-11;
    const int quarter = static_cast<int>(ax * 0.63661977236758134308 + 0.5);
    const double k = quarter;
    const double r = (ax - k * kPio2High) - k * kPio2Low;
    const double z = r * r;

    // sin r = r + r z S(z) and cos r = 1 - z/2 + z^2 C(z), both polynomials
    // of degree 5 (good to about 1e-17), side by side: lane 0 the sine,
    // lane 1 the cosine; in powers of z taken in pairs, so the terms do not
    // wait for one another.
    auto pair = [](double sinTerm, double cosTerm) { return _mm_set_pd(cosTerm, sinTerm); };
    const __m128d z1 = _mm_set1_pd(z);
    const __m128d z2 = _mm_mul_pd(z1, z1);
    const __m128d z4 = _mm_mul_pd(z2, z2);
    const __m128d p01 = _mm_add_pd(pair(-1.66666666666666324348e-01, 4.16666666666666019037e-02),
                                   _mm_mul_pd(pair(8.33333333332248946124e-03, -1.38888888888741095749e-03), z1));
    const __m128d p23 = _mm_add_pd(pair(-1.98412698298579493134e-04, 2.48015872894767294178e-05),
                                   _mm_mul_pd(pair(2.75573137070700676789e-06, -2.75573143513906633035e-07), z1));
    const __m128d p45 = _mm_add_pd(pair(-2.50507602534068634195e-08, 2.08757232129817482790e-09),
                                   _mm_mul_pd(pair(1.58969099521155010221e-10, -1.13596475577881948265e-11), z1));
    const __m128d poly = _mm_add_pd(_mm_add_pd(p01, _mm_mul_pd(p23, z2)), _mm_mul_pd(p45, z4));
    const __m128d base = pair(r, 1.0 - 0.5 * z);
    const __m128d factor = pair(r * z, z * z);
    __m128d sinCosR = _mm_add_pd(base, _mm_mul_pd(factor, poly));

    // Into the quarter: sin ax, cos ax = sin r, cos r turned by k quarter turns.
    if (quarter & 1)
        sinCosR = _mm_shuffle_pd(sinCosR, sinCosR, 1);
    static const double signs[4][2] = {{0.0, 0.0}, {0.0, -0.0}, {-0.0, -0.0}, {-0.0, 0.0}};
    const __m128d y = _mm_xor_pd(sinCosR, _mm_loadu_pd(signs[quarter & 3]));

    // Far more than the polynomials' and the reduction's error: when both
    // ends round to the same float, so does the true value.
    const __m128d absY = _mm_andnot_pd(_mm_set1_pd(-0.0), y);
    const __m128d margin = _mm_mul_pd(absY, _mm_set1_pd(0x1p-40));
    const __m128 lo = _mm_cvtpd_ps(_mm_sub_pd(y, margin));
    const __m128 hi = _mm_cvtpd_ps(_mm_add_pd(y, margin));
    if ((_mm_movemask_ps(_mm_cmpeq_ps(lo, hi)) & 3) != 3) {
        LibrarySinCos(x, s, c);
        return;
    }
    alignas(16) float both[4];
    _mm_store_ps(both, lo);
    // The sine is odd: sin(-0) is -0, as the library gives.
    s = std::signbit(x) ? -both[0] : both[0];
    c = both[1];
}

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

float SignedAngle(float angle)
{
    float a = std::fmod(angle, 360.0f);
    if (a > 180.0f)
        a -= 360.0f;
    else if (a <= -180.0f)
        a += 360.0f;
    return a;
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
