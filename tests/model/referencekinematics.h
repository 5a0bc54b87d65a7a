#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "values/vector3.h"

// The kinematics as it was computed before it was restructured for speed,
// kept word for word on plain values: the reference the faster code must
// match to the bit (tests/model/kinematics_identity_test.cpp) and the
// "before" of the kinematics benchmark. Every pose recomputes every sine and
// cosine and transforms the link points once per setter, as it used to.
//
// One change since: for a link point close to the housing's y-z plane the
// intersection divided by nearly nothing and its discriminant lost its
// digits; where it lost more than 8 of its 24 bits and |px| < |py|, it is
// solved with the axes exchanged (IntersectExchanged). Everywhere else
// Intersect is the first computation, IntersectDividingByPx, unchanged; a
// servo with exchangeAxes false uses that one everywhere, for measuring what
// the exchange changed.
namespace reference {

inline constexpr float kDegToRad = 0.017453292f;

inline float Sq(float x) { return x * x; }
inline float Asin(float x) { return static_cast<float>(std::asin(static_cast<double>(x))); }
inline float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }

struct trig {
    float sinA, cosA, sinB, cosB, sinC, cosC;
};

inline trig Trig(const Vector3& o)
{
    trig t;
    double s;
    double c;
    ::sincos(static_cast<double>(o.x * kDegToRad), &s, &c);
    t.sinA = static_cast<float>(s);
    t.cosA = static_cast<float>(c);
    ::sincos(static_cast<double>(-(o.y * kDegToRad)), &s, &c);
    t.sinB = static_cast<float>(s);
    t.cosB = static_cast<float>(c);
    ::sincos(static_cast<double>(o.z * kDegToRad), &s, &c);
    t.sinC = static_cast<float>(s);
    t.cosC = static_cast<float>(c);
    return t;
}

inline Vector3 Transform(const trig& r, const Vector3& p, const Vector3& t)
{
    const float x1 = p.x * r.cosC - p.y * r.sinC;
    const float y1 = p.x * r.sinC + p.y * r.cosC;
    const float z1 = p.z;
    const float y2 = y1 * r.cosB - z1 * r.sinB;
    const float z2 = y1 * r.sinB + z1 * r.cosB;
    const float x2 = x1;
    const float x3 = x2 * r.cosA + z2 * r.sinA;
    const float z3 = -x2 * r.sinA + z2 * r.cosA;
    const float y3 = y2;
    return {x3 + t.x, y3 + t.y, z3 + t.z};
}

inline Vector3 InverseTransform(const trig& r, const Vector3& w, const Vector3& t)
{
    const float dx = w.x - t.x;
    const float dy = w.y - t.y;
    const float dz = w.z - t.z;
    const float z2 = dx * r.sinA + dz * r.cosA;
    const float x1 = dx * r.cosA - dz * r.sinA;
    const float y1 = dy * r.cosB + z2 * r.sinB;
    const float z = -dy * r.sinB + z2 * r.cosB;
    const float x = x1 * r.cosC + y1 * r.sinC;
    const float y = y1 * r.cosC - x1 * r.sinC;
    return {x, y, z};
}

struct platform {
    Vector3 position;
    Vector3 orientation;
    std::array<Vector3, 6> local{};
    std::array<Vector3, 6> link{};

    void Update()
    {
        const trig t = Trig(orientation);
        for (int i = 0; i < 6; ++i)
            link[i] = Transform(t, local[i], position);
    }
    void SetPosition(const Vector3& p)
    {
        position = p;
        Update();
    }
    void SetOrientation(const Vector3& o)
    {
        orientation = o;
        Update();
    }
};

inline bool IntersectDividingByPx(float px, float py, float armRadius, float linkRadius, Vector3& s1, Vector3& s2)
{
    const float rr = Sq(armRadius);
    const float k = (Sq(px) + rr - Sq(linkRadius) + Sq(py)) / (2.0f * px);
    const float g = py / px;
    const float m = Sq(g) + 1.0f;
    const float p = -2.0f * g * k / m;
    const float q = (Sq(k) - rr) / m;
    const float d = Sq(p) * 0.25f - q;
    if (!(d > 0.0f))
        return false;
    const float h = -p * 0.5f;
    const float s = std::sqrt(d);
    const float y1 = h - s;
    const float y2 = h + s;
    const float x1 = std::sqrt(std::max(0.0f, rr - Sq(y1)));
    const float x2 = std::sqrt(std::max(0.0f, rr - Sq(y2)));
    const Vector3 c[4] = {{x1, y1, 0.0f}, {x2, y2, 0.0f}, {-x1, y1, 0.0f}, {-x2, y2, 0.0f}};
    const float r2 = Sq(linkRadius);
    float e[4];
    for (int i = 0; i < 4; ++i) {
        const float v = std::fabs(Sq(c[i].x - px) + Sq(c[i].y - py) - r2);
        e[i] = v == v ? v : std::numeric_limits<float>::infinity();
    }
    int best = 0;
    for (int i = 1; i < 4; ++i)
        best = e[i] < e[best] ? i : best;
    int next = best == 0 ? 1 : 0;
    for (int i = next + 1; i < 4; ++i)
        next = (i != best && e[i] < e[next]) ? i : next;
    s1 = c[best];
    s2 = c[next];
    return true;
}

// The same equations with x and y exchanged, dividing by py; the solutions'
// y from the chord's line y = k - g x.
inline bool IntersectExchanged(float px, float py, float armRadius, float linkRadius, Vector3& s1, Vector3& s2)
{
    const float rr = Sq(armRadius);
    const float k = (Sq(py) + rr - Sq(linkRadius) + Sq(px)) / (2.0f * py);
    const float g = px / py;
    const float m = Sq(g) + 1.0f;
    const float p = -2.0f * g * k / m;
    const float q = (Sq(k) - rr) / m;
    const float d = Sq(p) * 0.25f - q;
    if (!(d > 0.0f))
        return false;
    const float h = -p * 0.5f;
    const float s = std::sqrt(d);
    const float x1 = h - s;
    const float x2 = h + s;
    const Vector3 c[2] = {{x1, k - g * x1, 0.0f}, {x2, k - g * x2, 0.0f}};
    const float r2 = Sq(linkRadius);
    float e[2];
    for (int i = 0; i < 2; ++i) {
        const float v = std::fabs(Sq(c[i].x - px) + Sq(c[i].y - py) - r2);
        e[i] = v == v ? v : std::numeric_limits<float>::infinity();
    }
    const int best = e[1] < e[0] ? 1 : 0;
    s1 = c[best];
    s2 = c[1 - best];
    return true;
}

inline bool Intersect(float px, float py, float armRadius, float linkRadius, Vector3& s1, Vector3& s2)
{
    const float rr = Sq(armRadius);
    const float k = (Sq(px) + rr - Sq(linkRadius) + Sq(py)) / (2.0f * px);
    const float g = py / px;
    const float m = Sq(g) + 1.0f;
    const float p = -2.0f * g * k / m;
    const float q = (Sq(k) - rr) / m;
    const float d = Sq(p) * 0.25f - q;
    if (std::fabs(px) < std::fabs(py) && !(d * 256.0f > Sq(p) * 0.25f))
        return IntersectExchanged(px, py, armRadius, linkRadius, s1, s2);
    return IntersectDividingByPx(px, py, armRadius, linkRadius, s1, s2);
}

inline float Polar(float x, float y, float radius)
{
    const float ratio = std::clamp(y / radius, -1.0f, 1.0f);
    const float t = Asin(ratio) / kDegToRad;
    if (x < 0.0f)
        return 180.0f - t;
    if (y >= 0.0f)
        return t;
    return 360.0f + t;
}

struct servo {
    int number = 1;
    Vector3 position;
    Vector3 orientation;
    float armLength = 0.0f;
    float linkLength = 0.0f;
    float startAngle = 0.0f;
    int usedAngle = 1;
    bool exchangeAxes = true;

    float angle = 0.0f;
    bool reachable = false;
    Vector3 linkPoint;
    Vector3 localLinkPoint;
    Vector3 localLeverEnd;
    Vector3 leverEnd;

    void SetAngle(float v)
    {
        angle = v;
        const float a = 180.0f - std::trunc(angle) - std::trunc(startAngle);
        const float rad = a * kDegToRad;
        localLeverEnd = {armLength * Cos(rad), armLength * Sin(rad), 0.0f};
        leverEnd = Transform(Trig(orientation), localLeverEnd, position);
    }

    // Returns 0 reached, 1 silently out of reach, 2 circles missed (the sound).
    int ComputeAngle(const platform& plattform)
    {
        reachable = false;
        const Vector3 w = plattform.link[number - 1];
        linkPoint = w;
        const Vector3 p = InverseTransform(Trig(orientation), w, position);
        localLinkPoint = p;
        if (!(std::fabs(p.z) < std::fabs(linkLength)))
            return 1;
        if (p.x == 0.0f || p.y == 0.0f)
            return 1;
        if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)))
            return 1;
        const float r = std::sqrt(Sq(linkLength) - Sq(p.z));
        Vector3 s1;
        Vector3 s2;
        const bool met = exchangeAxes ? Intersect(p.x, p.y, armLength, r, s1, s2)
                                      : IntersectDividingByPx(p.x, p.y, armLength, r, s1, s2);
        if (!met)
            return 2;
        const float a1 = Polar(s1.x, s1.y, armLength);
        const float a2 = Polar(s2.x, s2.y, armLength);
        const float d = std::sqrt(Sq(p.x) + Sq(p.y));
        const float aL = Polar(p.x, p.y, d);
        const float lo = std::min(a1, a2);
        const float hi = std::max(a1, a2);
        float first = hi;
        float second = lo;
        if (lo <= aL && aL <= hi) {
            first = lo;
            second = hi;
        }
        const float phi = usedAngle == 2 ? second : first;
        float v = 180.0f - phi - startAngle;
        if (v < 0.0f)
            v = v + 360.0f;
        if (v >= 360.0f)
            v = v - 360.0f;
        if (!std::isfinite(v))
            return 1;
        SetAngle(v);
        reachable = true;
        return 0;
    }
};

}  // namespace reference
