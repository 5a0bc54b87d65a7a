// The angle-to-pulse rule of the pulse-width controllers: the command
// values' rule in microseconds, clamped to the servo's hard limits and
// rounded to the step the controller resolves.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "link/servoencoder.h"

namespace {

struct pulseCase {
    const char* what;
    servoPulseSettings servo;
    double fAngle;
    double fStep;
    double fExact;
    double fRounded;
};

const servoPulseSettings kDefault{};
const servoPulseSettings kReversed{0, 2400.0, -1000.0, 500.0, 2500.0};
const servoPulseSettings kNarrow{0, 500.0, 1000.0, 900.3, 2100.0};

}  // namespace

TEST(ServoPulse, FollowsTheValueRuleWithinTheLimits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const pulseCase cases[] = {
        {"0 degrees", kDefault, 0.0, 1.0, 500.0, 500.0},
        {"linear", kDefault, 45.0, 1.0, 1000.0, 1000.0},
        {"180 degrees", kDefault, 180.0, 1.0, 2500.0, 2500.0},
        {"up to 270 the pulse at 180", kDefault, 269.0, 1.0, 2500.0, 2500.0},
        {"above 270 the pulse at 0", kDefault, 300.0, 1.0, 500.0, 500.0},
        {"below 0 clamped", kDefault, -10.0, 1.0, 500.0, 500.0},
        {"a whole microsecond", kDefault, 10.0001, 1.0, 500.0 + 1000.0 / 90.0 * 10.0001, 611.0},
        {"a quarter microsecond", kDefault, 10.0001, 0.25, 500.0 + 1000.0 / 90.0 * 10.0001, 611.0},
        {"a quarter microsecond, between steps", kDefault, 0.0225, 0.25, 500.25, 500.25},
        {"reversed", kReversed, 90.0, 1.0, 1400.0, 1400.0},
        {"reversed beyond pulse_min", kReversed, 180.0, 1.0, 500.0, 500.0},
        {"a limit between steps", kNarrow, 0.0, 1.0, 900.3, 901.0},
        {"NaN", kDefault, nan, 1.0, 500.0, 500.0},
    };
    for (const pulseCase& c : cases) {
        EXPECT_NEAR(ExactPulse(c.servo, c.fAngle), c.fExact, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(RoundedPulse(c.servo, c.fAngle, c.fStep), c.fRounded) << c.what;
    }
}
