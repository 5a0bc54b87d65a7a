#include "model/servokinematics.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/floatlanes.h"

namespace {

// The solver works on up to eight servos side by side (floatlanes.h).
// Independent servos computed together keep the processor busy where one
// after the other it would wait for each division and square root in turn.

// AsinF's polynomial for two values in double precision: asin of |x|,
// before rounding to float.
__m128d AsinOfMagnitude(__m128d x)
{
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    auto c = [](double v) { return _mm_set1_pd(v); };
    const __m128d a = _mm_and_pd(x, absMask);
    // small: all ones where a <= 0.5; a NaN compares false and is caught later.
    const __m128d small = _mm_cmple_pd(a, half);
    const __m128d z = _mm_mul_pd(_mm_sub_pd(one, a), half);
    const __m128d t = _mm_or_pd(_mm_and_pd(small, _mm_mul_pd(a, a)), _mm_andnot_pd(small, z));
    const __m128d s = _mm_or_pd(_mm_and_pd(small, a), _mm_andnot_pd(small, _mm_sqrt_pd(_mm_max_pd(z, _mm_setzero_pd()))));
    const __m128d t2 = _mm_mul_pd(t, t);
    const __m128d t4 = _mm_mul_pd(t2, t2);
    const __m128d t8 = _mm_mul_pd(t4, t4);
    const __m128d q0 = _mm_add_pd(c(0.1666666666666665), _mm_mul_pd(c(0.07500000000020764), t));
    const __m128d q1 = _mm_add_pd(c(0.044642857103423646), _mm_mul_pd(c(0.03038194736709848), t));
    const __m128d q2 = _mm_add_pd(c(0.02237204763174451), _mm_mul_pd(c(0.017355259955786323), t));
    const __m128d q3 = _mm_add_pd(c(0.013929652902326633), _mm_mul_pd(c(0.011875494382636922), t));
    const __m128d q4 = _mm_add_pd(c(0.0078029494773533175), _mm_mul_pd(c(0.01603551434914882), t));
    const __m128d q5 = _mm_add_pd(c(-0.010749050339697808), _mm_mul_pd(c(0.028169218060881414), t));
    const __m128d poly = _mm_add_pd(_mm_add_pd(_mm_add_pd(q0, _mm_mul_pd(q1, t2)),
                                               _mm_mul_pd(_mm_add_pd(q2, _mm_mul_pd(q3, t2)), t4)),
                                    _mm_mul_pd(_mm_add_pd(q4, _mm_mul_pd(q5, t2)), t8));
    const __m128d r = _mm_add_pd(s, _mm_mul_pd(_mm_mul_pd(s, t), poly));
    const __m128d farSide = _mm_sub_pd(c(1.5707963267948966), _mm_mul_pd(c(2.0), r));
    return _mm_or_pd(_mm_and_pd(small, r), _mm_andnot_pd(small, farSide));
}

// The rounding check of AsinF for four values of asin |x|: the float below
// and above the value by the safety margin.
void RoundAsins(__m128d low, __m128d high, __m128& below, __m128& above)
{
    const __m128d scale = _mm_set1_pd(0x1p-40);
    const __m128d lowMargin = _mm_mul_pd(low, scale);
    const __m128d highMargin = _mm_mul_pd(high, scale);
    below = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(low, lowMargin)), _mm_cvtpd_ps(_mm_sub_pd(high, highMargin)));
    above = _mm_movelh_ps(_mm_cvtpd_ps(_mm_add_pd(low, lowMargin)), _mm_cvtpd_ps(_mm_add_pd(high, highMargin)));
}

// AsinF for the first `used` lanes, to the bit: the same method and the
// same safety check. Pairs of lanes beyond `used` are not computed.
[[gnu::always_inline]] inline floatLanes Asins(floatLanes ratios, int used)
{
    const __m128d a0 = AsinOfMagnitude(_mm_cvtps_pd(ratios.lo));
    const __m128d a1 = used > 2 ? AsinOfMagnitude(_mm_cvtps_pd(_mm_movehl_ps(ratios.lo, ratios.lo))) : a0;
    const __m128d a2 = used > 4 ? AsinOfMagnitude(_mm_cvtps_pd(ratios.hi)) : a0;
    const __m128d a3 = used > 6 ? AsinOfMagnitude(_mm_cvtps_pd(_mm_movehl_ps(ratios.hi, ratios.hi))) : a0;
    floatLanes below;
    floatLanes above;
    RoundAsins(a0, a1, below.lo, above.lo);
    RoundAsins(a2, a3, below.hi, above.hi);
    // The sign of the ratio goes onto the result.
    const floatLanes sign = {_mm_and_ps(ratios.lo, _mm_set1_ps(-0.0f)), _mm_and_ps(ratios.hi, _mm_set1_ps(-0.0f))};
    floatLanes result = {_mm_xor_ps(below.lo, sign.lo), _mm_xor_ps(below.hi, sign.hi)};
    // A NaN ratio or one beyond 1 fails this; the library decides then.
    const int inexact = LaneBits(~((below == above) & (Abs(ratios) <= Splat(1.0f)))) & ((1 << used) - 1);
    if (inexact != 0) {
        float in[kFloatLanes];
        float out[kFloatLanes];
        StoreLanes(in, ratios);
        StoreLanes(out, result);
        for (int i = 0; i < used; ++i) {
            if (inexact & (1 << i))
                out[i] = AsinFExact(in[i]);
        }
        result = LoadLanes(out);
    }
    return result;
}

// CServo::PolarAngle from the arcsine already taken.
floatLanes PolarFromAsin(floatLanes x, floatLanes y, floatLanes asinValue)
{
    const floatLanes t = asinValue / Splat(DegToRad);
    return Select(x < Splat(0.0f), Splat(180.0f) - t, Select(y >= Splat(0.0f), t, Splat(360.0f) + t));
}

static_assert(kServoLaneWidth == kFloatLanes);

// The one-servo formula for up to eight servos: the link point into the
// housing frame, the lever circle against the strut's circle, the two
// solutions nearest to lying on both, their polar angles and the servo angle.
void SolveLanes(const servoLanes& in, const Vector3* w, Vector3* local, float* angles, ServoSolve* results)
{
    const int used = in.count;
    const floatLanes zero = Splat(0.0f);
    const floatLanes inf = Splat(std::numeric_limits<float>::infinity());
    // The link points side by side; unused lanes repeat the first. Put
    // together in registers: read back from memory written a float at a
    // time, they would wait for the stores.
    const Vector3* point[kFloatLanes];
    for (int i = 0; i < kFloatLanes; ++i)
        point[i] = &w[i < used ? i : 0];
    auto gather = [&point](float Vector3::*c) {
        return floatLanes{_mm_setr_ps(point[0]->*c, point[1]->*c, point[2]->*c, point[3]->*c),
                          _mm_setr_ps(point[4]->*c, point[5]->*c, point[6]->*c, point[7]->*c)};
    };

    // InverseTransformPoint
    const floatLanes dx = gather(&Vector3::x) - LoadLanes(in.tx);
    const floatLanes dy = gather(&Vector3::y) - LoadLanes(in.ty);
    const floatLanes dz = gather(&Vector3::z) - LoadLanes(in.tz);
    const floatLanes sinA = LoadLanes(in.sinA);
    const floatLanes cosA = LoadLanes(in.cosA);
    const floatLanes sinB = LoadLanes(in.sinB);
    const floatLanes cosB = LoadLanes(in.cosB);
    const floatLanes sinC = LoadLanes(in.sinC);
    const floatLanes cosC = LoadLanes(in.cosC);
    const floatLanes z2 = dx * sinA + dz * cosA;
    const floatLanes x1 = dx * cosA - dz * sinA;
    const floatLanes y1 = dy * cosB + z2 * sinB;
    const floatLanes pz = -dy * sinB + z2 * cosB;
    const floatLanes px = x1 * cosC + y1 * sinC;
    const floatLanes py = y1 * cosC - x1 * sinC;

    // Silently out of reach: the strut cannot reach the lever's plane, the
    // point lies on a housing axis, or it is not a number.
    const floatLanes L = LoadLanes(in.link);
    const laneMask inReach = (Abs(pz) < Abs(L)) & (px != zero) & (py != zero) & (Abs(px) < inf) & (Abs(py) < inf)
                           & (Abs(pz) < inf);
    const floatLanes linkRadius = Sqrt(L * L - pz * pz);
    const floatLanes arm = LoadLanes(in.arm);
    const floatLanes rr = arm * arm;

    // IntersectCirclesQuiet
    const floatLanes k = (px * px + rr - linkRadius * linkRadius + py * py) / (Splat(2.0f) * px);
    const floatLanes g = py / px;
    const floatLanes m = g * g + Splat(1.0f);
    const floatLanes p = Splat(-2.0f) * g * k / m;
    const floatLanes q = (k * k - rr) / m;
    const floatLanes d = p * p * Splat(0.25f) - q;
    // Touching counts as a miss; "not greater" so a NaN is a miss too.
    const laneMask meet = d > zero;
    const floatLanes h = -p * Splat(0.5f);
    const floatLanes s = Sqrt(d);
    const floatLanes ya = h - s;
    const floatLanes yb = h + s;
    // Max(v, 0) is std::max(0.0f, v): 0 for a NaN.
    const floatLanes xa = Sqrt(Max(rr - ya * ya, zero));
    const floatLanes xb = Sqrt(Max(rr - yb * yb, zero));
    const floatLanes r2 = linkRadius * linkRadius;
    auto residual = [&](floatLanes cx, floatLanes cy) {
        const floatLanes e = Abs((cx - px) * (cx - px) + (cy - py) * (cy - py) - r2);
        // A NaN residual never wins.
        return Select(e == e, e, inf);
    };
    // Candidates (xa, ya), (xb, yb), (-xa, ya), (-xb, yb): the smallest
    // residual, then the smallest of the others, the earlier on equal ones.
    const floatLanes e0 = residual(xa, ya);
    const floatLanes e1 = residual(xb, yb);
    const laneMask swap = e1 < e0;
    floatLanes bestE = Select(swap, e1, e0);
    floatLanes bestX = Select(swap, xb, xa);
    floatLanes bestY = Select(swap, yb, ya);
    floatLanes nextE = Select(swap, e0, e1);
    floatLanes nextX = Select(swap, xa, xb);
    floatLanes nextY = Select(swap, ya, yb);
    auto consider = [&](floatLanes cx, floatLanes cy) __attribute__((always_inline)) {
        const floatLanes e = residual(cx, cy);
        const laneMask beatsBest = e < bestE;
        const laneMask beatsNext = e < nextE;
        nextE = Select(beatsBest, bestE, Select(beatsNext, e, nextE));
        nextX = Select(beatsBest, bestX, Select(beatsNext, cx, nextX));
        nextY = Select(beatsBest, bestY, Select(beatsNext, cy, nextY));
        bestE = Select(beatsBest, e, bestE);
        bestX = Select(beatsBest, cx, bestX);
        bestY = Select(beatsBest, cy, bestY);
    };
    consider(-xa, ya);
    consider(-xb, yb);

    // The polar angles of both solutions and of the link point's direction;
    // the ratio can exceed 1 by rounding when the point lies on the y axis.
    auto clampToOne = [](floatLanes v) { return Max(Splat(-1.0f), Min(Splat(1.0f), v)); };
    const floatLanes distance = Sqrt(px * px + py * py);
    const floatLanes a1 = PolarFromAsin(bestX, bestY, Asins(clampToOne(bestY / arm), used));
    const floatLanes a2 = PolarFromAsin(nextX, nextY, Asins(clampToOne(nextY / arm), used));
    const floatLanes aL = PolarFromAsin(px, py, Asins(clampToOne(py / distance), used));

    // "first" is reached from the link point's direction turning clockwise
    // by less than 180 degrees, "second" turning counter-clockwise.
    const floatLanes lo = Min(a2, a1);
    const floatLanes hi = Max(a2, a1);
    const laneMask between = (lo <= aL) & (aL <= hi);
    const floatLanes first = Select(between, lo, hi);
    const floatLanes second = Select(between, hi, lo);
    const floatLanes phi = Select(LoadLanes(in.second) != zero, second, first);
    floatLanes v = Splat(180.0f) - phi - LoadLanes(in.start);
    v = Select(v < zero, v + Splat(360.0f), v);
    v = Select(v >= Splat(360.0f), v - Splat(360.0f), v);
    // Lengths beyond float range give no usable angle; never report one.
    const int finite = LaneBits(Abs(v) < inf);
    const int reachable = LaneBits(inReach);
    const int meeting = LaneBits(meet);

    float x[kFloatLanes];
    float y[kFloatLanes];
    float z[kFloatLanes];
    float value[kFloatLanes];
    StoreLanes(x, px);
    StoreLanes(y, py);
    StoreLanes(z, pz);
    StoreLanes(value, v);
    for (int i = 0; i < used; ++i) {
        const int bit = 1 << i;
        local[i] = {x[i], y[i], z[i]};
        if (!(reachable & bit))
            results[i] = ServoSolve::OutOfReach;
        else if (!(meeting & bit))
            results[i] = ServoSolve::CirclesMiss;
        else if (!(finite & bit))
            results[i] = ServoSolve::OutOfReach;
        else {
            results[i] = ServoSolve::Reached;
            angles[i] = value[i];
        }
    }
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

void SolveServos(const servoLanes& lanes, const Vector3* w, Vector3* local, float* angles, ServoSolve* results)
{
    if (lanes.count > 0)
        SolveLanes(lanes, w, local, angles, results);
}

void SolveServos(int count, const servoGeometry* geometry, const Vector3* w, Vector3* local, float* angles,
                 ServoSolve* results)
{
    if (count <= 0)
        return;
    servoLanes lanes;
    PrepareServoLanes(count, geometry, lanes);
    SolveLanes(lanes, w, local, angles, results);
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

bool IntersectCirclesQuiet(float px, float py, float armRadius, float linkRadius, Vector3& s1, Vector3& s2)
{
    const float rr = Square(armRadius);
    const float k = (Square(px) + rr - Square(linkRadius) + Square(py)) / (2.0f * px);
    const float g = py / px;
    const float m = Square(g) + 1.0f;
    const float p = -2.0f * g * k / m;
    const float q = (Square(k) - rr) / m;
    const float d = Square(p) * 0.25f - q;
    // Touching counts as a miss; "not greater" so a NaN is a miss too.
    if (!(d > 0.0f))
        return false;

    const float h = -p * 0.5f;
    const float s = SqrtF(d);
    const float y1 = h - s;
    const float y2 = h + s;
    // Near the lever's top or bottom rounding can put |y| a hair beyond the
    // radius; the point is then on the y axis, not undefined.
    const float x1 = SqrtF(std::max(0.0f, rr - Square(y1)));
    const float x2 = SqrtF(std::max(0.0f, rr - Square(y2)));

    const Vector3 candidates[4] = {{x1, y1, 0.0f}, {x2, y2, 0.0f}, {-x1, y1, 0.0f}, {-x2, y2, 0.0f}};
    const float r2 = Square(linkRadius);
    float residuals[4];
    for (int i = 0; i < 4; ++i) {
        const float e = FabsF(Square(candidates[i].x - px) + Square(candidates[i].y - py) - r2);
        // A NaN residual never wins.
        residuals[i] = e == e ? e : std::numeric_limits<float>::infinity();
    }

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
