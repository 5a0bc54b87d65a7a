#include "model/motioncore.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "model/plattform.h"
#include "model/posemath.h"
#include "model/servo.h"

namespace {

// Enough to find the pose of the batch on the line and the one before it,
// even when the link replaced many poses that waited.
constexpr std::size_t kHandedOverKept = 64;

constexpr const char* kNotFiniteText = "Pose ungültig (keine endliche Zahl): nicht übernommen";

}  // namespace

CMotionCore* theMotionCore = nullptr;

std::string BoundsText(int nAxis)
{
    return std::string("Achse ") + AxisName(nAxis) + " außerhalb der Grenzen: Pose nicht gesendet";
}

std::string UnreachableText(int nServo)
{
    return "Servo " + std::to_string(nServo) + " kann die Pose nicht erreichen";
}

CMotionCore::CMotionCore(IMotionOutput* pOutput) : m_pOutput(pOutput)
{
    theMotionCore = this;
}

CMotionCore::~CMotionCore()
{
    if (theMotionCore == this)
        theMotionCore = nullptr;
}

void CMotionCore::SetOutput(IMotionOutput* pOutput)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::lock_guard<std::mutex> outputLock(m_outputMutex);
    m_pOutput = pOutput;
}

IMotionOutput* CMotionCore::Output() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pOutput;
}

void CMotionCore::ExecuteCommand(int nCommand, float fFactor)
{
    if (nCommand >= ID_RECORD_RECORD && nCommand <= ID_RECORD_STOP) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_pOutput)
                m_pOutput->SetActiveMove(nCommand);
        }
        // Not under the lock: Stop waits for the playback thread, which moves.
        if (m_pOutput)
            m_pOutput->RecorderCommand(nCommand);
        return;
    }
    MoveCommand(nCommand, fFactor);
}

moveOutcome CMotionCore::MoveCommand(int nCommand, float fFactor)
{
    moveOutcome outcome;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pOutput)
            m_pOutput->SetActiveMove(nCommand);
        if (nCommand < ID_MOVE_LEFT || nCommand > ID_MOVE_CENTER || !thePlattform)
            return outcome;
        if (RefuseLocked())
            return {moveOutcome::Result::Stopped};
        outcome = MoveCommandLocked(nCommand, fFactor);
    }
    NotifyChanged();
    return outcome;
}

moveOutcome CMotionCore::MoveCommandLocked(int nCommand, float fFactor)
{
    const float dT = fFactor * thePlattform->m_fIncrTranslation;
    const float dR = fFactor * thePlattform->m_fIncrRotation;
    switch (nCommand) {
    case ID_MOVE_LEFT:        return MoveRelativeLocked(1, -dT, 0, 0, 0, 0, 0);
    case ID_MOVE_RIGHT:       return MoveRelativeLocked(1, dT, 0, 0, 0, 0, 0);
    case ID_MOVE_UP:          return MoveRelativeLocked(1, 0, dT, 0, 0, 0, 0);
    case ID_MOVE_DOWN:        return MoveRelativeLocked(1, 0, -dT, 0, 0, 0, 0);
    case ID_MOVE_FORWARD:     return MoveRelativeLocked(1, 0, 0, dT, 0, 0, 0);
    case ID_MOVE_BACKWARD:    return MoveRelativeLocked(1, 0, 0, -dT, 0, 0, 0);
    case ID_ROTATE_Y_LEFT:    return MoveRelativeLocked(1, 0, 0, 0, 0, dR, 0);
    case ID_ROTATE_Y_RIGHT:   return MoveRelativeLocked(1, 0, 0, 0, 0, -dR, 0);
    case ID_ROTATE_X_BACK:    return MoveRelativeLocked(1, 0, 0, 0, dR, 0, 0);
    case ID_ROTATE_X_FORWARD: return MoveRelativeLocked(1, 0, 0, 0, -dR, 0, 0);
    case ID_ROTATE_Z_LEFT:    return MoveRelativeLocked(1, 0, 0, 0, 0, 0, dR);
    case ID_ROTATE_Z_RIGHT:   return MoveRelativeLocked(1, 0, 0, 0, 0, 0, -dR);
    default:                  return MoveToLocked(1, 0, 21, 0, 0, 0, 0);  // ID_MOVE_CENTER
    }
}

bool CMotionCore::MoveRelative(unsigned int n, float dx, float dy, float dz, float dB, float dA, float dC)
{
    if (n == 0)
        return false;
    bool bSent = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!thePlattform || RefuseLocked())
            return false;
        bSent = MoveRelativeLocked(n, dx, dy, dz, dB, dA, dC).Sent();
    }
    NotifyChanged();
    return bSent;
}

bool CMotionCore::MoveTo(unsigned int n, float x, float y, float z, float B, float A, float C)
{
    bool bSent = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!thePlattform || RefuseLocked())
            return false;
        bSent = MoveToLocked(n, x, y, z, B, A, C).Sent();
    }
    NotifyChanged();
    return bSent;
}

moveOutcome CMotionCore::MoveToPose(const Pose& target)
{
    return PoseMove(target, false);
}

moveOutcome CMotionCore::MoveByPose(const Pose& delta)
{
    return PoseMove(delta, true);
}

moveOutcome CMotionCore::PoseMove(const Pose& pose, bool bRelative)
{
    moveOutcome outcome;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!thePlattform)
            return outcome;
        if (RefuseLocked())
            return {moveOutcome::Result::Stopped};
        const Vector3& p = pose.position;
        const Vector3& o = pose.orientation;  // A, B, C; the moves take B first
        outcome = bRelative ? MoveRelativeLocked(1, p.x, p.y, p.z, o.y, o.x, o.z)
                            : MoveToLocked(1, p.x, p.y, p.z, o.y, o.x, o.z);
    }
    NotifyChanged();
    return outcome;
}

bool CMotionCore::HandedOverPose(std::uint64_t nTag, Pose& pose) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [tag, handed] : m_handedOver) {
        if (tag == nTag) {
            pose = handed;
            return true;
        }
    }
    return false;
}

bool CMotionCore::ApplyPose()
{
    bool bSent = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (RefuseLocked())
            return false;
        bSent = ApplyPoseLocked().Sent();
    }
    NotifyChanged();
    return bSent;
}

moveOutcome CMotionCore::MoveRelativeLocked(unsigned int n, float dx, float dy, float dz, float dB, float dA, float dC)
{
    const float divisor = static_cast<float>(n);
    const bool bMove = dx != 0 || dy != 0 || dz != 0;
    const bool bTurn = dB != 0 || dA != 0 || dC != 0;
    Vector3 position = thePlattform->GetPosition();
    Vector3 orientation = thePlattform->GetOrientation();
    if (bMove) {
        position.x += dx / divisor;
        position.y += dy / divisor;
        position.z += dz / divisor;
    }
    if (bTurn) {
        orientation.y += dB / divisor;
        Wrap(orientation.y, 0, 360);
        orientation.x += dA / divisor;
        Wrap(orientation.x, 0, 360);
        orientation.z += dC / divisor;
        Wrap(orientation.z, 0, 360);
    }
    if (RefuseNotFiniteLocked({position, orientation}))
        return {moveOutcome::Result::NotFinite};
    if (const int nAxis = RefuseOutOfBoundsLocked({position, orientation}, true); nAxis >= 0)
        return {moveOutcome::Result::OutOfBounds, 0, nAxis};
    if (bMove)
        thePlattform->SetPosition(position);
    if (bTurn)
        thePlattform->SetOrientation(orientation);
    return ApplyPoseLocked();
}

moveOutcome CMotionCore::MoveToLocked(unsigned int n, float x, float y, float z, float B, float A, float C)
{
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
    if (RefuseNotFiniteLocked({{x, y, z}, {A, B, C}}))
        return {moveOutcome::Result::NotFinite};
    if (const int nAxis = RefuseOutOfBoundsLocked({{x, y, z}, {A, B, C}}, true); nAxis >= 0)
        return {moveOutcome::Result::OutOfBounds, 0, nAxis};
    CPlattform::SetPositionXYZ(x, y, z);
    CPlattform::SetOrientationXYZ(A, B, C);
    return ApplyPoseLocked();
}

moveOutcome CMotionCore::ApplyPoseLocked()
{
    ++m_nGeneration;
    if (!m_pOutput)
        return {};
    moveOutcome outcome;
    outcome.nAxis = AxisOutOfBoundsLocked();
    if (outcome.nAxis >= 0) {
        outcome.result = moveOutcome::Result::OutOfBounds;
    } else {
        const std::uint64_t nTag = m_nNextTag++;
        const int nResult = m_pOutput->SendAllServos(nTag);
        if (nResult == 0) {
            outcome.result = moveOutcome::Result::Sent;
            RememberHandedOver(nTag);
        } else if (nResult > 0) {
            outcome.result = moveOutcome::Result::Unreachable;
            outcome.nServo = nResult;
        }
    }
    m_pOutput->RecordPose();
    // After the recording step, whose "Bereit" would hide it.
    if (outcome.result == moveOutcome::Result::OutOfBounds)
        m_pOutput->StatusText(BoundsText(outcome.nAxis));
    else if (outcome.result == moveOutcome::Result::Unreachable)
        m_pOutput->StatusText(UnreachableText(outcome.nServo));
    return outcome;
}

bool CMotionCore::RefuseNotFiniteLocked(const Pose& pose)
{
    const float values[6] = {pose.position.x, pose.position.y, pose.position.z,
                             pose.orientation.x, pose.orientation.y, pose.orientation.z};
    if (std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); }))
        return false;
    if (m_pOutput)
        m_pOutput->StatusText(kNotFiniteText);
    return true;
}

int CMotionCore::RefuseOutOfBoundsLocked(const Pose& pose, bool bMoverStep)
{
    if (!m_limits.HasBounds())
        return -1;
    const int nAxis = AxisOutOfBounds(m_limits, pose);
    if (nAxis < 0 || !m_pOutput)
        return nAxis;
    // A mover's step held at the bounds is still a step: recorded on the
    // pose kept, and marked as not sent. Then the text, which the
    // recording's "Bereit" would hide.
    if (bMoverStep)
        m_pOutput->RecordPose();
    m_pOutput->StatusText(BoundsText(nAxis));
    return nAxis;
}

Pose CMotionCore::PoseLocked() const
{
    return thePlattform ? Pose{thePlattform->GetPosition(), thePlattform->GetOrientation()} : Pose{};
}

bool CMotionCore::KeepAcceptablePoseLocked(const Pose& before)
{
    if (!thePlattform)
        return true;
    const Pose after = PoseLocked();
    if (!RefuseNotFiniteLocked(after) && RefuseOutOfBoundsLocked(after, false) < 0)
        return true;
    thePlattform->SetPosition(before.position);
    thePlattform->SetOrientation(before.orientation);
    return false;
}

bool CMotionCore::RefuseLocked()
{
    if (!m_bStopped.load())
        return false;
    ++m_nRefused;
    if (m_pOutput)
        m_pOutput->StatusText(StopStatusText());
    return true;
}

bool CMotionCore::SendServoGroupLocked()
{
    int nUnreachable = 0;
    for (int number = 1; number <= 6; ++number) {
        CServo* servo = FindServo(number);
        if ((!servo || !servo->ComputeAngle()) && nUnreachable == 0)
            nUnreachable = number;
    }
    if (!m_pOutput)
        return false;
    if (nUnreachable != 0) {
        m_pOutput->StatusText(UnreachableText(nUnreachable));
        return false;
    }
    const int nAxis = AxisOutOfBoundsLocked();
    if (nAxis >= 0) {
        m_pOutput->StatusText(BoundsText(nAxis));
        return false;
    }
    const std::uint64_t nTag = m_nNextTag++;
    m_pOutput->SendServoGroup(nTag);
    RememberHandedOver(nTag);
    m_pOutput->DialogMoveSent();
    return true;
}

int CMotionCore::AxisOutOfBoundsLocked() const
{
    if (!thePlattform || !m_limits.HasBounds())
        return -1;
    return AxisOutOfBounds(m_limits, {thePlattform->GetPosition(), thePlattform->GetOrientation()});
}

void CMotionCore::RememberHandedOver(std::uint64_t nTag)
{
    if (!thePlattform)
        return;
    m_handedOver.emplace_back(nTag, Pose{thePlattform->GetPosition(), thePlattform->GetOrientation()});
    while (m_handedOver.size() > kHandedOverKept)
        m_handedOver.pop_front();
}

motionSnapshot CMotionCore::Snapshot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    motionSnapshot snapshot = CaptureMotionSnapshot();
    snapshot.nGeneration = m_nGeneration.load();
    snapshot.bStopped = m_bStopped.load();
    return snapshot;
}

void CMotionCore::EmergencyStop()
{
    {
        std::lock_guard<std::mutex> outputLock(m_outputMutex);
        if (m_pOutput)
            m_pOutput->InterruptLine();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStopped.load())
            return;
        m_bStopped.store(true);
        m_nRefused.store(0);
        m_bStopEndedPlayback.store(false);
        if (m_pOutput)
            RestoreHeldPose(m_pOutput->HaltLine());
        m_handedOver.clear();
        ++m_nGeneration;
        if (m_pOutput)
            m_pOutput->StatusText(StopStatusText());
    }
    NotifyChanged();
}

void CMotionCore::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bStopped.load())
            return;
        m_bStopped.store(false);
        if (m_pOutput) {
            m_pOutput->ResumeLine();
            m_pOutput->StatusText("Not-Halt aufgehoben");
        }
    }
    NotifyChanged();
}

bool CMotionCore::RefuseStart()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return RefuseLocked();
}

void CMotionCore::NoteStopEndedPlayback()
{
    if (!m_bStopped.load())
        return;
    m_bStopEndedPlayback.store(true);
    ShowStatus(StopStatusText());
}

std::string CMotionCore::StopStatusText() const
{
    const unsigned long nRefused = m_nRefused.load();
    std::string text = "NOT-HALT aktiv: " + std::to_string(nRefused) + (nRefused == 1 ? " Bewegung" : " Bewegungen")
                       + " abgewiesen";
    if (m_bStopEndedPlayback.load())
        text += ", Wiedergabe abgebrochen";
    return text;
}

void CMotionCore::RestoreHeldPose(const heldPose& held)
{
    if (!held.bKnown || !thePlattform)
        return;
    if (held.bWhole) {
        for (const auto& [nTag, pose] : m_handedOver) {
            if (nTag != held.nTag)
                continue;
            thePlattform->SetPosition(pose.position);
            thePlattform->SetOrientation(pose.orientation);
            for (CServo* servo : theServos)
                servo->ComputeAngle();
            return;
        }
    }
    // Stopped within a ramp: the platform keeps the requested pose, the
    // levers show where the machine holds them.
    for (int number = 1; number <= 6; ++number) {
        CServo* servo = FindServo(number);
        if (!servo || servo->m_fAngleFactor == 0.0f)
            continue;
        servo->SetAngle((static_cast<float>(held.values[number - 1]) - servo->m_fMinValue) * 90.0f
                        / servo->m_fAngleFactor);
    }
}

void CMotionCore::ShowStatus(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pOutput)
        m_pOutput->StatusText(text);
}

void CMotionCore::SetLimits(const motionLimits& limits)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_limits = limits;
}

motionLimits CMotionCore::Limits() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_limits;
}

void CMotionCore::NotifyChanged()
{
    IMotionOutput* output = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        output = m_pOutput;
    }
    if (output)
        output->PoseChanged();
}

void ExecuteCommand(int nCommand, float fFactor)
{
    if (CMotionCore* core = theMotionCore)
        core->ExecuteCommand(nCommand, fFactor);
}
