// The bounds of section "limits" as every mover meets them: a pose outside
// them never becomes the model's pose, so it is neither drawn, nor saved at
// exit, nor the start of the next relative move. The threaded case runs
// under ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "model/motioncore.h"
#include "model/plattform.h"
#include "modelfixture.h"
#include "support/notingmotionoutput.h"
#include "support/polluntil.h"

namespace {

// The test hexapod at its start pose (0, 12, 0), with x bounded to -5 .. 5
// and A to -20 .. 20 degrees.
class MotionBoundsTest : public HexapodModelTest {
protected:
    void SetUp() override
    {
        HexapodModelTest::SetUp();
        motionLimits limits;
        limits.bounds[0] = {true, true, -5.0f, 5.0f};
        limits.bounds[3] = {true, true, -20.0f, 20.0f};
        m_core.SetLimits(limits);
    }

    Pose CurrentPose() const { return m_core.Snapshot().pose; }

    CNotingMotionOutput m_output;
    CMotionCore m_core{&m_output};
};

}  // namespace

TEST_F(MotionBoundsTest, APoseOutsideTheBoundsLeavesTheModelOnTheLastOneInside)
{
    const struct {
        const char* name;
        int nAxis;
        std::function<moveOutcome::Result(CMotionCore&)> move;
    } cases[] = {
        {"MoveByPose far out", 0, [](CMotionCore& c) { return c.MoveByPose({{1e30f, 0, 0}, {}}).result; }},
        {"MoveToPose far out", 0, [](CMotionCore& c) { return c.MoveToPose({{1e30f, 21, 0}, {}}).result; }},
        {"MoveToPose just over x", 0, [](CMotionCore& c) { return c.MoveToPose({{5.01f, 12, 0}, {}}).result; }},
        {"MoveToPose A beyond 20", 3, [](CMotionCore& c) { return c.MoveToPose({{0, 12, 0}, {25, 0, 0}}).result; }},
        {"MoveTo interpolated over x", 0,
         [](CMotionCore& c) { return c.MoveTo(2, 20, 12, 0, 0, 0, 0) ? moveOutcome::Result::Sent
                                                                       : moveOutcome::Result::OutOfBounds; }},
        {"MoveRelative over x", 0,
         [](CMotionCore& c) { return c.MoveRelative(1, 6, 0, 0, 0, 0, 0) ? moveOutcome::Result::Sent
                                                                           : moveOutcome::Result::OutOfBounds; }},
        {"MoveRelative turning A", 3,
         [](CMotionCore& c) { return c.MoveRelative(1, 0, 0, 0, 0, -30, 0) ? moveOutcome::Result::Sent
                                                                             : moveOutcome::Result::OutOfBounds; }},
        {"move command to the left", 0,
         [](CMotionCore& c) { return c.MoveCommand(ID_MOVE_LEFT, 20.0f).result; }},
    };
    thePlattform->m_fIncrTranslation = 0.5f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_core.MoveToPose({{1, 12, 0}, {2, 0, 0}}).result, moveOutcome::Result::Sent);
        const Pose inside = CurrentPose();
        const int sends = m_output.Sends();
        const unsigned long generation = m_core.Generation();

        EXPECT_EQ(c.move(m_core), moveOutcome::Result::OutOfBounds);
        EXPECT_EQ(CurrentPose().position, inside.position);
        EXPECT_EQ(CurrentPose().orientation, inside.orientation);
        EXPECT_EQ(m_output.Sends(), sends);
        EXPECT_EQ(m_output.LastStatus(), BoundsText(c.nAxis));
        EXPECT_EQ(m_core.Generation(), generation) << "nothing new to draw";
    }
    // The next relative move starts from the pose kept.
    EXPECT_EQ(m_core.MoveByPose({{1, 0, 0}, {}}).result, moveOutcome::Result::Sent);
    EXPECT_EQ(CurrentPose().position, (Vector3{2, 12, 0}));
}

TEST_F(MotionBoundsTest, TheRefusalNamesTheAxisForTheSender)
{
    const moveOutcome outcome = m_core.MoveByPose({{0, 0, 0}, {30, 0, 0}});
    EXPECT_EQ(outcome.result, moveOutcome::Result::OutOfBounds);
    EXPECT_EQ(outcome.nAxis, 3);
}

TEST_F(MotionBoundsTest, ADialogsPoseOutsideTheBoundsIsTakenBack)
{
    ASSERT_TRUE(m_core.DialogMove([] { thePlattform->SetPosition({1, 12, 0}); }));
    const int groups = m_output.Groups();

    EXPECT_FALSE(m_core.DialogMove([] { thePlattform->SetPosition({1e30f, 21, 0}); }));
    EXPECT_EQ(thePlattform->GetPosition(), (Vector3{1, 12, 0}));
    EXPECT_EQ(m_output.Groups(), groups);
    EXPECT_EQ(m_output.LastStatus(), BoundsText(0));
}

// A dialog's move tells its outcome like every other move: the refusal of
// the move before does not stay in the status line once a pose is sent.
TEST_F(MotionBoundsTest, ADialogsSentPoseReplacesTheRefusalOfTheOneBefore)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        Pose refused;
        std::string text;
    } cases[] = {
        {"x beyond its bound", {{5.5f, 12, 0}, {}}, BoundsText(0)},
        {"A beyond its bound", {{0, 12, 0}, {25, 0, 0}}, BoundsText(3)},
        {"out of the servos' reach", {{0, 40, 0}, {}}, UnreachableText(1)},
        {"not finite", {{nan, 12, 0}, {}}, "Pose ungültig (keine endliche Zahl): nicht übernommen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m_core.DialogMove([&] {
            thePlattform->SetPosition(c.refused.position);
            thePlattform->SetOrientation(c.refused.orientation);
        }));
        EXPECT_EQ(m_output.LastStatus(), c.text);
        const int groups = m_output.Groups();
        EXPECT_TRUE(m_core.DialogMove([] {
            thePlattform->SetPosition({2, 12, 0});
            thePlattform->SetOrientation({});
        }));
        EXPECT_EQ(m_output.Groups(), groups + 1);
        EXPECT_EQ(m_output.LastStatus(), "Bereit");
    }
}

TEST_F(MotionBoundsTest, WithoutBoundsAFarPoseIsKeptUnsent)
{
    m_core.SetLimits({});
    EXPECT_NE(m_core.MoveToPose({{30, 12, 0}, {}}).result, moveOutcome::Result::OutOfBounds);
    EXPECT_EQ(CurrentPose().position, (Vector3{30, 12, 0}));
}

TEST_F(MotionBoundsTest, NoSnapshotEverShowsAPoseOutsideTheBounds)
{
    std::atomic<bool> bRun{true};
    std::atomic<int> nRefused{0};
    // A mover that asks for poses in and out of the bounds by turns, one that
    // steps relatively, and the drawing.
    std::thread absolute([&] {
        for (int i = 0; bRun.load(); ++i) {
            const float x = i % 2 == 0 ? 4.0f : 1e30f;
            if (m_core.MoveToPose({{x, 12, 0}, {}}).result == moveOutcome::Result::OutOfBounds)
                ++nRefused;
        }
    });
    std::thread relative([&] {
        for (int i = 0; bRun.load(); ++i)
            m_core.MoveByPose({{i % 2 == 0 ? 3.0f : -3.0f, 0, 0}, {}});
    });
    bool bInside = true;
    const bool bEnough = PollUntil([&] {
        const float x = m_core.Snapshot().pose.position.x;
        bInside = bInside && x >= -5.0f && x <= 5.0f;
        return nRefused.load() > 500;
    });
    bRun.store(false);
    absolute.join();
    relative.join();
    ASSERT_TRUE(bEnough);
    EXPECT_TRUE(bInside);
}
