#include "model/posemath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();

void ExpectNear(const Vector3& expected, const Vector3& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Ry(A) * Rx(-B) * Rz(C) * p + t in double, written from the matrices.
Vector3 Reference(const Vector3& o, const Vector3& p, const Vector3& t)
{
    const double d = 3.14159265358979323846 / 180.0;
    const double a = o.x * d;
    const double b = -o.y * d;
    const double c = o.z * d;
    const double x1 = std::cos(c) * p.x - std::sin(c) * p.y;
    const double y1 = std::sin(c) * p.x + std::cos(c) * p.y;
    const double z1 = p.z;
    const double y2 = std::cos(b) * y1 - std::sin(b) * z1;
    const double z2 = std::sin(b) * y1 + std::cos(b) * z1;
    const double x3 = std::cos(a) * x1 + std::sin(a) * z2;
    const double z3 = -std::sin(a) * x1 + std::cos(a) * z2;
    return {static_cast<float>(x3 + t.x), static_cast<float>(y2 + t.y), static_cast<float>(z3 + t.z)};
}

const std::vector<Vector3> kOrientations = {
    {0, 0, 0},     {90, 0, 0},   {0, 90, 0},    {0, 0, 90},     {30, 45, 60},
    {350, 10, 200}, {-45, 270, 5}, {180, 180, 180}, {359.9f, 0.1f, 123.4f}, {12.5f, -80, 300},
};

}  // namespace

TEST(PoseMath, DegToRadIsTheFloatOfPiOver180)
{
    EXPECT_EQ(DegToRad, static_cast<float>(3.14159265358979323846 / 180.0));
    EXPECT_EQ(static_cast<double>(DegToRad), 0.01745329238474369);
}

TEST(PoseMath, ZeroOrientationOnlyShifts)
{
    const Vector3 points[] = {{1.5f, -2.25f, 3.125f}, {0, 0, 0}, {-1e6f, 7e-7f, 42}};
    const Vector3 t{10.5f, -20.25f, 0.001f};
    for (const Vector3& p : points) {
        const Vector3 r = TransformPoint(Vector3{}, p, t);
        EXPECT_EQ(r, (Vector3{p.x + t.x, p.y + t.y, p.z + t.z}));
    }
}

TEST(PoseMath, QuarterTurnsFollowTheConvention)
{
    struct quarterCase {
        Vector3 orientation;
        Vector3 point;
        Vector3 expected;
    };
    const quarterCase cases[] = {
        {{0, 90, 0}, {0, 0, 1}, {0, 1, 0}},   // B tips the front up
        {{90, 0, 0}, {0, 0, 1}, {1, 0, 0}},   // A turns the front toward +x
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},   // C lifts the right side
    };
    for (const auto& c : cases)
        ExpectNear(c.expected, TransformPoint(c.orientation, c.point, Vector3{}), 1e-6f);
}

TEST(PoseMath, TransformMatchesTheRotationMatrices)
{
    const Vector3 p{3, -4, 5};
    const Vector3 t{1, 2, -3};
    for (const Vector3& o : kOrientations) {
        SCOPED_TRACE(testing::Message() << o.x << "," << o.y << "," << o.z);
        ExpectNear(Reference(o, p, t), TransformPoint(o, p, t), 1e-5f);
    }
}

TEST(PoseMath, InverseUndoesTransform)
{
    const Vector3 points[] = {{3, -4, 5}, {0.01f, 0, -0.02f}, {-120, 80, 45}};
    const Vector3 t{-7.5f, 12, 0.25f};
    for (const Vector3& o : kOrientations) {
        for (const Vector3& p : points) {
            SCOPED_TRACE(testing::Message() << o.x << "," << o.y << "," << o.z);
            const Vector3 w = TransformPoint(o, p, t);
            ExpectNear(p, InverseTransformPoint(o, w, t), 2e-5f * 150.0f);
        }
    }
}

TEST(PoseMath, PrecomputedTrigGivesTheSameBits)
{
    const Vector3 p{3, -4, 5};
    const Vector3 t{1, 2, -3};
    // Known values: sin 30° = 1/2, the x axis turns by -B so sinB = sin(-45°),
    // sin 300° = -sqrt(3)/2.
    const rotationTrig known = ComputeRotationTrig({30, 45, 300});
    EXPECT_NEAR(known.sinA, 0.5f, 1e-6f);
    EXPECT_NEAR(known.cosA, 0.8660254f, 1e-6f);
    EXPECT_NEAR(known.sinB, -0.7071068f, 1e-6f);
    EXPECT_NEAR(known.cosB, 0.7071068f, 1e-6f);
    EXPECT_NEAR(known.sinC, -0.8660254f, 1e-6f);
    EXPECT_NEAR(known.cosC, 0.5f, 1e-6f);
    for (const Vector3& o : kOrientations) {
        const rotationTrig trig = ComputeRotationTrig(o);
        EXPECT_EQ(TransformPoint(o, p, t), TransformPoint(trig, p, t));
        EXPECT_EQ(InverseTransformPoint(o, p, t), InverseTransformPoint(trig, p, t));
    }
}

TEST(PoseMath, Distance)
{
    const Vector3 a{1.5f, -2, 7};
    EXPECT_EQ(Distance(a, a), 0.0f);
    EXPECT_FLOAT_EQ(Distance({0, 0, 0}, {1, 2, 2}), 3.0f);
    EXPECT_FLOAT_EQ(Distance({1, 2, 2}, {0, 0, 0}), 3.0f);
    EXPECT_EQ(Square(-1.5f), 2.25f);
}

TEST(PoseMath, WrapIntoZeroTo360)
{
    struct wrapCase {
        float in;
        float out;
    };
    const wrapCase cases[] = {
        {360, 360}, {0, 0},     {361, 1},     {-0.5f, 359.5f}, {1080, 360}, {720, 360},
        {370, 10},  {-10, 350}, {-360, 0},    {-720, 0},       {359.5f, 359.5f},
        // Far out: one remainder step, same result as stepping.
        {36000008.0f, 8},  {-36000008.0f, 352}, {23401, 1},
    };
    for (const auto& c : cases) {
        float v = c.in;
        Wrap(v, 0, 360);
        EXPECT_EQ(v, c.out) << "in " << c.in;
    }
}

TEST(PoseMath, WrapEndsForEveryFloat)
{
    const float huge[] = {1e10f, -1e10f, 1e30f, -1e30f, kMax, -kMax, 16777217.0f * 360.0f};
    for (float in : huge) {
        float v = in;
        Wrap(v, 0, 360);
        EXPECT_GE(v, 0.0f) << "in " << in;
        EXPECT_LE(v, 360.0f) << "in " << in;
    }

    // No direction: an infinite angle becomes NaN, NaN stays NaN.
    for (float in : {kInf, -kInf, kNaN}) {
        float v = in;
        Wrap(v, 0, 360);
        EXPECT_TRUE(std::isnan(v)) << "in " << in;
    }

    // An empty or reversed range changes nothing instead of looping.
    float v = 500;
    Wrap(v, 10, 10);
    EXPECT_EQ(v, 500.0f);
    Wrap(v, 360, 0);
    EXPECT_EQ(v, 500.0f);
}

TEST(PoseMath, RoundToHalfUp)
{
    struct roundCase {
        float in;
        int decimals;
        float out;
    };
    const roundCase cases[] = {
        {2.345f, 0, 2},  {-0.5f, 0, 0},     {0.5f, 0, 1},     {-1.25f, 1, -1.2f},
        {1.25f, 1, 1.3f}, {21.2345f, 2, 21.23f}, {-3.999f, 2, -4}, {7, -1, 7},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(RoundTo(c.in, c.decimals), c.out) << c.in << " to " << c.decimals;

    float values[3] = {1.004f, -2.456f, 3.14159f};
    RoundVector(values, 3, 2);
    EXPECT_FLOAT_EQ(values[0], 1.0f);
    EXPECT_FLOAT_EQ(values[1], -2.46f);
    EXPECT_FLOAT_EQ(values[2], 3.14f);
}

TEST(PoseMath, FormatShortLikeGcvtWithFiveDigits)
{
    struct formatCase {
        float in;
        const char* out;
    };
    const formatCase cases[] = {
        {50, "50"},       {0.5f, "0.5"},          {-20, "-20"},      {0, "0"},
        {1.0f / 3, "0.33333"}, {123456, "1.2346e+05"}, {99999, "99999"}, {0.0001f, "0.0001"},
        {0.00001f, "1e-05"}, {2.5e10f, "2.5e+10"},
    };
    // The test main runs under a German locale: no decimal comma may appear.
    for (const auto& c : cases)
        EXPECT_EQ(FormatShort(c.in), c.out);
}

TEST(PoseMath, ViewAngle)
{
    EXPECT_NEAR(ViewAngle({0, 0, 0}, {0, 0, 10}, 10), 45.0f, 1e-4f);
    EXPECT_NEAR(ViewAngle({1, 1, 1}, {1, 1, 1 + std::sqrt(3.0f)}, 1), 30.0f, 1e-4f);
    EXPECT_NEAR(ViewAngle({0, 0, 0}, {0, 0, 10}, -10), -45.0f, 1e-4f);
}
