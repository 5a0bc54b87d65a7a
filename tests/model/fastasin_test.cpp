// AsinF must give exactly the float that the library's double arcsine
// rounds to, for every input: the servo angles depend on it to the bit.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "model/posemath.h"

namespace {

// Counts the floats in [-1, 1], every stride-th one, where AsinF differs.
long Mismatches(std::uint32_t stride)
{
    long mismatches = 0;
    const std::uint32_t one = std::bit_cast<std::uint32_t>(1.0f);
    for (std::uint32_t bits = 0; bits <= one; bits += stride) {
        for (const float x : {std::bit_cast<float>(bits), -std::bit_cast<float>(bits)}) {
            const float expected = AsinFExact(x);
            if (std::bit_cast<std::uint32_t>(AsinF(x)) != std::bit_cast<std::uint32_t>(expected))
                ++mismatches;
        }
        if (bits > one - stride)
            break;
    }
    return mismatches;
}

TEST(FastAsin, EdgeValuesMatchTheLibrary)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (const float x : {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, std::nextafter(0.5f, 1.0f), std::nextafter(1.0f, 0.0f),
                          1e-30f, -1e-30f, std::numeric_limits<float>::denorm_min(), 1.0000001f, -2.0f, inf, -inf}) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(AsinF(x)), std::bit_cast<std::uint32_t>(AsinFExact(x))) << x;
    }
    EXPECT_TRUE(std::isnan(AsinF(std::numeric_limits<float>::quiet_NaN())));
}

TEST(FastAsin, EveryThousandthFloatMatchesTheLibrary)
{
    EXPECT_EQ(Mismatches(997), 0);
}

// All 2.1 billion inputs take a few minutes: run with
// --gtest_also_run_disabled_tests --gtest_filter=FastAsin.DISABLED_*
TEST(FastAsin, DISABLED_EveryFloatMatchesTheLibrary)
{
    EXPECT_EQ(Mismatches(1), 0);
}

}  // namespace
