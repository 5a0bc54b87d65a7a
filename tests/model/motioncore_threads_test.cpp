// Threads that move the platform at once, as the joystick, a playback and the
// user-interface thread do, while another takes the snapshots the drawing
// draws. Run under ThreadSanitizer as well: every field a move writes is read
// here only through the core.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "model/hexapod.h"
#include "model/motioncore.h"
#include "model/plattform.h"
#include "model/posemath.h"
#include "model/servo.h"
#include "modelfixture.h"
#include "support/notingmotionoutput.h"
#include "support/polluntil.h"
#include "testhexapod.h"

namespace {

class MotionThreadsTest : public HexapodModelTest {
protected:
    void SetUp() override
    {
        HexapodModelTest::SetUp();
        for (int i = 0; i < 6; ++i)
            thePlattform->GetLocalLinkPoint(i + 1, m_localLinkPoints[i]);
    }

    // A snapshot is one pose: its link points are the platform's at its pose,
    // and the platform object stands there.
    void ExpectConsistent(const motionSnapshot& snapshot) const
    {
        ASSERT_TRUE(snapshot.bPlattform);
        for (int i = 0; i < 6; ++i) {
            const Vector3 expected = TransformPoint(snapshot.pose.orientation, m_localLinkPoints[i],
                                                    snapshot.pose.position);
            ASSERT_NEAR(snapshot.linkPoints[i].x, expected.x, 1e-3f);
            ASSERT_NEAR(snapshot.linkPoints[i].y, expected.y, 1e-3f);
            ASSERT_NEAR(snapshot.linkPoints[i].z, expected.z, 1e-3f);
        }
        const objectPlacement* placement = FindPlacement(snapshot, FindObject("plattform_object"));
        ASSERT_NE(placement, nullptr);
        ASSERT_EQ(placement->position, snapshot.pose.position);
        ASSERT_EQ(placement->orientation, snapshot.pose.orientation);
    }

    std::array<Vector3, 6> m_localLinkPoints{};
};

}  // namespace

TEST_F(MotionThreadsTest, TwoMoversAndADrawingSeeOnlyWholeMoves)
{
    CNotingMotionOutput output;
    CMotionCore core(&output);
    constexpr int kMoves = 2000;
    std::atomic<int> nMoversDone{0};
    std::atomic<int> nSnapshots{0};

    // Each mover goes on until the drawing has seen a good many of its moves.
    auto moreToDo = [&](int i) { return i < kMoves || nSnapshots.load() < 200; };
    std::atomic<int> nMoves{0};
    // The joystick's kind of mover: small relative steps back and forth.
    std::thread relative([&] {
        for (int i = 0; moreToDo(i); ++i, ++nMoves)
            core.ExecuteCommand(i % 2 == 0 ? ID_MOVE_LEFT : ID_MOVE_RIGHT, 0.5f);
        ++nMoversDone;
    });
    // The playback's kind: absolute poses along a path.
    std::thread absolute([&] {
        for (int i = 0; moreToDo(i); ++i, ++nMoves) {
            const float t = static_cast<float>(i) * 0.01f;
            core.MoveTo(1, 0.5f * std::sin(t), 12.0f + 0.3f * std::cos(t), 0.2f, 1.0f, 2.0f * std::sin(t), 0.0f);
        }
        ++nMoversDone;
    });
    std::thread drawing([&] {
        while (nMoversDone.load() < 2) {
            ExpectConsistent(core.Snapshot());
            ++nSnapshots;
        }
    });
    relative.join();
    absolute.join();
    drawing.join();

    EXPECT_GE(nSnapshots.load(), 200);
    EXPECT_EQ(output.Changes(), nMoves.load());
    ExpectConsistent(core.Snapshot());
}

TEST_F(MotionThreadsTest, AfterTheStopNoMoverGetsThrough)
{
    CNotingMotionOutput output;
    CMotionCore core(&output);
    std::atomic<bool> bRun{true};
    std::atomic<int> nAttempts{0};
    auto mover = [&](int nCommand) {
        while (bRun.load()) {
            core.ExecuteCommand(nCommand, 0.1f);
            ++nAttempts;
        }
    };
    std::thread up(mover, ID_MOVE_UP);
    std::thread down(mover, ID_MOVE_DOWN);
    ASSERT_TRUE(PollUntil([&] { return nAttempts.load() > 100; }));

    core.EmergencyStop();
    const int sendsAtStop = output.Sends();
    const Vector3 heldPosition = core.Snapshot().pose.position;
    ASSERT_TRUE(PollUntil([&] { return core.RefusedMoves() > 100; }));
    bRun.store(false);
    up.join();
    down.join();

    EXPECT_EQ(output.Sends(), sendsAtStop);
    EXPECT_EQ(core.Snapshot().pose.position, heldPosition);
}

TEST_F(MotionThreadsTest, TheHexapodIsRebuiltWhileAnotherThreadMoves)
{
    CNotingMotionOutput output;
    CMotionCore core(&output);
    std::atomic<bool> bRun{true};
    std::atomic<int> nMoves{0};
    // A dialog's kind of mover: every move computes the six angles, which ask
    // the solution a new servo's first angle renews.
    std::thread mover([&] {
        for (int i = 0; bRun.load(); ++i, ++nMoves) {
            core.DialogMove([i] {
                if (thePlattform)
                    thePlattform->SetPosition({0.1f * static_cast<float>(i % 5), 12, 0});
            });
        }
    });
    ASSERT_TRUE(PollUntil([&] { return nMoves.load() > 10; }));
    for (int round = 0; round < 20; ++round) {
        const int movesBefore = nMoves.load();
        DestroyHexapod();
        CreateHexapod();
        // Each round overlaps some of the mover's moves.
        ASSERT_TRUE(PollUntil([&] { return nMoves.load() > movesBefore + 2; }));
    }
    bRun.store(false);
    mover.join();
    EXPECT_EQ(theServos.size(), 6u);
    EXPECT_TRUE(core.Read([] { return thePlattform != nullptr; }));
}
