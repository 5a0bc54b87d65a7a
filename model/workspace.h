#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/servokinematics.h"
#include "model/vector3.h"

// The reachable workspace of the hexapod: which platform positions (at one
// orientation) all six servos can reach, and how far the platform can go
// from a pose along each axis. "Reachable" is exactly what a move accepts:
// the platform's link points are placed as CPlattform places them and the
// servos are solved with SolveServos, the code of CServo::ComputeAngle.
//
// Threads: everything here works on a copy of the geometry
// (CaptureHexapodGeometry, taken under the motion core's lock), so computations run
// on any thread, several at once, while the platform moves.

// What reachability depends on: servos 1 to 6 and the platform's link points.
struct hexapodGeometry {
    std::array<servoGeometry, 6> servos{};
    std::array<Vector3, 6> localLinkPoints{};
    // Servos 1 to 6 that exist, in number order; a missing number ends the
    // list (a batch needs all six).
    int servoCount = 0;
    bool hasPlattform = false;
};

// Copies the geometry of thePlattform and theServos. The caller holds the
// motion core's lock (CMotionCore::Read), or no other thread moves.
hexapodGeometry CaptureHexapodGeometry();

// Equal to the bit: the same workspace.
bool SameGeometry(const hexapodGeometry& a, const hexapodGeometry& b);

// 0 when every servo 1 to 6 reaches the pose, otherwise the number of the
// first that does not (as the servo batch reports it). Never makes a sound.
int FirstUnreachableServo(const hexapodGeometry& geometry, const Pose& pose);

// How far the platform can go from a pose along each axis: index 0 to 2 are
// x, y, z (cm, in multiples of the step), 3 to 5 are A, B, C (whole degrees).
// lo[i] <= 0 <= hi[i] are the offsets of the farthest poses each way such
// that every pose on the way is reachable. A walk stops at 180 degrees, and
// for the positions where no servo can possibly reach any more.
struct workspaceRanges {
    int failedServo = 0;  // 0: the pose itself is reachable
    std::array<float, 6> lo{};
    std::array<float, 6> hi{};
};

workspaceRanges ComputeRanges(const hexapodGeometry& geometry, const Pose& pose, float step);

// The reachable positions on a grid through the pose's position with the
// given step, at the pose's orientation, connected to the pose through
// reachable neighbours (six per point).
struct workspaceGrid {
    Vector3 origin;           // the pose's position: grid index (i0, j0, k0)
    Vector3 orientation;
    float step = 0.0f;
    int nx = 0;
    int ny = 0;
    int nz = 0;
    int i0 = 0;
    int j0 = 0;
    int k0 = 0;
    // nx * ny * nz cells, x fastest: 1 reachable and connected, else 0.
    std::vector<std::uint8_t> cells;
    long connected = 0;       // number of cells set
    int failedServo = 0;      // the pose itself is out of reach (no cells then)

    bool Inside(int i, int j, int k) const { return i >= 0 && j >= 0 && k >= 0 && i < nx && j < ny && k < nz; }
    bool At(int i, int j, int k) const { return Inside(i, j, k) && cells[Index(i, j, k)] != 0; }
    std::size_t Index(int i, int j, int k) const
    {
        return (static_cast<std::size_t>(k) * static_cast<std::size_t>(ny) + static_cast<std::size_t>(j))
                   * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i);
    }
    // The position of a cell, computed as the computation computed it.
    Vector3 PointAt(int i, int j, int k) const;
    // cm^3: connected cells times the step cubed.
    double Volume() const;
};

enum class WorkspaceResult {
    Done,
    Stopped,       // the stop flag was raised
    BadStep,       // step not a positive finite number
    TooFine,       // the grid would need more cells than kMaxWorkspaceCells
};

inline constexpr long kMaxWorkspaceCells = 64L * 1024 * 1024;

// Progress: points checked so far; called from the computing thread.
using workspaceProgress = std::function<void(long checked)>;

// Fills grid. Uses up to threads threads (0: all cores); returns early with
// Stopped when *stop becomes true.
WorkspaceResult ComputeWorkspace(const hexapodGeometry& geometry, const Pose& pose, float step, workspaceGrid& grid,
                                 const std::atomic<bool>* stop = nullptr, const workspaceProgress& progress = {},
                                 unsigned threads = 0);
