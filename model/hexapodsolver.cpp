#include "model/hexapodsolver.h"

#include <algorithm>
#include <cstring>

#include "model/plattform.h"
#include "model/servo.h"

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

hexapodSolution SolveHexapod(const hexapodGeometry& geometry, const Pose& pose)
{
    hexapodSolution solution;
    CHexapodSolver(geometry).Solve(pose, solution);
    return solution;
}
