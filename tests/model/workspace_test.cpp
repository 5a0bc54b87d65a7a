// The workspace on the demo hexapod: its ranges agree with the reach table
// of docs/demo-hexapod.md, every point it calls reachable is accepted by a
// move and every neighbour outside it is refused, the search finds exactly
// the cells a plain search over every cell of the box finds; stopping works,
// and the worker answers only the newest request.

#include "model/workspace.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>
#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/hexapod.h"
#include "model/motioncore.h"
#include "model/motionlimits.h"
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
        ASSERT_TRUE(ReadDemo());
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

// Every cell of the grid is accepted by a move, and every neighbour outside
// it refused; moves keep to the bounds the core was given.
void ExpectGridAgreesWithMoves(const workspaceGrid& grid, const std::function<bool(const Vector3&)>& accepted)
{
    long refused = 0;
    for (int k = 0; k < grid.nz; ++k)
        for (int j = 0; j < grid.ny; ++j)
            for (int i = 0; i < grid.nx; ++i) {
                if (!grid.At(i, j, k))
                    continue;
                ASSERT_TRUE(accepted(grid.PointAt(i, j, k))) << i << " " << j << " " << k;
                const int neighbours[6][3] = {{i - 1, j, k}, {i + 1, j, k}, {i, j - 1, k},
                                              {i, j + 1, k}, {i, j, k - 1}, {i, j, k + 1}};
                for (const auto& n : neighbours) {
                    if (grid.At(n[0], n[1], n[2]))
                        continue;
                    ASSERT_FALSE(accepted(grid.PointAt(n[0], n[1], n[2])));
                    ++refused;
                }
            }
    EXPECT_GT(refused, 100);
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
    ExpectGridAgreesWithMoves(grid, [&](const Vector3& p) { return MoveAccepted(p, pose.orientation); });
}

motionLimits Bounds(std::initializer_list<std::pair<int, axisBounds>> axes)
{
    motionLimits limits;
    for (const auto& [axis, bounds] : axes)
        limits.bounds[axis] = bounds;
    return limits;
}

// The bounds cut the workspace where a move stops: at x = 8 with x_max = 8,
// nothing is left that way.
TEST_F(WorkspaceTest, GridKeepsToTheBoundsAsAMoveDoes)
{
    const motionLimits limits = Bounds({{0, {false, true, 0.0f, 8.0f}},
                                        {1, {true, true, centre.position.y - 2.0f, centre.position.y + 3.0f}},
                                        {2, {true, false, -4.0f, 0.0f}}});
    m_core.SetLimits(limits);
    Pose pose = centre;
    pose.position.x = 8.0f;
    pose.orientation = {10.0f, 5.0f, 355.0f};
    workspaceGrid grid;
    ASSERT_EQ(ComputeWorkspace(CaptureHexapodGeometry(), pose, 0.5f, grid, nullptr, {}, 0, limits),
              WorkspaceResult::Done);
    ASSERT_GT(grid.connected, 1000);
    ExpectGridAgreesWithMoves(grid, [&](const Vector3& p) { return MoveAccepted(p, pose.orientation); });

    workspaceGrid open;
    ASSERT_EQ(ComputeWorkspace(CaptureHexapodGeometry(), pose, 0.5f, open), WorkspaceResult::Done);
    EXPECT_LT(grid.connected, open.connected);
}

TEST_F(WorkspaceTest, PoseOutsideTheBoundsHasNoRoomAndNamesTheAxis)
{
    const motionLimits limits = Bounds({{4, {true, true, -5.0f, 5.0f}}});
    Pose pose = centre;
    pose.orientation.y = 10.0f;
    const workspaceRanges ranges = ComputeRanges(CaptureHexapodGeometry(), pose, 0.25f, limits);
    EXPECT_EQ(ranges.failedServo, 0);
    EXPECT_EQ(ranges.boundAxis, 4);
    EXPECT_FALSE(ranges.Movable());
    workspaceGrid grid;
    EXPECT_EQ(ComputeWorkspace(CaptureHexapodGeometry(), pose, 0.5f, grid, nullptr, {}, 0, limits),
              WorkspaceResult::Done);
    EXPECT_EQ(grid.boundAxis, 4);
    EXPECT_EQ(grid.connected, 0);
}

struct boundedRangeCase {
    const char* name;
    motionLimits limits;
    Vector3 offset;  // from the centre
    std::array<rangeEnd, 6> loEnd;
    std::array<rangeEnd, 6> hiEnd;
};

class BoundedRanges : public WorkspaceTest, public testing::WithParamInterface<boundedRangeCase> {};

constexpr rangeEnd R = rangeEnd::Reach;
constexpr rangeEnd B = rangeEnd::Bound;

// Each axis each way: a move to the room's end is taken and one step more
// is refused, and the end is named as the bound when the bound refuses that
// step, the reach otherwise.
TEST_P(BoundedRanges, RoomEndsWhereAMoveStopsAndSaysWhy)
{
    const boundedRangeCase& c = GetParam();
    m_core.SetLimits(c.limits);
    Pose pose = centre;
    pose.position = {pose.position.x + c.offset.x, pose.position.y + c.offset.y, pose.position.z + c.offset.z};
    const float step = 0.25f;
    const workspaceRanges ranges = ComputeRanges(CaptureHexapodGeometry(), pose, step, c.limits);
    ASSERT_TRUE(ranges.Movable());

    const auto moved = [&](int axis, float by) {
        Pose to = pose;
        float* values[6] = {&to.position.x, &to.position.y, &to.position.z,
                            &to.orientation.x, &to.orientation.y, &to.orientation.z};
        *values[axis] += by;
        if (axis >= 3)
            *values[axis] = std::fmod(*values[axis] + 360.0f, 360.0f);
        return to;
    };
    for (int a = 0; a < 6; ++a) {
        const float unit = a < 3 ? step : 1.0f;
        for (int way = 0; way < 2; ++way) {
            const float room = way == 0 ? ranges.lo[a] : ranges.hi[a];
            const float sign = way == 0 ? -1.0f : 1.0f;
            const Pose end = moved(a, room);
            const Pose beyond = moved(a, room + sign * unit);
            EXPECT_TRUE(MoveAccepted(end.position, end.orientation)) << "axis " << a << " way " << way;
            EXPECT_FALSE(MoveAccepted(beyond.position, beyond.orientation)) << "axis " << a << " way " << way;
            EXPECT_EQ(way == 0 ? ranges.loEnd[a] : ranges.hiEnd[a], way == 0 ? c.loEnd[a] : c.hiEnd[a])
                << "axis " << a << " way " << way;
            EXPECT_EQ(AxisOutOfBounds(c.limits, beyond) == a, (way == 0 ? c.loEnd[a] : c.hiEnd[a]) == B)
                << "axis " << a << " way " << way;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, BoundedRanges,
    testing::Values(
        boundedRangeCase{"NoBounds", {}, {0, 0, 0}, {R, R, R, R, R, R}, {R, R, R, R, R, R}},
        boundedRangeCase{"AtTheXBound", Bounds({{0, {false, true, 0.0f, 8.0f}}}), {8, 0, 0},
                         {R, R, R, R, R, R}, {B, R, R, R, R, R}},
        boundedRangeCase{"BoundsInsideTheReach",
                         Bounds({{0, {true, true, -3.0f, 4.1f}},
                                 {2, {true, false, -2.0f, 0.0f}},
                                 {3, {false, true, 0.0f, 20.0f}},
                                 {5, {true, true, -10.0f, 12.0f}}}),
                         {0, 0, 0}, {B, R, B, R, R, B}, {B, R, R, B, R, B}},
        boundedRangeCase{"BoundsBeyondTheReach",
                         Bounds({{0, {true, true, -50.0f, 50.0f}}, {4, {true, true, -90.0f, 90.0f}}}), {0, 0, 0},
                         {R, R, R, R, R, R}, {R, R, R, R, R, R}}),
    [](const testing::TestParamInfo<boundedRangeCase>& info) { return std::string(info.param.name); });

// The connected cells found the plain way: a state for every cell of the
// grid's box (0 unseen, 1 connected, 2 out of reach), x fastest, and a queue.
std::vector<std::uint8_t> DenseSearch(const hexapodGeometry& geometry, const workspaceGrid& grid)
{
    const auto index = [&grid](int i, int j, int k) {
        return (static_cast<std::size_t>(k) * static_cast<std::size_t>(grid.ny) + static_cast<std::size_t>(j))
                   * static_cast<std::size_t>(grid.nx) + static_cast<std::size_t>(i);
    };
    std::vector<std::uint8_t> state(static_cast<std::size_t>(grid.nx) * grid.ny * grid.nz, 0);
    std::deque<std::array<int, 3>> queue{{grid.i0, grid.j0, grid.k0}};
    state[index(grid.i0, grid.j0, grid.k0)] = 1;
    while (!queue.empty()) {
        const auto [i, j, k] = queue.front();
        queue.pop_front();
        const int neighbours[6][3] = {{i - 1, j, k}, {i + 1, j, k}, {i, j - 1, k},
                                      {i, j + 1, k}, {i, j, k - 1}, {i, j, k + 1}};
        for (const auto& n : neighbours) {
            if (!grid.Inside(n[0], n[1], n[2]) || state[index(n[0], n[1], n[2])] != 0)
                continue;
            const Pose at{grid.PointAt(n[0], n[1], n[2]), grid.orientation};
            const bool reached = SolveHexapod(geometry, at).failedServo == 0;
            state[index(n[0], n[1], n[2])] = reached ? 1 : 2;
            if (reached)
                queue.push_back({n[0], n[1], n[2]});
        }
    }
    return state;
}

TEST_F(WorkspaceTest, SearchFindsWhatAPlainSearchOverTheBoxFinds)
{
    const hexapodGeometry geometry = CaptureHexapodGeometry();
    const struct {
        const char* name;
        Vector3 orientation;
        Vector3 offset;
        float step;
    } cases[] = {
        {"centre", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.5f},
        {"tilted", {10.0f, 5.0f, 355.0f}, {0.0f, 0.0f, 0.0f}, 0.3f},
        {"tilted, off centre", {350.0f, 20.0f, 15.0f}, {1.5f, -1.0f, 2.0f}, 0.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Pose pose{{centre.position.x + c.offset.x, centre.position.y + c.offset.y,
                         centre.position.z + c.offset.z},
                        c.orientation};
        workspaceGrid grid;
        ASSERT_EQ(ComputeWorkspace(geometry, pose, c.step, grid), WorkspaceResult::Done);
        const std::vector<std::uint8_t> expected = DenseSearch(geometry, grid);
        long set = 0;
        std::size_t at = 0;
        for (int k = 0; k < grid.nz; ++k)
            for (int j = 0; j < grid.ny; ++j)
                for (int i = 0; i < grid.nx; ++i, ++at) {
                    ASSERT_EQ(grid.At(i, j, k), expected[at] == 1) << i << " " << j << " " << k;
                    set += expected[at] == 1;
                }
        EXPECT_EQ(grid.connected, set);
        EXPECT_GT(set, 5000);

        // The runs in order (as the CSV lists the points), each as long as
        // it can be, so equal cells are equal runs.
        long inRuns = 0;
        std::array<int, 3> last{-1, -1, -1};  // k, j, end
        grid.cells.ForEachRun([&](int j, int k, const CWorkspaceCells::run& run) {
            const bool sameRow = k == last[0] && j == last[1];
            EXPECT_TRUE(k > last[0] || (k == last[0] && j > last[1]) || (sameRow && run.begin > last[2]))
                << j << " " << k;
            EXPECT_LT(run.begin, run.end);
            EXPECT_FALSE(grid.At(run.begin - 1, j, k));
            EXPECT_FALSE(grid.At(run.end, j, k));
            inRuns += run.end - run.begin;
            last = {k, j, run.end};
        });
        EXPECT_EQ(inRuns, set);
    }
}

// At 0.1 cm the levels of the search are large enough to be shared out,
// and the grid's box holds more cells than a computation may check.
TEST_F(WorkspaceTest, OneThreadAndSeveralFindTheSameVolume)
{
    const hexapodGeometry geometry = CaptureHexapodGeometry();
    workspaceGrid one;
    workspaceGrid many;
    ASSERT_EQ(ComputeWorkspace(geometry, centre, 0.1f, one, nullptr, {}, 1), WorkspaceResult::Done);
    ASSERT_EQ(ComputeWorkspace(geometry, centre, 0.1f, many, nullptr, {}, 4), WorkspaceResult::Done);
    ASSERT_GT(static_cast<double>(one.nx) * one.ny * one.nz, static_cast<double>(kMaxWorkspaceCells));
    EXPECT_EQ(one.cells, many.cells);
    EXPECT_EQ(one.connected, many.connected);
    const double step = 0.1f;
    EXPECT_DOUBLE_EQ(one.Volume(), static_cast<double>(one.connected) * step * step * step);
    // The view's 2522 cm^3 at 0.25 cm, within the coarser grid's fineness.
    EXPECT_NEAR(one.Volume(), 2522.0, 25.0);
}

TEST_F(WorkspaceTest, StepsThatMakeNoGridAreRefused)
{
    const hexapodGeometry geometry = CaptureHexapodGeometry();
    workspaceGrid grid;
    for (const float step : {0.0f, -0.25f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()})
        EXPECT_EQ(ComputeWorkspace(geometry, centre, step, grid), WorkspaceResult::BadStep) << step;
    // Far more connected cells than a computation may check; the last one
    // more cells along an axis than a grid has indices.
    for (const float step : {0.02f, 0.001f, 1e-6f}) {
        EXPECT_EQ(ComputeWorkspace(geometry, centre, step, grid), WorkspaceResult::TooFine) << step;
        EXPECT_EQ(grid.connected, 0) << step;
        EXPECT_TRUE(grid.cells.Empty()) << step;
        EXPECT_EQ(grid.nx, 0) << step;
    }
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
