#include "model/workspace.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include "model/motioncore.h"
#include "model/plattform.h"
#include "model/posemath.h"
#include "model/servo.h"

namespace {

constexpr int kAngleLimit = 180;

float& Axis(Vector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

float Axis(const Vector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The platform's link points for one orientation, turned once; a position
// is then added exactly as CPlattform adds it.
class CPoseSolver {
public:
    CPoseSolver(const hexapodGeometry& geometry, const Vector3& orientation)
        : m_geometry(geometry)
    {
        const rotationTrig trig = ComputeRotationTrig(orientation);
        for (int n = 0; n < 6; ++n)
            m_turned[n] = RotatePoint(trig, geometry.localLinkPoints[n]);
        PrepareServoLanes(geometry.servoCount, geometry.servos.data(), m_lanes);
    }

    // 0 or the number of the first servo that cannot reach.
    int FirstUnreachable(const Vector3& position) const
    {
        if (!m_geometry.hasPlattform || m_geometry.servoCount == 0)
            return 1;
        // All six side by side, as a move solves them.
        Vector3 w[6];
        for (int n = 0; n < m_geometry.servoCount; ++n) {
            const Vector3& r = m_turned[n];
            w[n] = {r.x + position.x, r.y + position.y, r.z + position.z};
        }
        Vector3 local[6];
        float angles[6];
        ServoSolve results[6];
        SolveServos(m_lanes, w, local, angles, results);
        for (int n = 0; n < 6; ++n) {
            if (n >= m_geometry.servoCount || results[n] != ServoSolve::Reached)
                return n + 1;
        }
        return 0;
    }

    // Where the platform's position can possibly be: each link point lies
    // within lever plus strut of its servo's shaft, so the position lies in
    // a box around each shaft minus the turned link point. Empty (lo > hi)
    // when nothing is reachable; a margin keeps rounding on the safe side.
    void Bounds(Vector3& lo, Vector3& hi) const
    {
        const float big = 3.0e38f;
        lo = {-big, -big, -big};
        hi = {big, big, big};
        if (!m_geometry.hasPlattform || m_geometry.servoCount < 6) {
            lo = {1.0f, 1.0f, 1.0f};
            hi = {-1.0f, -1.0f, -1.0f};
            return;
        }
        for (int n = 0; n < 6; ++n) {
            const servoGeometry& s = m_geometry.servos[n];
            const float reach = std::fabs(s.armLength) + std::fabs(s.linkLength);
            const float margin = 0.01f + reach * 1e-3f;
            for (int a = 0; a < 3; ++a) {
                const float centre = Axis(s.position, a) - Axis(m_turned[n], a);
                Axis(lo, a) = std::max(Axis(lo, a), centre - reach - margin);
                Axis(hi, a) = std::min(Axis(hi, a), centre + reach + margin);
            }
        }
    }

private:
    const hexapodGeometry& m_geometry;
    Vector3 m_turned[6];
    servoLanes m_lanes;
};

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Counts the steps from the pose along one position axis, each step a move
// of +-step, until the first pose out of reach.
int WalkPosition(const CPoseSolver& solver, const Pose& pose, int axis, float step, float limit)
{
    Vector3 position = pose.position;
    int steps = 0;
    for (;;) {
        Axis(position, axis) += step;
        const float offset = Axis(position, axis) - Axis(pose.position, axis);
        if (!(std::fabs(offset) <= limit) || solver.FirstUnreachable(position) != 0)
            return steps;
        ++steps;
    }
}

// The same for an angle, in steps of one degree wrapped into 0..360 as the
// move commands wrap them.
int WalkAngle(const hexapodGeometry& geometry, const Pose& pose, int axis, float step)
{
    Vector3 orientation = pose.orientation;
    for (int steps = 0; steps < kAngleLimit; ++steps) {
        Axis(orientation, axis) += step;
        Wrap(Axis(orientation, axis), 0, 360);
        if (CPoseSolver(geometry, orientation).FirstUnreachable(pose.position) != 0)
            return steps;
    }
    return kAngleLimit;
}

}  // namespace

hexapodGeometry CaptureHexapodGeometry()
{
    hexapodGeometry geometry;
    if (thePlattform) {
        geometry.hasPlattform = true;
        for (int n = 0; n < 6; ++n)
            thePlattform->GetLocalLinkPoint(n + 1, geometry.localLinkPoints[n]);
    }
    for (int n = 1; n <= 6; ++n) {
        CServo* servo = FindServo(n);
        if (!servo)
            break;
        geometry.servos[n - 1] = servo->Geometry();
        geometry.servoCount = n;
    }
    return geometry;
}

bool SameGeometry(const hexapodGeometry& a, const hexapodGeometry& b)
{
    if (a.hasPlattform != b.hasPlattform || a.servoCount != b.servoCount)
        return false;
    for (int n = 0; n < 6; ++n) {
        if (!BitwiseEqual(a.localLinkPoints[n], b.localLinkPoints[n]) || !SameServoGeometry(a.servos[n], b.servos[n]))
            return false;
    }
    return true;
}

int FirstUnreachableServo(const hexapodGeometry& geometry, const Pose& pose)
{
    return CPoseSolver(geometry, pose.orientation).FirstUnreachable(pose.position);
}

workspaceRanges ComputeRanges(const hexapodGeometry& geometry, const Pose& pose, float step)
{
    workspaceRanges ranges;
    const CPoseSolver solver(geometry, pose.orientation);
    ranges.failedServo = solver.FirstUnreachable(pose.position);
    if (ranges.failedServo != 0 || !(step > 0.0f) || !std::isfinite(step))
        return ranges;

    Vector3 lo;
    Vector3 hi;
    solver.Bounds(lo, hi);
    for (int a = 0; a < 3; ++a) {
        // Beyond the box nothing is reachable; the walk never needs to go
        // farther than its whole width.
        const float limit = Axis(hi, a) - Axis(lo, a) + 2.0f * step;
        ranges.hi[a] = static_cast<float>(WalkPosition(solver, pose, a, step, limit)) * step;
        ranges.lo[a] = -static_cast<float>(WalkPosition(solver, pose, a, -step, limit)) * step;
    }
    for (int a = 0; a < 3; ++a) {
        ranges.hi[3 + a] = static_cast<float>(WalkAngle(geometry, pose, a, 1.0f));
        ranges.lo[3 + a] = -static_cast<float>(WalkAngle(geometry, pose, a, -1.0f));
    }
    return ranges;
}

Vector3 workspaceGrid::PointAt(int i, int j, int k) const
{
    return {origin.x + static_cast<float>(i - i0) * step, origin.y + static_cast<float>(j - j0) * step,
            origin.z + static_cast<float>(k - k0) * step};
}

double workspaceGrid::Volume() const
{
    const double s = step;
    return static_cast<double>(connected) * s * s * s;
}

WorkspaceResult ComputeWorkspace(const hexapodGeometry& geometry, const Pose& pose, float step, workspaceGrid& grid,
                                 const std::atomic<bool>* stop, const workspaceProgress& progress, unsigned threads)
{
    grid = workspaceGrid{};
    grid.origin = pose.position;
    grid.orientation = pose.orientation;
    grid.step = step;
    if (!(step > 0.0f) || !std::isfinite(step))
        return WorkspaceResult::BadStep;

    const CPoseSolver solver(geometry, pose.orientation);
    grid.failedServo = solver.FirstUnreachable(pose.position);
    if (grid.failedServo != 0)
        return WorkspaceResult::Done;

    // The grid covers the box where anything can be reachable, and the pose.
    Vector3 lo;
    Vector3 hi;
    solver.Bounds(lo, hi);
    if (!Finite(lo) || !Finite(hi))
        return WorkspaceResult::TooFine;
    int first[3];
    int count[3];
    double cells = 1.0;
    for (int a = 0; a < 3; ++a) {
        const double p = Axis(pose.position, a);
        const double from = std::min(0.0, std::floor((Axis(lo, a) - p) / step) - 1.0);
        const double to = std::max(0.0, std::ceil((Axis(hi, a) - p) / step) + 1.0);
        cells *= to - from + 1.0;
        if (cells > static_cast<double>(kMaxWorkspaceCells))
            return WorkspaceResult::TooFine;
        first[a] = static_cast<int>(from);
        count[a] = static_cast<int>(to - from + 1.0);
    }
    grid.nx = count[0];
    grid.ny = count[1];
    grid.nz = count[2];
    grid.i0 = -first[0];
    grid.j0 = -first[1];
    grid.k0 = -first[2];

    // Breadth first from the pose, level by level; the points of a level are
    // checked in parallel. State per cell: 0 unseen, 1 reachable, 2 not,
    // 3 queued.
    std::vector<std::uint8_t> state(static_cast<std::size_t>(cells), 0);
    std::vector<std::uint32_t> frontier{static_cast<std::uint32_t>(grid.Index(grid.i0, grid.j0, grid.k0))};
    state[frontier[0]] = 1;
    std::vector<std::uint32_t> candidates;
    std::vector<std::uint8_t> results;
    long checked = 1;
    long connected = 1;

    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    const std::size_t plane = static_cast<std::size_t>(grid.nx) * static_cast<std::size_t>(grid.ny);

    auto checkRange = [&](std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c) {
            if ((c & 255) == 0 && stopped())
                return;
            const std::size_t index = candidates[c];
            const int k = static_cast<int>(index / plane);
            const int j = static_cast<int>((index % plane) / static_cast<std::size_t>(grid.nx));
            const int i = static_cast<int>(index % static_cast<std::size_t>(grid.nx));
            results[c] = solver.FirstUnreachable(grid.PointAt(i, j, k)) == 0 ? 1 : 2;
        }
    };

    while (!frontier.empty()) {
        if (stopped())
            return WorkspaceResult::Stopped;
        candidates.clear();
        for (const std::uint32_t index : frontier) {
            const int k = static_cast<int>(index / plane);
            const int j = static_cast<int>((index % plane) / static_cast<std::size_t>(grid.nx));
            const int i = static_cast<int>(index % static_cast<std::size_t>(grid.nx));
            const int neighbours[6][3] = {{i - 1, j, k}, {i + 1, j, k}, {i, j - 1, k},
                                          {i, j + 1, k}, {i, j, k - 1}, {i, j, k + 1}};
            for (const auto& n : neighbours) {
                if (!grid.Inside(n[0], n[1], n[2]))
                    continue;
                const std::size_t ni = grid.Index(n[0], n[1], n[2]);
                if (state[ni] == 0) {
                    state[ni] = 3;
                    candidates.push_back(static_cast<std::uint32_t>(ni));
                }
            }
        }
        results.assign(candidates.size(), 0);

        const std::size_t total = candidates.size();
        const unsigned workers = total < 4096 ? 1u : threads;
        if (workers == 1) {
            checkRange(0, total);
        } else {
            std::vector<std::thread> pool;
            const std::size_t chunk = (total + workers - 1) / workers;
            for (unsigned w = 1; w < workers; ++w) {
                const std::size_t begin = std::min(total, chunk * w);
                const std::size_t end = std::min(total, begin + chunk);
                pool.emplace_back(checkRange, begin, end);
            }
            checkRange(0, std::min(total, chunk));
            for (std::thread& t : pool)
                t.join();
        }
        if (stopped())
            return WorkspaceResult::Stopped;

        frontier.clear();
        for (std::size_t c = 0; c < total; ++c) {
            state[candidates[c]] = results[c];
            if (results[c] == 1)
                frontier.push_back(candidates[c]);
        }
        checked += static_cast<long>(total);
        connected += static_cast<long>(frontier.size());
        if (progress)
            progress(checked);
    }

    grid.cells.assign(state.size(), 0);
    for (std::size_t c = 0; c < state.size(); ++c)
        grid.cells[c] = state[c] == 1 ? 1 : 0;
    grid.connected = connected;
    return WorkspaceResult::Done;
}
