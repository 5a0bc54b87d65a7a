// SinCosF must give exactly the floats that the library's double sine and
// cosine round to, for every input: platform and lever positions depend on
// them to the bit.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "model/posemath.h"

namespace {

std::uint32_t Bits(float v)
{
    return std::bit_cast<std::uint32_t>(v);
}

bool SameAsLibrary(float x)
{
    float s = 0.0f;
    float c = 0.0f;
    SinCosF(x, s, c);
    const float expectedSin = static_cast<float>(std::sin(static_cast<double>(x)));
    const float expectedCos = static_cast<float>(std::cos(static_cast<double>(x)));
    if (std::isnan(expectedSin))
        return std::isnan(s) && std::isnan(c);
    return Bits(s) == Bits(expectedSin) && Bits(c) == Bits(expectedCos);
}

// Counts the floats in [-limit, limit], every stride-th one, where SinCosF differs.
long Mismatches(float limit, std::uint32_t stride)
{
    long mismatches = 0;
    const std::uint32_t last = Bits(limit);
    for (std::uint32_t bits = 0; bits <= last; bits += stride) {
        for (const float x : {std::bit_cast<float>(bits), -std::bit_cast<float>(bits)}) {
            if (!SameAsLibrary(x))
                ++mismatches;
        }
        if (bits > last - stride)
            break;
    }
    return mismatches;
}

TEST(FastSinCos, EdgeValuesMatchTheLibrary)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float pi = 3.14159265f;
    for (const float x : {0.0f, -0.0f, 1e-30f, -1e-30f, std::numeric_limits<float>::denorm_min(), pi / 4, pi / 2, pi,
                          -pi, 3 * pi / 2, 2 * pi, 359.0f * DegToRad, -90.0f * DegToRad, 180.0f * DegToRad,
                          std::nextafter(16.0f, 0.0f), 16.0f, std::nextafter(16.0f, 17.0f), 100.0f, 1e30f, inf, -inf,
                          std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_TRUE(SameAsLibrary(x)) << x;
    }
}

// Every whole degree a lever or an orientation can take, in radians as
// the servos and the platform compute them.
TEST(FastSinCos, EveryWholeDegreeMatchesTheLibrary)
{
    for (int degrees = -1080; degrees <= 1080; ++degrees)
        EXPECT_TRUE(SameAsLibrary(static_cast<float>(degrees) * DegToRad)) << degrees;
}

TEST(FastSinCos, EveryThousandthFloatUpTo16MatchesTheLibrary)
{
    EXPECT_EQ(Mismatches(16.0f, 997), 0);
}

// All 2.2 billion inputs of the fast range take a few minutes: run with
// --gtest_also_run_disabled_tests --gtest_filter=FastSinCos.DISABLED_*
TEST(FastSinCos, DISABLED_EveryFloatUpTo16MatchesTheLibrary)
{
    EXPECT_EQ(Mismatches(16.0f, 1), 0);
}

}  // namespace
