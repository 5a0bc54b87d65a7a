#pragma once

#include <array>

#include "model/posemath.h"
#include "model/servokinematics.h"
#include "values/vector3.h"

// The inverse kinematics of the whole hexapod as one pure computation: a
// captured geometry and a pose in, the six lever angles, whether each servo
// reaches and the first that does not out. Moves (through CServo::
// ComputeAngle), the workspace, the script preview and the pose tool all
// solve here, so "reachable" means the same everywhere. Nothing here plays a
// sound: the caller does, from the result.
//
// Threads: the solver works on its own copy of the geometry and never
// changes after construction, so any thread may use one, several at once.
// CaptureHexapodGeometry reads thePlattform and theServos: its caller holds
// the motion core's lock (CMotionCore::Read), or no other thread moves.

// What reachability depends on: servos 1 to 6 and the platform's link points.
struct hexapodGeometry {
    std::array<servoGeometry, 6> servos{};
    std::array<Vector3, 6> localLinkPoints{};
    // Servos 1 to 6 that exist, in number order; a missing number ends the
    // list (a batch needs all six).
    int servoCount = 0;
    bool hasPlattform = false;
};

// Copies the geometry of thePlattform and theServos; with orientations, also
// each servo's housing orientation, which its sines and cosines come from.
hexapodGeometry CaptureHexapodGeometry(std::array<Vector3, 6>* orientations = nullptr);

// Equal to the bit: the same workspace.
bool SameGeometry(const hexapodGeometry& a, const hexapodGeometry& b);

// The platform's link points at one orientation, turned as CPlattform turns
// them; a position is then added exactly as CPlattform adds it.
struct turnedLinkPoints {
    Vector3 orientation;
    std::array<Vector3, 6> points{};
};

// Every servo 1 to 6 for one pose.
struct hexapodSolution {
    // 0 when every servo 1 to 6 reaches the pose, otherwise the number of
    // the first that does not (as the servo batch reports it); 1 without a
    // platform.
    int failedServo = 0;
    // Left as they are by a construction: every solve writes all of them.
    std::array<ServoSolve, 6> results;
    std::array<float, 6> angles;  // degrees; valid where results[i] is Reached
    std::array<Vector3, 6> linkPoints{};       // scene coordinates
    std::array<Vector3, 6> localLinkPoints{};  // in each housing's frame
};

class CHexapodSolver {
public:
    explicit CHexapodSolver(const hexapodGeometry& geometry);

    const hexapodGeometry& Geometry() const { return m_geometry; }

    void Solve(const Pose& pose, hexapodSolution& solution) const;

    // The same in two steps, for many positions at one orientation (the
    // workspace's grid, a script's stretch without turns).
    turnedLinkPoints Turn(const Vector3& orientation) const;
    void Solve(const turnedLinkPoints& turned, const Vector3& position, hexapodSolution& solution) const;

    // The same for the link points in solution.linkPoints (scene
    // coordinates; the platform keeps them for its pose).
    void SolveLinkPoints(hexapodSolution& solution) const;

    // The same solve answering only solution.failedServo: the workspace's
    // question for millions of grid points, without a solution to fill.
    int FirstUnreachable(const turnedLinkPoints& turned, const Vector3& position) const;

private:
    hexapodGeometry m_geometry;
    servoLanes m_lanes;
};

// One pose on its own: CHexapodSolver(geometry).Solve(pose).
hexapodSolution SolveHexapod(const hexapodGeometry& geometry, const Pose& pose);
