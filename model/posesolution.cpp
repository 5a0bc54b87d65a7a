#include "model/posesolution.h"

#include <array>
#include <optional>

#include "model/hexapodsolver.h"
#include "model/plattform.h"

namespace {

struct lastSolution {
    std::optional<CHexapodSolver> solver;  // prepared for the geometry last seen
    hexapodSolution solution;
    bool bValid = false;
};

lastSolution& Last()
{
    static lastSolution last;
    return last;
}

bool Holds(const lastSolution& last, int number, const servoGeometry& geometry, const Vector3& linkPoint)
{
    if (!last.bValid || number < 1 || number > last.solver->Geometry().servoCount)
        return false;
    const int n = number - 1;
    return SameServoGeometry(last.solver->Geometry().servos[n], geometry)
           && BitwiseEqual(last.solution.linkPoints[n], linkPoint);
}

}  // namespace

bool SolvedServo(int number, const servoGeometry& geometry, const Vector3& linkPoint, servoAnswer& answer)
{
    lastSolution& last = Last();
    if (!Holds(last, number, geometry, linkPoint)) {
        if (!thePlattform)
            return false;
        // Most moves change no geometry: the prepared solver stays.
        const hexapodGeometry captured = CaptureHexapodGeometry();
        if (!last.solver || !SameGeometry(captured, last.solver->Geometry()))
            last.solver.emplace(captured);
        // The platform's own link points: the same bits as turning its
        // local ones for the pose, already computed when it moved.
        std::array<Vector3, 6> linkPoints;
        for (int n = 0; n < 6; ++n)
            thePlattform->GetLinkPoint(n + 1, linkPoints[n]);
        last.solver->SolveLinkPoints(linkPoints, last.solution);
        last.bValid = true;
        if (!Holds(last, number, geometry, linkPoint))
            return false;
    }
    const int n = number - 1;
    answer.result = last.solution.results[n];
    answer.angle = last.solution.angles[n];
    answer.localLinkPoint = last.solution.localLinkPoints[n];
    return true;
}
