#include "model/posesolution.h"

#include <array>
#include <optional>

#include "model/hexapodsolver.h"
#include "model/plattform.h"
#include "model/servo.h"

namespace {

struct lastSolution {
    std::optional<CHexapodSolver> solver;  // prepared for the geometry last seen
    hexapodSolution solution;
    // The housing orientations the geometry's sines and cosines came from:
    // a servo's own fields are compared, so a question answered from the
    // solution costs no more than a look at them.
    std::array<Vector3, 6> orientations{};
    bool bValid = false;
};

lastSolution& Last()
{
    static lastSolution last;
    return last;
}

// The servo's fields are those servo n of the solver's geometry came from.
bool SameFields(const lastSolution& last, int n, const CServo& servo)
{
    const servoGeometry& g = last.solver->Geometry().servos[n];
    return BitwiseEqual(g.position, servo.m_position) && BitwiseEqual(last.orientations[n], servo.m_orientation)
           && BitwiseEqual({g.armLength, g.linkLength, g.startAngle},
                           {servo.m_fArmLength, servo.m_fLinkLength, servo.m_fStartAngle})
           && g.usedAngle == servo.m_nUsedAngle;
}

bool Holds(const lastSolution& last, const CServo& servo, const Vector3& linkPoint)
{
    const int number = servo.m_nNumber;
    if (!last.bValid || number < 1 || number > last.solver->Geometry().servoCount)
        return false;
    const int n = number - 1;
    return BitwiseEqual(last.solution.linkPoints[n], linkPoint) && SameFields(last, n, servo);
}

// Whether the platform and the servos still have the geometry the solver
// was prepared for: looked at field by field, which is cheaper than taking
// a copy of it on every move.
bool GeometryHolds(const lastSolution& last)
{
    if (!last.solver || !thePlattform)
        return false;
    const hexapodGeometry& g = last.solver->Geometry();
    if (!g.hasPlattform || (g.servoCount < 6 && ServoNumbered(g.servoCount + 1)))
        return false;
    for (int n = 0; n < g.servoCount; ++n) {
        const CServo* servo = ServoNumbered(n + 1);
        if (!servo || !SameFields(last, n, *servo))
            return false;
    }
    for (int n = 0; n < 6; ++n) {
        Vector3 local;
        thePlattform->GetLocalLinkPoint(n + 1, local);
        if (!BitwiseEqual(local, g.localLinkPoints[n]))
            return false;
    }
    return true;
}

}  // namespace

bool SolvedServo(const CServo& servo, const Vector3& linkPoint, servoAnswer& answer)
{
    lastSolution& last = Last();
    if (!Holds(last, servo, linkPoint)) {
        if (!thePlattform)
            return false;
        // Most moves change no geometry: the prepared solver stays.
        if (!GeometryHolds(last))
            last.solver.emplace(CaptureHexapodGeometry(&last.orientations));
        // The platform's own link points: the same bits as turning its
        // local ones for the pose, already computed when it moved.
        for (int n = 0; n < 6; ++n)
            thePlattform->GetLinkPoint(n + 1, last.solution.linkPoints[n]);
        last.solver->SolveLinkPoints(last.solution);
        last.bValid = true;
        if (!Holds(last, servo, linkPoint))
            return false;
    }
    const int n = servo.m_nNumber - 1;
    answer.result = last.solution.results[n];
    answer.angle = last.solution.angles[n];
    answer.localLinkPoint = last.solution.localLinkPoints[n];
    return true;
}
