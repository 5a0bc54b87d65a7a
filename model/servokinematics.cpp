#include "model/servokinematics.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// AsinF for n values side by side, to the bit: the arcsines are
// independent, so they are computed together and without branches, which
// keeps the processor busy where one after the other would wait for each
// multiplication in turn. Same method and same safety check as AsinF.
void ExactAsins(const float* ratios, float* out, int n)
{
    // Two at a time in SSE2 (every x86-64 has it): the same IEEE operations
    // as the scalar AsinF, so each result is the same float.
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    auto c = [](double v) { return _mm_set1_pd(v); };
    int i = 0;
    for (; i + 1 < n; i += 2) {
        const __m128d x = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ratios + i))));
        const __m128d a = _mm_and_pd(x, absMask);
        // small: all ones where a <= 0.5; a NaN compares false and is caught below.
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
        const __m128d y = _mm_or_pd(_mm_and_pd(small, r), _mm_andnot_pd(small, farSide));
        const __m128d margin = _mm_mul_pd(y, c(0x1p-40));
        float lo[4];
        float hi[4];
        _mm_storeu_ps(lo, _mm_cvtpd_ps(_mm_sub_pd(y, margin)));
        _mm_storeu_ps(hi, _mm_cvtpd_ps(_mm_add_pd(y, margin)));
        for (int k = 0; k < 2; ++k) {
            const float ratio = ratios[i + k];
            // A NaN ratio or one beyond 1 fails this; the library decides then.
            const bool exact = lo[k] == hi[k] && std::fabs(ratio) <= 1.0f;
            out[i + k] = exact ? (std::signbit(ratio) ? -lo[k] : lo[k]) : AsinFExact(ratio);
        }
    }
    for (; i < n; ++i)
        out[i] = AsinF(ratios[i]);
}

float Ratio(float y, float radius)
{
    // The ratio can exceed 1 by rounding when the point lies on the y axis.
    return std::clamp(y / radius, -1.0f, 1.0f);
}

float PolarFromAsin(float x, float y, float asinValue)
{
    const float t = asinValue / DegToRad;
    if (x < 0.0f)
        return 180.0f - t;
    if (y >= 0.0f)
        return t;
    return 360.0f + t;
}

// The servo angle from the two solutions and the link point's direction.
bool AngleFromSolutions(float a1, float a2, float aL, int usedAngle, float startAngle, float& angle)
{
    // "first" is reached from the link point's direction turning clockwise
    // by less than 180 degrees, "second" turning counter-clockwise.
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
    // Lengths beyond float range give no usable angle; never report one.
    if (!std::isfinite(v))
        return false;
    angle = v;
    return true;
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

void SolveServos(int count, const servoGeometry* geometry, const Vector3* w, Vector3* local, float* angles,
                 ServoSolve* results)
{
    constexpr int n = kServoLanes;
    if (count <= 0)
        return;
    if (count > n)
        count = n;
    // Unused lanes repeat the first servo, so every lane holds numbers.
    const servoGeometry* g[n];
    const Vector3* wp[n];
    for (int i = 0; i < n; ++i) {
        g[i] = &geometry[i < count ? i : 0];
        wp[i] = &w[i < count ? i : 0];
    }

    // Each step below is SolveServo's, for all lanes before the next step.
    Vector3 p[n];
    bool silent[n];
    float arm[n];
    float rr[n];
    float linkRadius[n];
    for (int i = 0; i < n; ++i) {
        p[i] = InverseTransformPoint(g[i]->housingTrig, *wp[i], g[i]->position);
        const float L = g[i]->linkLength;
        silent[i] = !(FabsF(p[i].z) < FabsF(L)) || p[i].x == 0.0f || p[i].y == 0.0f
                 || !(std::isfinite(p[i].x) && std::isfinite(p[i].y) && std::isfinite(p[i].z));
        linkRadius[i] = SqrtF(Square(L) - Square(p[i].z));
        arm[i] = g[i]->armLength;
        rr[i] = Square(arm[i]);
    }

    // IntersectCirclesQuiet, lane by lane.
    bool miss[n];
    float cx[n][4];
    float cy[n][4];
    float residual[n][4];
    for (int i = 0; i < n; ++i) {
        const float px = p[i].x;
        const float py = p[i].y;
        const float k = (Square(px) + rr[i] - Square(linkRadius[i]) + Square(py)) / (2.0f * px);
        const float gg = py / px;
        const float m = Square(gg) + 1.0f;
        const float pp = -2.0f * gg * k / m;
        const float q = (Square(k) - rr[i]) / m;
        const float d = Square(pp) * 0.25f - q;
        miss[i] = !(d > 0.0f);
        const float h = -pp * 0.5f;
        const float s = SqrtF(d);
        const float y1 = h - s;
        const float y2 = h + s;
        const float x1 = SqrtF(std::max(0.0f, rr[i] - Square(y1)));
        const float x2 = SqrtF(std::max(0.0f, rr[i] - Square(y2)));
        cx[i][0] = x1;
        cy[i][0] = y1;
        cx[i][1] = x2;
        cy[i][1] = y2;
        cx[i][2] = -x1;
        cy[i][2] = y1;
        cx[i][3] = -x2;
        cy[i][3] = y2;
        const float r2 = Square(linkRadius[i]);
        for (int c = 0; c < 4; ++c) {
            const float e = FabsF(Square(cx[i][c] - px) + Square(cy[i][c] - py) - r2);
            residual[i][c] = e == e ? e : std::numeric_limits<float>::infinity();
        }
    }

    float ratios[3 * n];
    float sx[n][2];
    float sy[n][2];
    for (int i = 0; i < n; ++i) {
        const float* e = residual[i];
        int best = 0;
        for (int c = 1; c < 4; ++c)
            best = e[c] < e[best] ? c : best;
        int next = best == 0 ? 1 : 0;
        for (int c = next + 1; c < 4; ++c)
            next = (c != best && e[c] < e[next]) ? c : next;
        sx[i][0] = cx[i][best];
        sy[i][0] = cy[i][best];
        sx[i][1] = cx[i][next];
        sy[i][1] = cy[i][next];
        const float d = SqrtF(Square(p[i].x) + Square(p[i].y));
        ratios[3 * i] = Ratio(sy[i][0], arm[i]);
        ratios[3 * i + 1] = Ratio(sy[i][1], arm[i]);
        ratios[3 * i + 2] = Ratio(p[i].y, d);
    }

    float asins[3 * n];
    ExactAsins(ratios, asins, 3 * count);

    for (int i = 0; i < count; ++i) {
        local[i] = p[i];
        if (silent[i]) {
            results[i] = ServoSolve::OutOfReach;
            continue;
        }
        if (miss[i]) {
            results[i] = ServoSolve::CirclesMiss;
            continue;
        }
        const float a1 = PolarFromAsin(sx[i][0], sy[i][0], asins[3 * i]);
        const float a2 = PolarFromAsin(sx[i][1], sy[i][1], asins[3 * i + 1]);
        const float aL = PolarFromAsin(p[i].x, p[i].y, asins[3 * i + 2]);
        results[i] = AngleFromSolutions(a1, a2, aL, g[i]->usedAngle, g[i]->startAngle, angles[i])
                         ? ServoSolve::Reached
                         : ServoSolve::OutOfReach;
    }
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
