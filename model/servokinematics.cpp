#include "model/servokinematics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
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

    const float a1 = PolarAngleOf(s1.x, s1.y, g.armLength);
    const float a2 = PolarAngleOf(s2.x, s2.y, g.armLength);
    const float d = SqrtF(Square(p.x) + Square(p.y));
    const float aL = PolarAngleOf(p.x, p.y, d);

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
