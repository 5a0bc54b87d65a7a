// The workspace on the demo hexapod: its ranges agree with the reach table
// of docs/demo-hexapod.md, every point it calls reachable is accepted by a
// move and every neighbour outside it is refused; stopping works, and the
// worker answers only the newest request.

#include "model/workspace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "model/hexapod.h"
#include "model/motioncore.h"
#include "model/workspacesurface.h"
#include "model/workspaceworker.h"
#include "modelfixture.h"
#include "support/waituntil.h"

namespace {

class WorkspaceTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
        ASSERT_TRUE(ini.ReadFile());
        ini.SetFileName("");
        CreateHexapod();
        ASSERT_NE(thePlattform, nullptr);
        centre.position = thePlattform->GetPosition();
        centre.orientation = thePlattform->GetOrientation();
    }

    // A move is accepted when its batch could be built: all six angles.
    struct acceptingOutput : IMotionOutput {
        int SendAllServos(std::uint64_t) override
        {
            for (int n = 1; n <= 6; ++n) {
                CServo* servo = FindServo(n);
                if (!servo || !servo->ComputeAngle())
                    return n;
            }
            return 0;
        }
    };

    bool MoveAccepted(const Vector3& position, const Vector3& orientation)
    {
        return m_core.MoveTo(1, position.x, position.y, position.z, orientation.y, orientation.x, orientation.z);
    }

    Pose centre;
    acceptingOutput m_output;
    CMotionCore m_core{&m_output};
};

TEST_F(WorkspaceTest, RangesAgreeWithTheDemoReachTable)
{
    const workspaceRanges ranges = ComputeRanges(CaptureHexapodGeometry(), centre, 0.25f);
    ASSERT_EQ(ranges.failedServo, 0);
    // x, y, z in cm and A, B, C in degrees, as docs/demo-hexapod.md lists them.
    const float expectedLo[6] = {-9, -5, -9, -67, -40, -36};
    const float expectedHi[6] = {9, 5, 10, 67, 43, 36};
    for (int a = 0; a < 6; ++a) {
        const float tolerance = a < 3 ? 0.5f : 1.0f;
        EXPECT_NEAR(ranges.lo[a], expectedLo[a], tolerance) << "axis " << a;
        EXPECT_NEAR(ranges.hi[a], expectedHi[a], tolerance) << "axis " << a;
    }
    EXPECT_EQ(sound.warnings, 0) << "the workspace never sounds the warning";
}

TEST_F(WorkspaceTest, UnreachablePoseNamesTheFirstServo)
{
    Pose far = centre;
    far.position.y = 60.0f;
    EXPECT_EQ(ComputeRanges(CaptureHexapodGeometry(), far, 0.25f).failedServo, 1);
    workspaceGrid grid;
    EXPECT_EQ(ComputeWorkspace(CaptureHexapodGeometry(), far, 0.25f, grid), WorkspaceResult::Done);
    EXPECT_EQ(grid.failedServo, 1);
    EXPECT_EQ(grid.connected, 0);
}

TEST_F(WorkspaceTest, EveryGridPointAgreesWithAMove)
{
    // A tilted orientation, so the test is not only about the symmetric case.
    Pose pose = centre;
    pose.orientation = {10.0f, 5.0f, 355.0f};
    ASSERT_TRUE(MoveAccepted(pose.position, pose.orientation));
    workspaceGrid grid;
    ASSERT_EQ(ComputeWorkspace(CaptureHexapodGeometry(), pose, 0.5f, grid), WorkspaceResult::Done);
    ASSERT_GT(grid.connected, 1000);

    long refused = 0;
    for (int k = 0; k < grid.nz; ++k)
        for (int j = 0; j < grid.ny; ++j)
            for (int i = 0; i < grid.nx; ++i) {
                if (!grid.At(i, j, k))
                    continue;
                ASSERT_TRUE(MoveAccepted(grid.PointAt(i, j, k), pose.orientation)) << i << " " << j << " " << k;
                const int neighbours[6][3] = {{i - 1, j, k}, {i + 1, j, k}, {i, j - 1, k},
                                              {i, j + 1, k}, {i, j, k - 1}, {i, j, k + 1}};
                for (const auto& n : neighbours) {
                    if (grid.At(n[0], n[1], n[2]))
                        continue;
                    ASSERT_FALSE(MoveAccepted(grid.PointAt(n[0], n[1], n[2]), pose.orientation));
                    ++refused;
                }
            }
    EXPECT_GT(refused, 100);
}

TEST_F(WorkspaceTest, OneThreadAndSeveralFindTheSameVolume)
{
    const hexapodGeometry geometry = CaptureHexapodGeometry();
    workspaceGrid one;
    workspaceGrid many;
    ASSERT_EQ(ComputeWorkspace(geometry, centre, 0.5f, one, nullptr, {}, 1), WorkspaceResult::Done);
    ASSERT_EQ(ComputeWorkspace(geometry, centre, 0.5f, many, nullptr, {}, 4), WorkspaceResult::Done);
    EXPECT_EQ(one.cells, many.cells);
    EXPECT_EQ(one.connected, many.connected);
    EXPECT_DOUBLE_EQ(one.Volume(), static_cast<double>(one.connected) * 0.125);
}

TEST_F(WorkspaceTest, StepsThatMakeNoGridAreRefused)
{
    const hexapodGeometry geometry = CaptureHexapodGeometry();
    workspaceGrid grid;
    for (const float step : {0.0f, -0.25f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()})
        EXPECT_EQ(ComputeWorkspace(geometry, centre, step, grid), WorkspaceResult::BadStep) << step;
    EXPECT_EQ(ComputeWorkspace(geometry, centre, 0.001f, grid), WorkspaceResult::TooFine);
}

TEST_F(WorkspaceTest, AComputationStopsWhenAsked)
{
    std::atomic<bool> stop{false};
    long calls = 0;
    workspaceGrid grid;
    const WorkspaceResult result = ComputeWorkspace(CaptureHexapodGeometry(), centre, 0.25f, grid, &stop,
                                                    [&](long) {
                                                        ++calls;
                                                        stop = true;
                                                    });
    EXPECT_EQ(result, WorkspaceResult::Stopped);
    EXPECT_EQ(calls, 1);
}

TEST_F(WorkspaceTest, SurfaceEnclosesTheVolume)
{
    workspaceGrid grid;
    ASSERT_EQ(ComputeWorkspace(CaptureHexapodGeometry(), centre, 0.5f, grid), WorkspaceResult::Done);
    const workspaceSurface surface = BuildWorkspaceSurface(grid);
    ASSERT_GT(surface.TriangleCount(), 100u);
    ASSERT_EQ(surface.vertices.size(), surface.normals.size());
    // A closed surface with outward normals: the divergence theorem gives its
    // volume, which must be close to that of the grid.
    double volume = 0.0;
    int inward = 0;
    for (std::size_t t = 0; t < surface.indices.size(); t += 3) {
        const float* a = &surface.vertices[3 * surface.indices[t]];
        const float* b = &surface.vertices[3 * surface.indices[t + 1]];
        const float* c = &surface.vertices[3 * surface.indices[t + 2]];
        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0])
                   + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
        // A corner's normal (the mean of the faces around it) points out of
        // its triangle's side, except at a few sharp creases.
        const double face[3] = {(b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]),
                                (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]),
                                (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])};
        for (int corner = 0; corner < 3; ++corner) {
            const float* n = &surface.normals[3 * surface.indices[t + corner]];
            if (face[0] * n[0] + face[1] * n[1] + face[2] * n[2] < 0.0)
                ++inward;
        }
    }
    EXPECT_LT(inward, static_cast<int>(surface.indices.size() / 100));
    EXPECT_NEAR(volume, grid.Volume(), grid.Volume() * 0.1);
}

// The worker answers only the newest request: a geometry change while a
// computation runs stops it early.
TEST_F(WorkspaceTest, WorkerStopsAComputationWhenTheGeometryChangesAgain)
{
    std::mutex mutex;
    std::shared_ptr<const workspaceResult> last;
    int answers = 0;
    std::atomic<long> progressOfFirst{0};
    std::atomic<bool> secondRequested{false};
    std::atomic<long> first{0};
    CWorkspaceWorker worker(
        [&](std::shared_ptr<const workspaceResult> result) {
            std::lock_guard<std::mutex> lock(mutex);
            last = std::move(result);
            ++answers;
        },
        [&](long generation, long checked) {
            if (generation != first)
                return;
            progressOfFirst = checked;
            // Hold the first computation until the second request is in,
            // so it is certainly still running then.
            WaitUntil([&] { return secondRequested.load(); });
        });

    hexapodGeometry geometry = CaptureHexapodGeometry();
    first = worker.Request(geometry, centre, 0.25f);
    ASSERT_TRUE(WaitUntil([&] { return progressOfFirst.load() > 0; }));

    // The levers get longer: a different workspace.
    for (servoGeometry& servo : geometry.servos)
        servo.armLength += 0.5f;
    const long second = worker.Request(geometry, centre, 0.5f);
    secondRequested = true;
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return answers > 0;
    }));
    ASSERT_TRUE(WaitUntil([&] { return !worker.Busy(); }));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(last->generation, second);
    EXPECT_EQ(last->grid.step, 0.5f);
    EXPECT_EQ(worker.StoppedCount(), 1);
}

}  // namespace
