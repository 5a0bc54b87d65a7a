#include "model/servokinematics.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/floatlanes.h"

// The solver once for the baseline every x86-64 has (two SSE2 registers
// per eight lanes) and once for processors with AVX2 (one register), chosen
// at run time; both compute every lane to the bit alike.
namespace sse2lanes {
#include "model/servolanes.inc"
}  // namespace sse2lanes

#pragma GCC push_options
#pragma GCC target("avx2")
#include "model/floatlanes_avx.h"
namespace avxlanes {
#include "model/servolanes.inc"
}  // namespace avxlanes
#pragma GCC pop_options

static_assert(kServoLaneWidth == sse2lanes::kFloatLanes && kServoLaneWidth == avxlanes::kFloatLanes);

namespace {

bool ProcessorHasAvx2()
{
    static const bool avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx;
}

}  // namespace

ServoSolve SolveServo(const servoGeometry& g, const Vector3& w, Vector3& localLinkPoint, float& angle)
{
    // One lane of the side-by-side solver, so there is one computation.
    float v = 0.0f;
    ServoSolve result = ServoSolve::OutOfReach;
    SolveServos(1, &g, &w, &localLinkPoint, &v, &result);
    if (result == ServoSolve::Reached)
        angle = v;
    return result;
}

void PrepareServoLanes(int count, const servoGeometry* geometry, servoLanes& lanes)
{
    lanes.count = std::clamp(count, 0, kServoLanes);
    // Unused lanes repeat the first servo, so every lane holds numbers.
    for (int i = 0; i < kServoLaneWidth; ++i) {
        const servoGeometry& g = geometry[i < lanes.count ? i : 0];
        lanes.tx[i] = g.position.x;
        lanes.ty[i] = g.position.y;
        lanes.tz[i] = g.position.z;
        lanes.sinA[i] = g.housingTrig.sinA;
        lanes.cosA[i] = g.housingTrig.cosA;
        lanes.sinB[i] = g.housingTrig.sinB;
        lanes.cosB[i] = g.housingTrig.cosB;
        lanes.sinC[i] = g.housingTrig.sinC;
        lanes.cosC[i] = g.housingTrig.cosC;
        lanes.link[i] = g.linkLength;
        lanes.arm[i] = g.armLength;
        lanes.start[i] = g.startAngle;
        lanes.second[i] = g.usedAngle == 2 ? 1.0f : 0.0f;
    }
}

void SolveServos(const servoLanes& lanes, const Vector3* w, Vector3* local, float* angles, ServoSolve* results,
                 LaneSet set)
{
    if (lanes.count <= 0)
        return;
    if (set == LaneSet::Widest && ProcessorHasAvx2())
        avxlanes::SolveLanes(lanes, w, local, angles, results);
    else
        sse2lanes::SolveLanes(lanes, w, local, angles, results);
}

void SolveServos(int count, const servoGeometry* geometry, const Vector3* w, Vector3* local, float* angles,
                 ServoSolve* results)
{
    if (count <= 0)
        return;
    servoLanes lanes;
    PrepareServoLanes(count, geometry, lanes);
    SolveServos(lanes, w, local, angles, results);
}

bool SameServoGeometry(const servoGeometry& a, const servoGeometry& b)
{
    const rotationTrig& r = a.housingTrig;
    const rotationTrig& q = b.housingTrig;
    return BitwiseEqual(a.position, b.position) && BitwiseEqual({r.sinA, r.cosA, r.sinB}, {q.sinA, q.cosA, q.sinB})
        && BitwiseEqual({r.cosB, r.sinC, r.cosC}, {q.cosB, q.sinC, q.cosC})
        && BitwiseEqual({a.armLength, a.linkLength, a.startAngle}, {b.armLength, b.linkLength, b.startAngle})
        && a.usedAngle == b.usedAngle;
}

namespace {

// The residual of a candidate: how far it is from lying on the strut's circle.
// A NaN residual never wins.
float Residual(float x, float y, float px, float py, float r2)
{
    const float e = FabsF(Square(x - px) + Square(y - py) - r2);
    return e == e ? e : std::numeric_limits<float>::infinity();
}

// The lever circle (radius armRadius about the origin) and the strut's circle
// (linkRadius about the link point) meet on the chord v = k - g u. Put into the
// lever circle that gives u^2 + p u + q = 0, whose roots are h -+ s with
// d = pp - q. u is the coordinate divided by: x as a rule, y with the axes
// exchanged.
struct chordRoots {
    float k, g, h, pp, d;
};

chordRoots ChordRoots(float u, float v, float rr, float linkRadius)
{
    chordRoots c;
    c.k = (Square(u) + rr - Square(linkRadius) + Square(v)) / (2.0f * u);
    c.g = v / u;
    const float m = Square(c.g) + 1.0f;
    const float p = -2.0f * c.g * c.k / m;
    const float q = (Square(c.k) - rr) / m;
    c.pp = Square(p) * 0.25f;
    c.d = c.pp - q;
    c.h = -p * 0.5f;
    return c;
}

// The intersection with the axes exchanged, dividing by py, for a link point
// close to the housing's y-z plane; as the lanes compute it.
bool IntersectExchanged(float px, float py, float rr, float linkRadius, Vector3& s1, Vector3& s2)
{
    const chordRoots c = ChordRoots(py, px, rr, linkRadius);
    if (!(c.d > 0.0f))
        return false;

    const float s = SqrtF(c.d);
    const float x1 = c.h - s;
    const float x2 = c.h + s;
    // On the chord's line y = k - g x, which is flat here: no sign to guess.
    const Vector3 a{x1, c.k - c.g * x1, 0.0f};
    const Vector3 b{x2, c.k - c.g * x2, 0.0f};
    const float r2 = Square(linkRadius);
    const bool later = Residual(b.x, b.y, px, py, r2) < Residual(a.x, a.y, px, py, r2);
    s1 = later ? b : a;
    s2 = later ? a : b;
    return true;
}

}  // namespace

bool IntersectCirclesQuiet(float px, float py, float armRadius, float linkRadius, Vector3& s1, Vector3& s2)
{
    const float rr = Square(armRadius);
    const chordRoots c = ChordRoots(px, py, rr, linkRadius);
    // Close to the housing's y-z plane the difference d has lost its digits;
    // the rule and its reasons are those of the lanes (servolanes.inc).
    if (FabsF(px) < FabsF(py) && !(c.d * 256.0f > c.pp))
        return IntersectExchanged(px, py, rr, linkRadius, s1, s2);
    // Touching counts as a miss; "not greater" so a NaN is a miss too.
    if (!(c.d > 0.0f))
        return false;

    const float s = SqrtF(c.d);
    const float y1 = c.h - s;
    const float y2 = c.h + s;
    // Near the lever's top or bottom rounding can put |y| a hair beyond the
    // radius; the point is then on the y axis, not undefined.
    const float x1 = SqrtF(std::max(0.0f, rr - Square(y1)));
    const float x2 = SqrtF(std::max(0.0f, rr - Square(y2)));

    const Vector3 candidates[4] = {{x1, y1, 0.0f}, {x2, y2, 0.0f}, {-x1, y1, 0.0f}, {-x2, y2, 0.0f}};
    const float r2 = Square(linkRadius);
    float residuals[4];
    for (int i = 0; i < 4; ++i)
        residuals[i] = Residual(candidates[i].x, candidates[i].y, px, py, r2);

    // The smallest, then the smallest of the others, the earlier on equal
    // residuals. Written without branches: which candidate wins changes from
    // pose to pose, and mispredicted jumps cost more than the arithmetic.
    int best = 0;
    for (int i = 1; i < 4; ++i)
        best = residuals[i] < residuals[best] ? i : best;
    int next = best == 0 ? 1 : 0;
    for (int i = next + 1; i < 4; ++i)
        next = (i != best && residuals[i] < residuals[next]) ? i : next;
    s1 = candidates[best];
    s2 = candidates[next];
    return true;
}

float PolarAngleOf(float x, float y, float radius)
{
    // The ratio can exceed 1 by rounding when the point lies on the y axis.
    const float ratio = std::clamp(y / radius, -1.0f, 1.0f);
    const float t = AsinF(ratio) / DegToRad;
    if (x < 0.0f)
        return 180.0f - t;
    if (y >= 0.0f)
        return t;
    return 360.0f + t;
}
