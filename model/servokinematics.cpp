#include "model/servokinematics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// PolarAngleOf for three points at once, to the bit: the three arcsines
// are independent, so they are computed side by side and without branches,
// which keeps the processor busy where one after the other would wait for
// each multiplication in turn. Same method and same safety check as AsinF.
void PolarAngles3(float x0, float y0, float r0, float x1, float y1, float r1, float x2, float y2, float r2,
                  float& out0, float& out1, float& out2)
{
    const float xs[4] = {x0, x1, x2, 0.0f};
    const float ys[4] = {y0, y1, y2, 0.0f};
    const float ratios[4] = {std::clamp(y0 / r0, -1.0f, 1.0f), std::clamp(y1 / r1, -1.0f, 1.0f),
                             std::clamp(y2 / r2, -1.0f, 1.0f), 0.0f};
    float asins[4];
    bool exact[4];
    for (int i = 0; i < 4; ++i) {
        const double a = std::fabs(static_cast<double>(ratios[i]));
        const double small = a <= 0.5 ? 1.0 : 0.0;
        const double big = 1.0 - small;
        const double z = (1.0 - a) * 0.5;
        // One of each product pair is exactly zero, so the sums select.
        const double t = small * (a * a) + big * z;
        const double s = small * a + big * std::sqrt(z);
        const double t2 = t * t;
        const double t4 = t2 * t2;
        const double t8 = t4 * t4;
        const double q0 = 0.1666666666666665 + 0.07500000000020764 * t;
        const double q1 = 0.044642857103423646 + 0.03038194736709848 * t;
        const double q2 = 0.02237204763174451 + 0.017355259955786323 * t;
        const double q3 = 0.013929652902326633 + 0.011875494382636922 * t;
        const double q4 = 0.0078029494773533175 + 0.01603551434914882 * t;
        const double q5 = -0.010749050339697808 + 0.028169218060881414 * t;
        const double poly = (q0 + q1 * t2) + (q2 + q3 * t2) * t4 + (q4 + q5 * t2) * t8;
        const double r = s + s * t * poly;
        const double y = small * r + big * (1.5707963267948966 - 2.0 * r);
        const double margin = y * 0x1p-40;
        const float lo = static_cast<float>(y - margin);
        const float hi = static_cast<float>(y + margin);
        asins[i] = std::signbit(ratios[i]) ? -lo : lo;
        // A NaN ratio fails this too.
        exact[i] = lo == hi && a <= 1.0;
    }
    float out[3];
    for (int i = 0; i < 3; ++i) {
        const float asinValue = exact[i] ? asins[i] : AsinFExact(ratios[i]);
        const float t = asinValue / DegToRad;
        out[i] = xs[i] < 0.0f ? 180.0f - t : ys[i] >= 0.0f ? t : 360.0f + t;
    }
    out0 = out[0];
    out1 = out[1];
    out2 = out[2];
}

}  // namespace

ServoSolve SolveServo(const servoGeometry& g, const Vector3& w, Vector3& localLinkPoint, float& angle)
{
    const Vector3 p = InverseTransformPoint(g.housingTrig, w, g.position);
    localLinkPoint = p;

    // The strut cannot reach down to the lever plane. Written as "not less"
    // so a NaN lands here too.
    if (!(FabsF(p.z) < FabsF(g.linkLength)))
        return ServoSolve::OutOfReach;
    if (p.x == 0.0f || p.y == 0.0f)
        return ServoSolve::OutOfReach;
    // A pose that is not a number has no solution; without this it would
    // come out "reachable" with a NaN angle.
    if (!Finite(p))
        return ServoSolve::OutOfReach;

    const float r = SqrtF(Square(g.linkLength) - Square(p.z));
    Vector3 s1;
    Vector3 s2;
    if (!IntersectCirclesQuiet(p.x, p.y, g.armLength, r, s1, s2))
        return ServoSolve::CirclesMiss;

    const float d = SqrtF(Square(p.x) + Square(p.y));
    float a1;
    float a2;
    float aL;
    PolarAngles3(s1.x, s1.y, g.armLength, s2.x, s2.y, g.armLength, p.x, p.y, d, a1, a2, aL);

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
    const float phi = g.usedAngle == 2 ? second : first;

    float v = 180.0f - phi - g.startAngle;
    if (v < 0.0f)
        v = v + 360.0f;
    if (v >= 360.0f)
        v = v - 360.0f;
    // Lengths beyond float range give no usable angle; never report one.
    if (!std::isfinite(v))
        return ServoSolve::OutOfReach;

    angle = v;
    return ServoSolve::Reached;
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
