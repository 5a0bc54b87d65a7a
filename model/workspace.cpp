#include "model/workspace.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "model/posemath.h"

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

// The hexapod's solver at one orientation: the link points turned once,
// each position then solved as a move solves it.
class CPoseSolver {
public:
    CPoseSolver(const hexapodGeometry& geometry, const Vector3& orientation, const motionLimits& limits)
        : m_solver(geometry), m_turned(m_solver.Turn(orientation)), m_limits(limits)
    {
    }

    // 0 or the number of the first servo that cannot reach.
    int FirstUnreachable(const Vector3& position) const
    {
        return m_solver.FirstUnreachable(m_turned, position);
    }

    bool WithinBounds(const Vector3& position) const
    {
        for (int a = 0; a < 3; ++a) {
            if (!WithinAxisBounds(m_limits, a, Axis(position, a)))
                return false;
        }
        return true;
    }

    // What a move there would take.
    bool Allowed(const Vector3& position) const { return WithinBounds(position) && FirstUnreachable(position) == 0; }

    // Where the platform's position can possibly be: each link point lies
    // within lever plus strut of its servo's shaft, so the position lies in
    // a box around each shaft minus the turned link point. Empty (lo > hi)
    // when nothing is reachable; a margin keeps rounding on the safe side.
    void Bounds(Vector3& lo, Vector3& hi) const
    {
        const float big = 3.0e38f;
        lo = {-big, -big, -big};
        hi = {big, big, big};
        const hexapodGeometry& geometry = m_solver.Geometry();
        if (!geometry.hasPlattform || geometry.servoCount < 6) {
            lo = {1.0f, 1.0f, 1.0f};
            hi = {-1.0f, -1.0f, -1.0f};
            return;
        }
        for (int n = 0; n < 6; ++n) {
            const servoGeometry& s = geometry.servos[n];
            const float reach = std::fabs(s.armLength) + std::fabs(s.linkLength);
            const float margin = 0.01f + reach * 1e-3f;
            for (int a = 0; a < 3; ++a) {
                const float centre = Axis(s.position, a) - Axis(m_turned.points[n], a);
                Axis(lo, a) = std::max(Axis(lo, a), centre - reach - margin);
                Axis(hi, a) = std::min(Axis(hi, a), centre + reach + margin);
            }
        }
        for (int a = 0; a < 3; ++a) {
            const axisBounds& b = m_limits.bounds[a];
            if (b.bMin)
                Axis(lo, a) = std::max(Axis(lo, a), b.fMin);
            if (b.bMax)
                Axis(hi, a) = std::min(Axis(hi, a), b.fMax);
        }
    }

private:
    CHexapodSolver m_solver;
    turnedLinkPoints m_turned;
    const motionLimits& m_limits;
};

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct walk {
    int steps = 0;
    rangeEnd end = rangeEnd::Reach;
};

// Counts the steps from the pose along one position axis, each step a move
// of +-step, until the first pose out of reach or out of bounds.
walk WalkPosition(const CPoseSolver& solver, const Pose& pose, int axis, float step, float limit)
{
    Vector3 position = pose.position;
    for (walk w;; ++w.steps) {
        Axis(position, axis) += step;
        if (!solver.WithinBounds(position))
            return {w.steps, rangeEnd::Bound};
        const float offset = Axis(position, axis) - Axis(pose.position, axis);
        if (!(std::fabs(offset) <= limit) || solver.FirstUnreachable(position) != 0)
            return w;
    }
}

// The same for an angle, in steps of one degree wrapped into 0..360 as the
// move commands wrap them.
walk WalkAngle(const hexapodGeometry& geometry, const motionLimits& limits, const Pose& pose, int axis, float step)
{
    Vector3 orientation = pose.orientation;
    for (walk w; w.steps < kAngleLimit; ++w.steps) {
        Axis(orientation, axis) += step;
        Wrap(Axis(orientation, axis), 0, 360);
        if (!WithinAxisBounds(limits, 3 + axis, Axis(orientation, axis)))
            return {w.steps, rangeEnd::Bound};
        if (CPoseSolver(geometry, orientation, limits).FirstUnreachable(pose.position) != 0)
            return w;
    }
    return {kAngleLimit, rangeEnd::None};
}

}  // namespace

const char* RangeEndName(rangeEnd end)
{
    switch (end) {
    case rangeEnd::Reach:
        return "reach";
    case rangeEnd::Bound:
        return "bound";
    case rangeEnd::None:
        break;
    }
    return "none";
}

workspaceRanges ComputeRanges(const hexapodGeometry& geometry, const Pose& pose, float step,
                              const motionLimits& limits)
{
    workspaceRanges ranges;
    const CPoseSolver solver(geometry, pose.orientation, limits);
    ranges.failedServo = solver.FirstUnreachable(pose.position);
    ranges.boundAxis = AxisOutOfBounds(limits, pose);
    if (!ranges.Movable() || !(step > 0.0f) || !std::isfinite(step))
        return ranges;

    Vector3 lo;
    Vector3 hi;
    solver.Bounds(lo, hi);
    for (int a = 0; a < 3; ++a) {
        // Beyond the box nothing is reachable; the walk never needs to go
        // farther than its whole width.
        const float limit = Axis(hi, a) - Axis(lo, a) + 2.0f * step;
        const walk up = WalkPosition(solver, pose, a, step, limit);
        const walk down = WalkPosition(solver, pose, a, -step, limit);
        ranges.hi[a] = static_cast<float>(up.steps) * step;
        ranges.lo[a] = -static_cast<float>(down.steps) * step;
        ranges.hiEnd[a] = up.end;
        ranges.loEnd[a] = down.end;
    }
    for (int a = 0; a < 3; ++a) {
        const walk up = WalkAngle(geometry, limits, pose, a, 1.0f);
        const walk down = WalkAngle(geometry, limits, pose, a, -1.0f);
        ranges.hi[3 + a] = static_cast<float>(up.steps);
        ranges.lo[3 + a] = -static_cast<float>(down.steps);
        ranges.hiEnd[3 + a] = up.end;
        ranges.loEnd[3 + a] = down.end;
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

CWorkspaceCells CWorkspaceCells::FromRuns(const std::vector<rowRun>& runs)
{
    CWorkspaceCells cells;
    if (runs.empty())
        return cells;
    int jLast = runs.front().j;
    cells.m_jFirst = jLast;
    for (const rowRun& r : runs) {
        cells.m_jFirst = std::min(cells.m_jFirst, r.j);
        jLast = std::max(jLast, r.j);
    }
    cells.m_kFirst = runs.front().k;
    cells.m_rowsY = jLast - cells.m_jFirst + 1;
    cells.m_rowsZ = runs.back().k - cells.m_kFirst + 1;
    const std::size_t rows = static_cast<std::size_t>(cells.m_rowsY) * static_cast<std::size_t>(cells.m_rowsZ);
    cells.m_rowStart.assign(rows + 1, 0);
    cells.m_runs.reserve(runs.size());
    std::size_t row = 0;
    for (const rowRun& r : runs) {
        const std::size_t at = cells.Row(r.j - cells.m_jFirst, r.k - cells.m_kFirst);
        for (; row < at; ++row)
            cells.m_rowStart[row + 1] = static_cast<std::uint32_t>(cells.m_runs.size());
        cells.m_runs.push_back({r.begin, r.end});
    }
    for (; row < rows; ++row)
        cells.m_rowStart[row + 1] = static_cast<std::uint32_t>(cells.m_runs.size());
    return cells;
}

void CWorkspaceCells::Extent(std::array<int, 3>& lo, std::array<int, 3>& hi) const
{
    lo = {m_runs.empty() ? 0 : m_runs.front().begin, m_jFirst, m_kFirst};
    hi = {lo[0] - 1, m_jFirst + m_rowsY - 1, m_kFirst + m_rowsZ - 1};
    for (const run& r : m_runs) {
        lo[0] = std::min(lo[0], r.begin);
        hi[0] = std::max(hi[0], r.end - 1);
    }
}

namespace {

// The search's state in bricks of 8 x 8 x 8 cells, made only where the
// search goes: two bits a cell, checked and reachable.
struct brick {
    // Word: z within the brick; bit: 8 y + x.
    std::uint64_t seen[8] = {};
    std::uint64_t reach[8] = {};
};

int BitOf(int i, int j)
{
    return ((j & 7) << 3) | (i & 7);
}

// The bricks, found by their place through an open hash table.
class CBrickMap {
public:
    CBrickMap() { Rehash(1024); }

    static std::uint64_t Key(int i, int j, int k)
    {
        return (static_cast<std::uint64_t>(k >> 3) << 42) | (static_cast<std::uint64_t>(j >> 3) << 21)
               | static_cast<std::uint64_t>(i >> 3);
    }

    // The brick holding cell (i, j, k), made when the search first gets
    // there; i, j, k are grid indices (not negative, below 2^24).
    std::uint32_t Find(int i, int j, int k)
    {
        const std::uint64_t key = Key(i, j, k);
        std::size_t slot = Slot(key);
        while (m_slotKeys[slot] != kEmpty) {
            if (m_slotKeys[slot] == key)
                return m_slotBricks[slot];
            slot = (slot + 1) & m_mask;
        }
        const auto index = static_cast<std::uint32_t>(bricks.size());
        bricks.emplace_back();
        keys.push_back(key);
        m_slotKeys[slot] = key;
        m_slotBricks[slot] = index;
        if (2 * bricks.size() > m_slotKeys.size())
            Rehash(2 * m_slotKeys.size());
        return index;
    }

    std::vector<brick> bricks;
    std::vector<std::uint64_t> keys;  // of each brick

private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    std::size_t Slot(std::uint64_t key) const
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    void Rehash(std::size_t slots)
    {
        m_slotKeys.assign(slots, kEmpty);
        m_slotBricks.assign(slots, 0);
        m_mask = slots - 1;
        m_shift = 64;
        for (std::size_t s = slots; s > 1; s >>= 1)
            --m_shift;
        for (std::size_t b = 0; b < keys.size(); ++b) {
            std::size_t slot = Slot(keys[b]);
            while (m_slotKeys[slot] != kEmpty)
                slot = (slot + 1) & m_mask;
            m_slotKeys[slot] = keys[b];
            m_slotBricks[slot] = static_cast<std::uint32_t>(b);
        }
    }

    std::vector<std::uint64_t> m_slotKeys;
    std::vector<std::uint32_t> m_slotBricks;
    std::size_t m_mask = 0;
    int m_shift = 64;
};

struct cellRef {
    int i;
    int j;
    int k;
    std::uint32_t brick;
};

// The reachable cells as runs, row by row: the bricks in order of their
// place, then each row of each brick row.
CWorkspaceCells CollectRuns(const CBrickMap& map)
{
    std::vector<std::uint32_t> order;
    for (std::uint32_t b = 0; b < map.bricks.size(); ++b) {
        const brick& br = map.bricks[b];
        std::uint64_t any = 0;
        for (const std::uint64_t word : br.reach)
            any |= word;
        if (any != 0)
            order.push_back(b);
    }
    std::sort(order.begin(), order.end(),
              [&map](std::uint32_t a, std::uint32_t b) { return map.keys[a] < map.keys[b]; });
    const auto brickK = [&map](std::uint32_t b) { return static_cast<int>(map.keys[b] >> 42); };
    const auto brickJ = [&map](std::uint32_t b) { return static_cast<int>((map.keys[b] >> 21) & 0x1FFFFF); };
    const auto brickI = [&map](std::uint32_t b) { return static_cast<int>(map.keys[b] & 0x1FFFFF); };

    std::vector<CWorkspaceCells::rowRun> runs;
    for (std::size_t layer = 0; layer < order.size();) {
        // The bricks of one brick layer (the same z), then of each brick row.
        std::size_t layerEnd = layer;
        while (layerEnd < order.size() && brickK(order[layerEnd]) == brickK(order[layer]))
            ++layerEnd;
        for (int z = 0; z < 8; ++z) {
            const int k = brickK(order[layer]) * 8 + z;
            for (std::size_t row = layer; row < layerEnd;) {
                std::size_t rowEnd = row;
                while (rowEnd < layerEnd && brickJ(order[rowEnd]) == brickJ(order[row]))
                    ++rowEnd;
                for (int y = 0; y < 8; ++y) {
                    const int j = brickJ(order[row]) * 8 + y;
                    bool open = false;
                    for (std::size_t b = row; b < rowEnd; ++b) {
                        const unsigned bits =
                            static_cast<unsigned>(map.bricks[order[b]].reach[z] >> (8 * y)) & 0xFFu;
                        const int base = brickI(order[b]) * 8;
                        for (int x = 0; x < 8; ++x) {
                            if ((bits >> x) & 1u) {
                                if (open && runs.back().end == base + x)
                                    ++runs.back().end;
                                else
                                    runs.push_back({j, k, base + x, base + x + 1});
                                open = true;
                            }
                        }
                    }
                }
                row = rowEnd;
            }
        }
        layer = layerEnd;
    }
    return CWorkspaceCells::FromRuns(runs);
}

// The grid's box for a step: what Bounds allows and the pose, one cell more
// each way. False when an axis would need 2^24 cells or more.
bool PlaceBox(const CPoseSolver& solver, const Pose& pose, float step, workspaceGrid& grid, double& cells)
{
    Vector3 lo;
    Vector3 hi;
    solver.Bounds(lo, hi);
    if (!Finite(lo) || !Finite(hi))
        return false;
    int first[3];
    int count[3];
    cells = 1.0;
    for (int a = 0; a < 3; ++a) {
        const double p = Axis(pose.position, a);
        const double from = std::min(0.0, std::floor((Axis(lo, a) - p) / step) - 1.0);
        const double to = std::max(0.0, std::ceil((Axis(hi, a) - p) / step) + 1.0);
        if (!(to - from + 1.0 < static_cast<double>(1 << 24)))
            return false;
        cells *= to - from + 1.0;
        first[a] = static_cast<int>(from);
        count[a] = static_cast<int>(to - from + 1.0);
    }
    grid.nx = count[0];
    grid.ny = count[1];
    grid.nz = count[2];
    grid.i0 = -first[0];
    grid.j0 = -first[1];
    grid.k0 = -first[2];
    return true;
}

// Helpers that check the points of one search's levels, kept for all of
// them. The search's own thread and the helpers take blocks of a level's
// points while there are any; the level is done when every block taken is,
// so a helper that has not been scheduled yet (other processes may hold the
// cores) delays nothing.
class CCheckPool {
public:
    using checkFunction = std::function<void(std::size_t begin, std::size_t end)>;

    CCheckPool(unsigned helpers, checkFunction check)
        : m_check(std::move(check))
    {
        for (unsigned n = 0; n < helpers; ++n)
            m_helpers.emplace_back([this] { Help(); });
    }

    ~CCheckPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bQuit = true;
        }
        m_wake.notify_all();
        for (std::thread& helper : m_helpers)
            helper.join();
    }

    CCheckPool(const CCheckPool&) = delete;
    CCheckPool& operator=(const CCheckPool&) = delete;

    // Checks points 0 to total - 1; the caller changes their data only
    // between calls.
    void Run(std::size_t total)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_next = 0;
        m_total = total;
        // Waking the helpers costs more than a few blocks take.
        if (!m_helpers.empty() && total >= 4 * kBlock)
            m_wake.notify_all();
        Work(lock);
        m_done.wait(lock, [this] { return m_nBusy == 0; });
    }

private:
    static constexpr std::size_t kBlock = 256;

    void Work(std::unique_lock<std::mutex>& lock)
    {
        while (m_next < m_total) {
            const std::size_t begin = m_next;
            const std::size_t end = std::min(m_total, begin + kBlock);
            m_next = end;
            ++m_nBusy;
            lock.unlock();
            m_check(begin, end);
            lock.lock();
            --m_nBusy;
        }
        if (m_nBusy == 0)
            m_done.notify_all();
    }

    void Help()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_bQuit || m_next < m_total; });
            if (m_bQuit)
                return;
            Work(lock);
        }
    }

    checkFunction m_check;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::size_t m_next = 0;
    std::size_t m_total = 0;
    std::size_t m_nBusy = 0;  // blocks taken and not finished
    bool m_bQuit = false;
    std::vector<std::thread> m_helpers;
};

// Breadth first from the pose (grid's cell i0, j0, k0, reachable), level by
// level; the points of a level are checked in parallel. Gives up with
// TooFine when more than kMaxWorkspaceCells cells are connected.
WorkspaceResult Search(const CPoseSolver& solver, workspaceGrid& grid, const std::atomic<bool>* stop,
                       const workspaceProgress& progress, unsigned threads)
{
    CBrickMap map;
    std::vector<cellRef> frontier{{grid.i0, grid.j0, grid.k0, map.Find(grid.i0, grid.j0, grid.k0)}};
    {
        brick& b = map.bricks[frontier[0].brick];
        b.seen[grid.k0 & 7] |= std::uint64_t{1} << BitOf(grid.i0, grid.j0);
        b.reach[grid.k0 & 7] |= std::uint64_t{1} << BitOf(grid.i0, grid.j0);
    }
    std::vector<cellRef> candidates;
    std::vector<std::uint8_t> results;
    // Per side (-x, +x, -y, +y, -z, +z): the brick last found across it.
    std::uint64_t nearKey[6];
    std::uint32_t nearBrick[6] = {};
    std::fill(std::begin(nearKey), std::end(nearKey), ~std::uint64_t{0});
    long checked = 1;
    long connected = 1;

    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    auto checkRange = [&](std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c) {
            if ((c & 255) == 0 && stopped())
                return;
            const cellRef& cell = candidates[c];
            results[c] = solver.Allowed(grid.PointAt(cell.i, cell.j, cell.k)) ? 1 : 0;
        }
    };
    CCheckPool pool(threads - 1, checkRange);

    while (!frontier.empty()) {
        if (stopped())
            return WorkspaceResult::Stopped;
        candidates.clear();
        for (const cellRef& cell : frontier) {
            // A neighbour lies in the cell's own brick unless the changed
            // index crosses a multiple of 8; across a face, the brick of the
            // last cell's neighbour that way is most often the one.
            const auto visit = [&](int side, int i, int j, int k, bool sameBrick) {
                std::uint32_t index = cell.brick;
                if (!sameBrick) {
                    const std::uint64_t key = CBrickMap::Key(i, j, k);
                    if (key != nearKey[side]) {
                        nearKey[side] = key;
                        nearBrick[side] = map.Find(i, j, k);
                    }
                    index = nearBrick[side];
                }
                std::uint64_t& seen = map.bricks[index].seen[k & 7];
                const std::uint64_t bit = std::uint64_t{1} << BitOf(i, j);
                if ((seen & bit) == 0) {
                    seen |= bit;
                    candidates.push_back({i, j, k, index});
                }
            };
            const int i = cell.i;
            const int j = cell.j;
            const int k = cell.k;
            if (i > 0)
                visit(0, i - 1, j, k, (i & 7) != 0);
            if (i + 1 < grid.nx)
                visit(1, i + 1, j, k, ((i + 1) & 7) != 0);
            if (j > 0)
                visit(2, i, j - 1, k, (j & 7) != 0);
            if (j + 1 < grid.ny)
                visit(3, i, j + 1, k, ((j + 1) & 7) != 0);
            if (k > 0)
                visit(4, i, j, k - 1, (k & 7) != 0);
            if (k + 1 < grid.nz)
                visit(5, i, j, k + 1, ((k + 1) & 7) != 0);
        }
        results.assign(candidates.size(), 0);

        const std::size_t total = candidates.size();
        pool.Run(total);
        if (stopped())
            return WorkspaceResult::Stopped;

        frontier.clear();
        for (std::size_t c = 0; c < total; ++c) {
            if (results[c] == 0)
                continue;
            const cellRef& cell = candidates[c];
            map.bricks[cell.brick].reach[cell.k & 7] |= std::uint64_t{1} << BitOf(cell.i, cell.j);
            frontier.push_back(cell);
        }
        checked += static_cast<long>(total);
        connected += static_cast<long>(frontier.size());
        if (connected > kMaxWorkspaceCells)
            return WorkspaceResult::TooFine;
        if (progress)
            progress(checked);
    }

    grid.cells = CollectRuns(map);
    grid.connected = connected;
    return WorkspaceResult::Done;
}

}  // namespace

WorkspaceResult ComputeWorkspace(const hexapodGeometry& geometry, const Pose& pose, float step, workspaceGrid& grid,
                                 const std::atomic<bool>* stop, const workspaceProgress& progress, unsigned threads,
                                 const motionLimits& limits)
{
    grid = workspaceGrid{};
    grid.origin = pose.position;
    grid.orientation = pose.orientation;
    grid.step = step;
    if (!(step > 0.0f) || !std::isfinite(step))
        return WorkspaceResult::BadStep;

    const CPoseSolver solver(geometry, pose.orientation, limits);
    grid.failedServo = solver.FirstUnreachable(pose.position);
    grid.boundAxis = AxisOutOfBounds(limits, pose);
    if (grid.failedServo != 0 || grid.boundAxis >= 0)
        return WorkspaceResult::Done;
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());

    const auto tooFine = [&grid] {
        grid.nx = grid.ny = grid.nz = 0;
        grid.i0 = grid.j0 = grid.k0 = 0;
        return WorkspaceResult::TooFine;
    };
    double cells = 0.0;
    if (!PlaceBox(solver, pose, step, grid, cells))
        return tooFine();
    if (cells > static_cast<double>(kMaxWorkspaceCells)) {
        // The connected cells grow with the cube of 1 / step: counted on a
        // coarser grid, they tell whether this step could ever finish.
        const double coarser = std::cbrt(cells / static_cast<double>(kWorkspaceFirstLookCells));
        workspaceGrid look;
        look.origin = pose.position;
        look.orientation = pose.orientation;
        look.step = static_cast<float>(step * coarser);
        double lookCells = 0.0;
        if (!PlaceBox(solver, pose, look.step, look, lookCells))
            return tooFine();
        const WorkspaceResult first = Search(solver, look, stop, {}, threads);
        if (first != WorkspaceResult::Done)
            return first == WorkspaceResult::TooFine ? tooFine() : first;
        if (static_cast<double>(look.connected) * coarser * coarser * coarser > static_cast<double>(kMaxWorkspaceCells))
            return tooFine();
    }
    const WorkspaceResult result = Search(solver, grid, stop, progress, threads);
    return result == WorkspaceResult::TooFine ? tooFine() : result;
}
