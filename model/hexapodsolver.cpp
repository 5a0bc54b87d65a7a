#include "model/hexapodsolver.h"

#include <algorithm>
#include <cstring>

#include "model/plattform.h"
#include "model/servo.h"

namespace {

// The turned link points at a position, added exactly as CPlattform adds it.
void PlaceLinkPoints(const turnedLinkPoints& turned, const Vector3& position, Vector3* linkPoints)
{
    for (int n = 0; n < 6; ++n) {
        const Vector3& r = turned.points[n];
        linkPoints[n] = {r.x + position.x, r.y + position.y, r.z + position.z};
    }
}

// 0, or the number of the first servo 1 to 6 that is missing or not reached.
int FirstFailedServo(int count, const ServoSolve* results)
{
    for (int n = 0; n < 6; ++n) {
        if (n >= count || results[n] != ServoSolve::Reached)
            return n + 1;
    }
    return 0;
}

}  // namespace

hexapodGeometry CaptureHexapodGeometry(std::array<Vector3, 6>* orientations)
{
    hexapodGeometry geometry;
    if (thePlattform) {
        geometry.hasPlattform = true;
        for (int n = 0; n < 6; ++n)
            thePlattform->GetLocalLinkPoint(n + 1, geometry.localLinkPoints[n]);
    }
    for (int n = 1; n <= 6; ++n) {
        CServo* servo = ServoNumbered(n);
        if (!servo)
            break;
        geometry.servos[n - 1] = servo->Geometry();
        geometry.servoCount = n;
        if (orientations)
            (*orientations)[n - 1] = servo->m_orientation;
    }
    return geometry;
}

bool SameGeometry(const hexapodGeometry& a, const hexapodGeometry& b)
{
    // Every field is a float or an int without padding between them, so
    // comparing the bytes is comparing the bits of each.
    static_assert(sizeof(servoGeometry) == 13 * sizeof(float));
    static_assert(sizeof(Vector3) == 3 * sizeof(float));
    return a.hasPlattform == b.hasPlattform && a.servoCount == b.servoCount
           && std::memcmp(a.servos.data(), b.servos.data(), sizeof a.servos) == 0
           && std::memcmp(a.localLinkPoints.data(), b.localLinkPoints.data(), sizeof a.localLinkPoints) == 0;
}

CHexapodSolver::CHexapodSolver(const hexapodGeometry& geometry)
    : m_geometry(geometry)
{
    PrepareServoLanes(geometry.servoCount, geometry.servos.data(), m_lanes);
}

void CHexapodSolver::Solve(const Pose& pose, hexapodSolution& solution) const
{
    Solve(Turn(pose.orientation), pose.position, solution);
}

turnedLinkPoints CHexapodSolver::Turn(const Vector3& orientation) const
{
    turnedLinkPoints turned;
    turned.orientation = orientation;
    const rotationTrig trig = ComputeRotationTrig(orientation);
    for (int n = 0; n < 6; ++n)
        turned.points[n] = RotatePoint(trig, m_geometry.localLinkPoints[n]);
    return turned;
}

void CHexapodSolver::Solve(const turnedLinkPoints& turned, const Vector3& position, hexapodSolution& solution) const
{
    PlaceLinkPoints(turned, position, solution.linkPoints.data());
    SolveLinkPoints(solution);
}

void CHexapodSolver::SolveLinkPoints(hexapodSolution& solution) const
{
    const int count = m_geometry.servoCount;
    std::fill(solution.results.begin() + count, solution.results.end(), ServoSolve::OutOfReach);
    std::fill(solution.angles.begin() + count, solution.angles.end(), 0.0f);
    if (!m_geometry.hasPlattform || count == 0) {
        solution.failedServo = 1;
        return;
    }
    // All servos side by side, each lane to the bit what one servo alone gives.
    SolveServos(m_lanes, solution.linkPoints.data(), solution.localLinkPoints.data(), solution.angles.data(),
                solution.results.data());
    solution.failedServo = FirstFailedServo(count, solution.results.data());
}

int CHexapodSolver::FirstUnreachable(const turnedLinkPoints& turned, const Vector3& position) const
{
    const int count = m_geometry.servoCount;
    if (!m_geometry.hasPlattform || count == 0)
        return 1;
    Vector3 w[6];
    PlaceLinkPoints(turned, position, w);
    Vector3 local[6];
    float angles[6];
    ServoSolve results[6];
    SolveServos(m_lanes, w, local, angles, results);
    return FirstFailedServo(count, results);
}

hexapodSolution SolveHexapod(const hexapodGeometry& geometry, const Pose& pose)
{
    hexapodSolution solution;
    CHexapodSolver(geometry).Solve(pose, solution);
    return solution;
}
