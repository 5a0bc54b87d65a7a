#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "model/motionlimits.h"
#include "model/motionoutput.h"
#include "model/motionsnapshot.h"

enum MoveCommand {
    ID_MOVE_LEFT = 32778,
    ID_MOVE_RIGHT = 32779,
    ID_MOVE_UP = 32780,
    ID_MOVE_DOWN = 32781,
    ID_MOVE_FORWARD = 32782,
    ID_MOVE_BACKWARD = 32783,
    ID_ROTATE_Y_LEFT = 32784,
    ID_ROTATE_Y_RIGHT = 32785,
    ID_ROTATE_X_BACK = 32786,
    ID_ROTATE_X_FORWARD = 32787,
    ID_ROTATE_Z_LEFT = 32788,
    ID_ROTATE_Z_RIGHT = 32789,
    ID_MOVE_CENTER = 32790,
};

enum RecorderCommand {
    ID_RECORD_RECORD = 32940,
    ID_RECORD_PLAY = 32941,
    ID_RECORD_STOP = 32942,
};

// What became of one move, for a mover that must tell its sender why.
struct moveOutcome {
    enum class Result {
        Sent,         // computed and handed to the line
        Stopped,      // the emergency stop refused it
        NotFinite,    // a coordinate was not a finite number; the pose is unchanged
        OutOfBounds,  // nAxis is outside the limits; the pose is unchanged
        Unreachable,  // taken into the model, not sent: servo nServo cannot reach it
        NotSent,      // taken into the model; no link to send it to
    };
    Result result = Result::NotSent;
    int nServo = 0;  // Unreachable: the first servo that cannot reach the pose
    int nAxis = -1;  // OutOfBounds: 0 = X ... 5 = C
    bool Sent() const { return result == Result::Sent; }
};

// The one way to change the pose and the servos. Every mover goes through
// here: the thirteen move commands (keys, movement bar, menu, joystick, 3D
// mouse, remote keypad), the relative and absolute moves of the playback,
// and the dialogs' edits. A move is the pose change, the six angle
// computations, the hand-over to the link and the recording step, all under
// one lock, so moves never interleave and no batch is ever split.
//
// The drawing never reads the live model: it takes a Snapshot, copied under
// the same lock. A move never draws; it tells the output that the picture is
// out of date, and the views redraw from the newest snapshot.
//
// On top sit the emergency stop (every mover refused and counted, the line
// told to drop what waits, the model back on the pose the machine holds) and
// the pose bounds of section "limits" (a pose outside them never becomes the
// model's pose: the platform stays on the last pose inside them, which is
// also the one saved at exit, and the status line names the axis). The speed
// limits act later, in the link's writer.
//
// Threads: every public function may be called from any thread. The lock is
// not recursive: a change handed to Edit or DialogMove must not call back
// into the core. Nothing here waits for the user-interface thread.
class CMotionCore {
public:
    // Registers itself as theMotionCore. output may be null (nothing is sent,
    // recorded or shown); it must outlive the core.
    explicit CMotionCore(IMotionOutput* pOutput = nullptr);
    ~CMotionCore();

    CMotionCore(const CMotionCore&) = delete;
    CMotionCore& operator=(const CMotionCore&) = delete;

    // Only while no other thread moves the platform.
    void SetOutput(IMotionOutput* pOutput);
    IMotionOutput* Output() const;

    // Executes one command number: a move command, a recorder command, and
    // for anything else only m_nActiveMove. factor scales the increments.
    void ExecuteCommand(int nCommand, float fFactor);
    // Adds 1/n of the offsets to the pose, then the after-move sequence;
    // nothing at all when n is 0. Note the angle order: B (about x), A
    // (about y), C. False when refused (emergency stop, a pose that is not
    // finite) or not sent.
    bool MoveRelative(unsigned int n, float dx, float dy, float dz, float dB, float dA, float dC);
    // Moves 1/n of the way to the target pose (the whole way when n <= 1),
    // then the after-move sequence. Angles are wrapped into 0..360 and
    // interpolated linearly between their wrapped values.
    bool MoveTo(unsigned int n, float x, float y, float z, float B, float A, float C);
    // The after-move sequence for the pose as it is: send, record.
    bool ApplyPose();

    // One move command (32778 to 32790) with the reason it was not sent.
    moveOutcome MoveCommand(int nCommand, float fFactor);
    // The whole way to target, or by delta (angles A, B, C in the pose's
    // order), with the reason it was not sent.
    moveOutcome MoveToPose(const Pose& target);
    moveOutcome MoveByPose(const Pose& delta);
    // The pose handed to the link with tag; false when it is no longer known.
    bool HandedOverPose(std::uint64_t nTag, Pose& pose) const;

    // A change of the model that moves nothing on the machine (geometry,
    // increments, scene objects), made under the lock.
    template <typename Change>
    void Edit(Change&& change)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::forward<Change>(change)();
            ++m_nGeneration;
        }
        NotifyChanged();
    }

    // A dialog's move: the change under the lock, then the six angles, and
    // when all reach the pose, the six single-servo commands as one group.
    // Refused (change not made, false) while the emergency stop holds; a
    // change that leaves a pose that is not finite or out of bounds is taken
    // back. False as well when the pose is out of reach (the change is kept,
    // nothing sent, the status line says why).
    template <typename Change>
    bool DialogMove(Change&& change)
    {
        bool bSent = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (RefuseLocked())
                return false;
            const Pose before = PoseLocked();
            std::forward<Change>(change)();
            if (!KeepAcceptablePoseLocked(before))
                return false;
            bSent = SendServoGroupLocked();
            ++m_nGeneration;
        }
        NotifyChanged();
        return bSent;
    }

    // A dialog's own command to the machine (the servo tester's lever, the
    // pose sent when the link opens, the connection test's text), made under
    // the lock. Refused (not made, false) while the emergency stop holds.
    template <typename Send>
    bool DirectSend(Send&& send)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (RefuseLocked())
                return false;
            std::forward<Send>(send)();
            ++m_nGeneration;
        }
        NotifyChanged();
        return true;
    }

    // Reads the model under the lock, for what a snapshot does not carry.
    template <typename Reader>
    auto Read(Reader&& reader) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::forward<Reader>(reader)();
    }

    // What the drawing shows, copied in one piece.
    motionSnapshot Snapshot() const;
    // Grows with every change; a view whose snapshot has this generation is
    // up to date.
    unsigned long Generation() const { return m_nGeneration.load(); }

    // Emergency stop: refuse every mover from now on, have the link drop
    // everything that has not started on the line, and put the model on the
    // pose the machine received last. Nothing moves when released; the next
    // move starts from the pose the machine holds.
    void EmergencyStop();
    void Release();
    bool IsStopped() const { return m_bStopped.load(); }
    // Moves refused since the stop was set.
    unsigned long RefusedMoves() const { return m_nRefused.load(); }
    // A mover about to start (a playback): true, counted and shown like a
    // refused move, while the stop holds; false otherwise.
    bool RefuseStart();
    // The stop ended a playback: its text says so until the stop is
    // released.
    void NoteStopEndedPlayback();
    // "NOT-HALT aktiv: ..." for the status line while the stop holds. Takes
    // no lock, so the status line may ask for it at any time.
    std::string StopStatusText() const;

    // Text for the status line, through the output; never waits.
    void ShowStatus(const std::string& text);

    void SetLimits(const motionLimits& limits);
    motionLimits Limits() const;

private:
    moveOutcome MoveRelativeLocked(unsigned int n, float dx, float dy, float dz, float dB, float dA, float dC);
    moveOutcome MoveToLocked(unsigned int n, float x, float y, float z, float B, float A, float C);
    moveOutcome MoveCommandLocked(int nCommand, float fFactor);
    // MoveToPose and MoveByPose: the whole way, by one step.
    moveOutcome PoseMove(const Pose& pose, bool bRelative);
    // The after-move sequence; the caller holds m_mutex.
    moveOutcome ApplyPoseLocked();
    // Counts a refused move while the stop holds; the caller holds m_mutex.
    bool RefuseLocked();
    // A pose with a coordinate that is not finite never becomes the pose:
    // true (and the status line says so) for such a pose.
    bool RefuseNotFiniteLocked(const Pose& pose);
    // A pose outside the bounds never becomes the pose either: its first
    // axis outside them (and the status line names it), or -1. A mover's
    // step (not a dialog's edit) still has its recording step.
    int RefuseOutOfBoundsLocked(const Pose& pose, bool bMoverStep);
    // DialogMove's check after its change: a pose not finite or out of
    // bounds is taken back.
    bool KeepAcceptablePoseLocked(const Pose& before);
    bool SendServoGroupLocked();
    Pose PoseLocked() const;
    // The axis out of bounds that keeps the pose from being sent, or -1.
    int AxisOutOfBoundsLocked() const;
    void RememberHandedOver(std::uint64_t nTag);
    void RestoreHeldPose(const heldPose& held);
    void NotifyChanged();

    mutable std::mutex m_mutex;  // one whole move; guards the model and everything below
    IMotionOutput* m_pOutput = nullptr;
    // Also guards m_pOutput, for the stop's first step, which must not wait
    // for m_mutex. Taken after m_mutex, or alone.
    std::mutex m_outputMutex;
    motionLimits m_limits;
    std::uint64_t m_nNextTag = 1;
    // The poses handed to the link lately, so the stop can find the one the
    // machine received.
    std::deque<std::pair<std::uint64_t, Pose>> m_handedOver;

    std::atomic<bool> m_bStopped{false};
    std::atomic<unsigned long> m_nRefused{0};
    std::atomic<bool> m_bStopEndedPlayback{false};
    std::atomic<unsigned long> m_nGeneration{0};
};

// The core of the running program (or of a test), null when none exists.
extern CMotionCore* theMotionCore;

// Status text of a pose that was not sent because servo n cannot reach it.
std::string UnreachableText(int nServo);
// Status text of a pose that was not sent because the axis is out of bounds.
std::string BoundsText(int nAxis);

// The command executor for code that has no core at hand (the frame, the
// view): goes to theMotionCore, and does nothing when none exists.
void ExecuteCommand(int nCommand, float fFactor);
