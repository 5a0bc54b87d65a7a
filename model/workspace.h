#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/hexapodsolver.h"
#include "model/motionlimits.h"
#include "values/vector3.h"

// The reachable workspace of the hexapod: which platform positions (at one
// orientation) all six servos can reach, and how far the platform can go
// from a pose along each axis. "Reachable" is exactly what a move accepts:
// every pose is solved by the hexapod's solver (hexapodsolver.h), as a move
// is.
//
// Threads: everything here works on a copy of the geometry
// (CaptureHexapodGeometry, taken under the motion core's lock), so computations run
// on any thread, several at once, while the platform moves.

// What ends the room along one axis one way.
enum class rangeEnd : std::uint8_t {
    Reach,  // the next step is beyond a servo's reach
    Bound,  // the next step leaves the bounds of section "limits"
    None,   // an angle that turns 180 degrees that way without either
};

// How far the platform can go from a pose along each axis: index 0 to 2 are
// x, y, z (cm, in multiples of the step), 3 to 5 are A, B, C (whole degrees).
// lo[i] <= 0 <= hi[i] are the offsets of the farthest poses each way such
// that every pose on the way is reachable and within the bounds, as a move
// would take it. A walk stops at 180 degrees, and for the positions where no
// servo can possibly reach any more. When a step is beyond both the reach
// and a bound, the bound is named: it refuses the step whatever the reach.
struct workspaceRanges {
    int failedServo = 0;  // 0: the pose itself is reachable
    int boundAxis = -1;   // the pose itself is outside the bounds of this axis
    std::array<float, 6> lo{};
    std::array<float, 6> hi{};
    std::array<rangeEnd, 6> loEnd{};
    std::array<rangeEnd, 6> hiEnd{};

    // The pose itself can be taken: the room means something.
    bool Movable() const { return failedServo == 0 && boundAxis < 0; }
};

// "reach", "bound" or "none": the words of the tools and the network.
const char* RangeEndName(rangeEnd end);

// limits: the pose bounds of section "limits" (none: only the reach counts).
workspaceRanges ComputeRanges(const hexapodGeometry& geometry, const Pose& pose, float step,
                              const motionLimits& limits = {});

// The set cells of a grid as runs along x, row by row, over the rows
// between the lowest and the highest set cell: the memory follows the
// workspace's cross-section and boundary, not the box around it.
class CWorkspaceCells {
public:
    struct run {
        int begin = 0;  // i of the first set cell
        int end = 0;    // one past the last
        bool operator==(const run&) const = default;
    };
    // One run of a row, for building.
    struct rowRun {
        int j = 0;
        int k = 0;
        int begin = 0;
        int end = 0;
    };

    // runs in order of k, then j, then begin; those of a row apart (end <
    // the next begin), none empty.
    static CWorkspaceCells FromRuns(const std::vector<rowRun>& runs);

    bool Test(int i, int j, int k) const
    {
        const int y = j - m_jFirst;
        const int z = k - m_kFirst;
        if (y < 0 || z < 0 || y >= m_rowsY || z >= m_rowsZ)
            return false;
        const std::size_t row = Row(y, z);
        for (std::uint32_t r = m_rowStart[row]; r < m_rowStart[row + 1]; ++r) {
            if (i < m_runs[r].begin)
                return false;
            if (i < m_runs[r].end)
                return true;
        }
        return false;
    }
    bool Empty() const { return m_runs.empty(); }
    // The smallest box around the set cells, bounds included; for cells
    // that are not empty.
    void Extent(std::array<int, 3>& lo, std::array<int, 3>& hi) const;
    // f(j, k, run) for every run, k slowest, then j, then i.
    template <typename F>
    void ForEachRun(F&& f) const
    {
        for (int z = 0; z < m_rowsZ; ++z)
            for (int y = 0; y < m_rowsY; ++y) {
                const std::size_t row = Row(y, z);
                for (std::uint32_t r = m_rowStart[row]; r < m_rowStart[row + 1]; ++r)
                    f(m_jFirst + y, m_kFirst + z, m_runs[r]);
            }
    }

    // The same set cells.
    bool operator==(const CWorkspaceCells&) const = default;

private:
    std::size_t Row(int y, int z) const
    {
        return static_cast<std::size_t>(z) * static_cast<std::size_t>(m_rowsY) + static_cast<std::size_t>(y);
    }

    int m_jFirst = 0;
    int m_kFirst = 0;
    int m_rowsY = 0;
    int m_rowsZ = 0;
    // Row (j, k)'s runs are m_runs[m_rowStart[r]] up to, not including,
    // m_runs[m_rowStart[r + 1]], r = Row(j - m_jFirst, k - m_kFirst).
    std::vector<std::uint32_t> m_rowStart;
    std::vector<run> m_runs;
};

// The reachable positions on a grid through the pose's position with the
// given step, at the pose's orientation, connected to the pose through
// reachable neighbours (six per point); with bounds, only the positions
// within them.
struct workspaceGrid {
    Vector3 origin;           // the pose's position: grid index (i0, j0, k0)
    Vector3 orientation;
    float step = 0.0f;
    // The grid's box: indices 0 to nx - 1 and so on, around everything the
    // servos can possibly reach.
    int nx = 0;
    int ny = 0;
    int nz = 0;
    int i0 = 0;
    int j0 = 0;
    int k0 = 0;
    CWorkspaceCells cells;     // reachable and connected
    long connected = 0;       // number of cells set
    int failedServo = 0;      // the pose itself is out of reach (no cells then)
    int boundAxis = -1;       // the pose itself is outside this axis's bounds (no cells then)

    bool Inside(int i, int j, int k) const { return i >= 0 && j >= 0 && k >= 0 && i < nx && j < ny && k < nz; }
    bool At(int i, int j, int k) const { return Inside(i, j, k) && cells.Test(i, j, k); }
    // The position of a cell, computed as the computation computed it.
    Vector3 PointAt(int i, int j, int k) const;
    // cm^3: connected cells times the step cubed.
    double Volume() const;
};

enum class WorkspaceResult {
    Done,
    Stopped,       // the stop flag was raised
    BadStep,       // step not a positive finite number
    TooFine,       // more than kMaxWorkspaceCells connected cells (no cells then)
};

// What bounds one computation: about 0.2 us of kinematics per cell checked
// and two bits of memory. A step whose box holds more cells is first tried
// on a coarser grid of about kWorkspaceFirstLookCells cells in its box; the
// connected cells there, times the cube of the ratio of the steps, tell at
// once when the step is far too fine. The search itself gives up as soon as
// it has connected more.
inline constexpr long kMaxWorkspaceCells = 64L * 1024 * 1024;
inline constexpr long kWorkspaceFirstLookCells = 1024L * 1024;

// Progress: points checked so far; called from the computing thread.
using workspaceProgress = std::function<void(long checked)>;

// Fills grid. Uses up to threads threads (0: all cores); returns early with
// Stopped when *stop becomes true. limits: the pose bounds of section
// "limits" (none: only the reach counts).
WorkspaceResult ComputeWorkspace(const hexapodGeometry& geometry, const Pose& pose, float step, workspaceGrid& grid,
                                 const std::atomic<bool>* stop = nullptr, const workspaceProgress& progress = {},
                                 unsigned threads = 0, const motionLimits& limits = {});
