#include "model/motion.h"

#include "model/plattform.h"
#include "model/posemath.h"

namespace {

CMoveHooks theMoveHooks;

void ApplyPoseLocked(CChildView* pView)
{
    if (theMoveHooks.sendAllServos)
        theMoveHooks.sendAllServos();
    if (theMoveHooks.redrawViews)
        theMoveHooks.redrawViews(pView);
    if (theMoveHooks.recordPose)
        theMoveHooks.recordPose();
    else if (theMoveHooks.statusText)
        theMoveHooks.statusText("Bereit");
}

}  // namespace

void SetMoveHooks(CMoveHooks hooks)
{
    theMoveHooks = std::move(hooks);
}

const CMoveHooks& GetMoveHooks()
{
    return theMoveHooks;
}

std::recursive_mutex& MoveLock()
{
    static std::recursive_mutex lock;
    return lock;
}

void ExecuteCommand(int nCommand, CChildView* pView, float fFactor)
{
    if (theMoveHooks.setActiveMove)
        theMoveHooks.setActiveMove(nCommand);

    if (nCommand >= ID_RECORD_RECORD && nCommand <= ID_RECORD_STOP) {
        if (theMoveHooks.recorderCommand)
            theMoveHooks.recorderCommand(nCommand, pView);
        return;
    }
    if (nCommand < ID_MOVE_LEFT || nCommand > ID_MOVE_CENTER)
        return;

    std::lock_guard<std::recursive_mutex> lock(MoveLock());
    if (!thePlattform)
        return;
    const float dT = fFactor * thePlattform->m_fIncrTranslation;
    const float dR = fFactor * thePlattform->m_fIncrRotation;

    switch (nCommand) {
    case ID_MOVE_LEFT:        MoveRelative(pView, 1, -dT, 0, 0, 0, 0, 0); break;
    case ID_MOVE_RIGHT:       MoveRelative(pView, 1, dT, 0, 0, 0, 0, 0); break;
    case ID_MOVE_UP:          MoveRelative(pView, 1, 0, dT, 0, 0, 0, 0); break;
    case ID_MOVE_DOWN:        MoveRelative(pView, 1, 0, -dT, 0, 0, 0, 0); break;
    case ID_MOVE_FORWARD:     MoveRelative(pView, 1, 0, 0, dT, 0, 0, 0); break;
    case ID_MOVE_BACKWARD:    MoveRelative(pView, 1, 0, 0, -dT, 0, 0, 0); break;
    case ID_ROTATE_Y_LEFT:    MoveRelative(pView, 1, 0, 0, 0, 0, dR, 0); break;
    case ID_ROTATE_Y_RIGHT:   MoveRelative(pView, 1, 0, 0, 0, 0, -dR, 0); break;
    case ID_ROTATE_X_BACK:    MoveRelative(pView, 1, 0, 0, 0, dR, 0, 0); break;
    case ID_ROTATE_X_FORWARD: MoveRelative(pView, 1, 0, 0, 0, -dR, 0, 0); break;
    case ID_ROTATE_Z_LEFT:    MoveRelative(pView, 1, 0, 0, 0, 0, 0, dR); break;
    case ID_ROTATE_Z_RIGHT:   MoveRelative(pView, 1, 0, 0, 0, 0, 0, -dR); break;
    case ID_MOVE_CENTER:      MoveTo(pView, 1, 0, 21, 0, 0, 0, 0); break;
    }
}

void MoveRelative(CChildView* pView, unsigned int n, float dx, float dy, float dz, float dB, float dA, float dC)
{
    if (n == 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(MoveLock());
    if (!thePlattform)
        return;
    const float divisor = static_cast<float>(n);

    if (dx != 0 || dy != 0 || dz != 0) {
        Vector3 position;
        thePlattform->GetPosition(position);
        position.x += dx / divisor;
        position.y += dy / divisor;
        position.z += dz / divisor;
        thePlattform->SetPosition(position);
    }
    if (dB != 0 || dA != 0 || dC != 0) {
        Vector3 orientation;
        thePlattform->GetOrientation(orientation);
        orientation.y += dB / divisor;
        Wrap(orientation.y, 0, 360);
        orientation.x += dA / divisor;
        Wrap(orientation.x, 0, 360);
        orientation.z += dC / divisor;
        Wrap(orientation.z, 0, 360);
        thePlattform->SetOrientation(orientation);
    }
    ApplyPoseLocked(pView);
}

void MoveTo(CChildView* pView, unsigned int n, float x, float y, float z, float B, float A, float C)
{
    std::lock_guard<std::recursive_mutex> lock(MoveLock());
    if (!thePlattform)
        return;
    Wrap(B, 0, 360);
    Wrap(A, 0, 360);
    Wrap(C, 0, 360);
    if (n > 1) {
        const float divisor = static_cast<float>(n);
        Vector3 position;
        Vector3 orientation;
        thePlattform->GetPosition(position);
        thePlattform->GetOrientation(orientation);
        x = position.x + (x - position.x) / divisor;
        y = position.y + (y - position.y) / divisor;
        z = position.z + (z - position.z) / divisor;
        B = orientation.y + (B - orientation.y) / divisor;
        A = orientation.x + (A - orientation.x) / divisor;
        C = orientation.z + (C - orientation.z) / divisor;
        Wrap(B, 0, 360);
        Wrap(A, 0, 360);
        Wrap(C, 0, 360);
    }
    CPlattform::SetPositionXYZ(x, y, z);
    CPlattform::SetOrientationXYZ(A, B, C);
    ApplyPoseLocked(pView);
}

void ApplyPose(CChildView* pView)
{
    std::lock_guard<std::recursive_mutex> lock(MoveLock());
    ApplyPoseLocked(pView);
}
