// The hexapod's solver on its own: what it says of a pose is what the
// servos of a move find (angles to the bit, the first servo out of reach),
// it makes no sound, and a hexapod that lacks its platform or a servo is
// out of reach at the part that is missing.

#include "model/hexapodsolver.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "modelfixture.h"

namespace {

class HexapodSolverTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_TRUE(ReadDemo());
        CreateHexapod();
        ASSERT_EQ(theServos.size(), 6u);
    }

    // The servos' own answers for a pose, as a move gets them.
    void MoveServos(const Pose& pose, std::array<bool, 6>& reached)
    {
        thePlattform->SetPosition(pose.position);
        thePlattform->SetOrientation(pose.orientation);
        for (int n = 1; n <= 6; ++n)
            reached[n - 1] = FindServo(n)->ComputeAngle();
    }
};

TEST_F(HexapodSolverTest, AgreesWithTheServosOfAMoveAndMakesNoSound)
{
    const CHexapodSolver solver(CaptureHexapodGeometry());
    std::mt19937 random(7);
    std::uniform_real_distribution<float> offset(-10.0f, 10.0f);
    std::uniform_real_distribution<float> tilt(-40.0f, 40.0f);
    int reachable = 0;
    int unreachable = 0;
    for (int i = 0; i < 20000; ++i) {
        const Pose pose{{offset(random), 21.0f + offset(random), offset(random)},
                        {tilt(random), tilt(random), tilt(random)}};
        const int warningsBefore = sound.warnings;
        hexapodSolution solution;
        solver.Solve(pose, solution);
        ASSERT_EQ(sound.warnings, warningsBefore) << "the solver made a sound";

        std::array<bool, 6> reached{};
        MoveServos(pose, reached);
        int firstFailed = 0;
        for (int n = 0; n < 6 && firstFailed == 0; ++n)
            firstFailed = reached[n] ? 0 : n + 1;
        ASSERT_EQ(solution.failedServo, firstFailed) << "pose " << i;
        for (int n = 0; n < 6; ++n) {
            const CServo& servo = *FindServo(n + 1);
            ASSERT_EQ(solution.results[n] == ServoSolve::Reached, reached[n]) << "pose " << i << ", servo " << n + 1;
            if (reached[n]) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(solution.angles[n]), std::bit_cast<std::uint32_t>(servo.m_fAngle))
                    << "pose " << i << ", servo " << n + 1;
            }
            ASSERT_TRUE(BitwiseEqual(solution.linkPoints[n], servo.m_linkPoint)) << "pose " << i;
        }
        (firstFailed == 0 ? reachable : unreachable) += 1;
    }
    // Both answers occur often enough to mean something.
    EXPECT_GT(reachable, 1000);
    EXPECT_GT(unreachable, 1000);
}

TEST_F(HexapodSolverTest, AMissingPartIsWhereThePoseFails)
{
    const Pose centre{thePlattform->GetPosition(), thePlattform->GetOrientation()};
    const hexapodGeometry whole = CaptureHexapodGeometry();
    EXPECT_EQ(SolveHexapod(whole, centre).failedServo, 0);

    struct Case {
        const char* what;
        bool hasPlattform;
        int servoCount;
        int failedServo;
    };
    const Case cases[] = {
        {"no platform", false, 6, 1},
        {"no servo", true, 0, 1},
        {"five servos", true, 5, 6},
        {"one servo", true, 1, 2},
    };
    for (const Case& c : cases) {
        hexapodGeometry geometry = whole;
        geometry.hasPlattform = c.hasPlattform;
        geometry.servoCount = c.servoCount;
        EXPECT_EQ(SolveHexapod(geometry, centre).failedServo, c.failedServo) << c.what;
    }
}

}  // namespace
