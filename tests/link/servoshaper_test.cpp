// The servo shaper on its own: every step within each servo's limits, no
// ramp that stalls, turns back while approaching or passes its target, and
// every ramp ends exactly on the target within the time its profile needs.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "link/servoshaper.h"

namespace {

using Values = CServoShaper::Values;
using Rates = CServoShaper::Rates;

// The line time of one pose batch: the step of a ramp on a busy line.
constexpr double kBatchSeconds = 42.0 / 960.0;

Rates All(servoRate rate)
{
    Rates rates;
    rates.fill(rate);
    return rates;
}

struct phase {
    Values target;
    int nSteps;  // the last phase runs until every servo is on its target
};

struct shapeCase {
    const char* name;
    Rates rates;
    double fSeconds;  // time between steps
    Values start;
    std::vector<phase> phases;
    // Every change of speed within the acceleration limit: not so when a
    // target moves closer than the servo can stop for.
    bool bSmooth;
};

void PrintTo(const shapeCase& c, std::ostream* out)
{
    *out << c.name;
}

// Seconds a move over the distance takes from rest to rest.
double ProfileSeconds(double fDistance, const servoRate& rate)
{
    const double v = rate.fSpeed;
    const double a = rate.fAccel;
    if (v <= 0 && a <= 0)
        return 0;
    if (a <= 0)
        return fDistance / v;
    if (v <= 0 || fDistance < v * v / a)
        return 2 * std::sqrt(fDistance / a);
    return fDistance / v + v / a;
}

// The most steps a ramp may take: stopping from full speed first, then the
// whole profile, and a few steps for starting, rounding and arriving.
int StepBound(const shapeCase& c, const Values& from, const Values& target)
{
    double fSeconds = 0;
    for (std::size_t i = 0; i < target.size(); ++i) {
        const servoRate& rate = c.rates[i];
        double fStopSeconds = 0;
        double fStopDistance = 0;
        if (rate.fSpeed > 0 && rate.fAccel > 0) {
            fStopSeconds = rate.fSpeed / rate.fAccel;
            fStopDistance = rate.fSpeed * fStopSeconds / 2;
        }
        const double fDistance = std::abs(target[i] - from[i]) + fStopDistance;
        fSeconds = std::max(fSeconds, fStopSeconds + ProfileSeconds(fDistance, rate));
    }
    return static_cast<int>(std::ceil(fSeconds / c.fSeconds)) + 3;
}

class ServoShaperRamp : public ::testing::TestWithParam<shapeCase> {};

}  // namespace

TEST_P(ServoShaperRamp, KeepsTheLimitsAndEndsOnTheTarget)
{
    const shapeCase& c = GetParam();
    CServoShaper shaper;
    shaper.SetRates(c.rates);
    shaper.SetValues(c.start);

    Values last = c.start;
    Values lastChange{};  // from rest
    int nStep = 0;
    for (std::size_t p = 0; p < c.phases.size(); ++p) {
        const Values& target = c.phases[p].target;
        const bool bFinal = p + 1 == c.phases.size();
        const int nSteps = bFinal ? StepBound(c, last, target) : c.phases[p].nSteps;
        // Approaching: from the first step toward the target on, every step
        // gets closer by at least one unit, and a servo on it stays.
        std::array<bool, 6> approaching{};
        for (std::size_t i = 0; i < target.size(); ++i)
            approaching[i] = last[i] == target[i];

        for (int n = 0; n < nSteps && !(bFinal && last == target); ++n, ++nStep) {
            const Values next = shaper.Step(target, c.fSeconds);
            for (std::size_t i = 0; i < next.size(); ++i) {
                const servoRate& rate = c.rates[i];
                const int change = next[i] - last[i];
                const int before = target[i] - last[i];
                const int after = target[i] - next[i];
                SCOPED_TRACE("servo " + std::to_string(i) + ", step " + std::to_string(nStep) + ": " +
                             std::to_string(last[i]) + " -> " + std::to_string(next[i]) + " toward " +
                             std::to_string(target[i]));
                if (rate.fSpeed > 0) {
                    EXPECT_LE(std::abs(change), std::max(1.0, std::floor(rate.fSpeed * c.fSeconds)));
                }
                if (c.bSmooth && rate.fAccel > 0) {
                    EXPECT_LE(std::abs(change - lastChange[i]), std::ceil(rate.fAccel * c.fSeconds * c.fSeconds) + 1);
                }
                EXPECT_GE(before * after, 0) << "passed the target";
                const bool bToward = std::abs(after) < std::abs(before);
                if (approaching[i]) {
                    EXPECT_TRUE(before == 0 ? after == 0 : bToward) << "stalled or turned while approaching";
                }
                approaching[i] = approaching[i] || bToward;
                lastChange[i] = change;
            }
            last = next;
        }
        if (bFinal) {
            ASSERT_EQ(last, target) << "not on the target after " << nSteps << " steps";
            EXPECT_EQ(shaper.Step(target, c.fSeconds), target) << "did not stay on the target";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ramps, ServoShaperRamp,
    ::testing::Values(
        shapeCase{"NoLimitsJumpsAtOnce", All({}), kBatchSeconds, {20, 20, 100, 100, 200, 10},
                  {{{180, 20, 10, 200, 10, 200}, 0}}, true},
        shapeCase{"SpeedOnly", All({100, 0}), kBatchSeconds, {20, 20, 20, 100, 100, 100},
                  {{{20, 180, 60, 15, 200, 101}, 0}}, true},
        shapeCase{"SpeedAndAcceleration", All({100, 200}), kBatchSeconds, {20, 20, 20, 100, 100, 100},
                  {{{20, 180, 60, 15, 200, 101}, 0}}, true},
        shapeCase{"TargetFurtherMidRamp", All({100, 200}), kBatchSeconds, {20, 20, 20, 20, 20, 20},
                  {{{20, 100, 20, 20, 20, 20}, 10}, {{20, 180, 20, 20, 20, 20}, 0}}, true},
        shapeCase{"TargetReversedMidRamp", All({100, 200}), kBatchSeconds, {20, 20, 20, 20, 20, 20},
                  {{{20, 180, 20, 20, 20, 20}, 20}, {{20, 30, 20, 20, 20, 20}, 0}}, true},
        shapeCase{"TargetCloserThanItCanStop", All({100, 200}), kBatchSeconds, {20, 20, 20, 20, 20, 20},
                  {{{20, 180, 20, 20, 20, 20}, 20}, {{20, 95, 20, 20, 20, 20}, 0}}, false},
        shapeCase{"TinySteps", All({100, 200}), 0.001, {20, 20, 20, 20, 20, 20},
                  {{{20, 180, 19, 20, 20, 20}, 0}}, true},
        shapeCase{"EachServoItsOwnLimits",
                  Rates{servoRate{}, servoRate{50, 0}, servoRate{100, 400}, servoRate{20, 0}, servoRate{0, 300},
                        servoRate{150, 100}},
                  0.1, {20, 20, 20, 20, 20, 20}, {{{200, 180, 150, 60, 120, 190}, 0}}, true}),
    [](const ::testing::TestParamInfo<shapeCase>& info) { return std::string(info.param.name); });

// Where the machine is not known there is nothing to ramp from; from then on
// the servos are known.
TEST(ServoShaper, ServosNotYetSentGoStraightToTheirTarget)
{
    CServoShaper shaper;
    shaper.SetRates(All({100, 0}));
    const Values first{20, 180, 20, 180, 20, 180};
    EXPECT_EQ(shaper.Step(first, kBatchSeconds), first);
    const Values next = shaper.Step({180, 20, 180, 20, 180, 20}, kBatchSeconds);
    for (std::size_t i = 0; i < next.size(); ++i) {
        EXPECT_GT(std::abs(next[i] - first[i]), 0) << "servo " << i;
        EXPECT_LE(std::abs(next[i] - first[i]), std::max(1.0, std::floor(100 * kBatchSeconds))) << "servo " << i;
    }
}

// A stopped machine (the line was halted mid-ramp) starts its next ramp from
// rest, not at the speed it had.
TEST(ServoShaper, AfterAStopTheNextRampStartsFromRest)
{
    const servoRate rate{100, 200};
    CServoShaper shaper;
    shaper.SetRates(All(rate));
    shaper.SetValues({20, 20, 20, 20, 20, 20});
    const Values target{180, 180, 180, 180, 180, 180};
    Values before{};
    Values last{};
    for (int n = 0; n < 20; ++n) {
        before = last;
        last = shaper.Step(target, kBatchSeconds);
    }
    ASSERT_GT(last[0] - before[0], 3) << "not under way";

    shaper.Stop();
    const Values next = shaper.Step(target, kBatchSeconds);
    EXPECT_LE(next[0] - last[0], std::ceil(rate.fAccel * kBatchSeconds * kBatchSeconds) + 1);
    EXPECT_GT(next[0], last[0]);
}
