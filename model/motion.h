#pragma once

#include <functional>
#include <mutex>
#include <string>

class CChildView;  // the main view; only passed through to the hooks

// Every movement of the platform goes through here: the thirteen numbered
// move commands, the relative and absolute moves of the recorder, and the
// after-move sequence (send the servo batch, redraw, record).
//
// Threads: the user-interface thread, the joystick thread and the playback
// thread all move the platform. The move lock is held for a whole move — pose
// change, the six angle computations, the batch write and the recording step
// — so moves never interleave and no batch is ever split. Never wait for the
// user-interface thread while holding it.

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

// What the window, the link and the recorder add to a move. Installed once
// at start-up, before any thread moves the platform; an empty hook is skipped.
struct CMoveHooks {
    // Stores the command number in the main frame's m_nActiveMove.
    std::function<void(int nCommand)> setActiveMove;
    // Sends the servo batch for the current pose (SendAllServos on the link).
    std::function<bool()> sendAllServos;
    // Redraws all views. Called on whichever thread moves; the hook draws only
    // on the user-interface thread and leaves the redraw to the key-release
    // hand-off on the others.
    std::function<void(CChildView* pView)> redrawViews;
    // The recording step; when empty the status line shows "Bereit".
    std::function<void()> recordPose;
    // The recorder commands 32940 to 32942.
    std::function<void(int nCommand, CChildView* pView)> recorderCommand;
    // Text for the status line.
    std::function<void(const std::string& text)> statusText;
};

void SetMoveHooks(CMoveHooks hooks);
// The hooks installed now, so a part can add its own and keep the others'.
// Safe to read from any thread while nobody calls SetMoveHooks.
const CMoveHooks& GetMoveHooks();

// The lock around a whole move. Recursive, so a dialog that holds it while it
// changes the pose may call ApplyPose.
std::recursive_mutex& MoveLock();

// Executes one command number (a move command, a recorder command, anything
// else only sets m_nActiveMove). factor scales the increments.
void ExecuteCommand(int nCommand, CChildView* pView, float fFactor);

// Adds 1/n of the offsets to the pose, then the after-move sequence; nothing
// at all when n is 0. Note the angle order: B (about x), A (about y), C.
void MoveRelative(CChildView* pView, unsigned int n, float dx, float dy, float dz, float dB, float dA, float dC);

// Moves 1/n of the way to the target pose (the whole way when n <= 1), then
// the after-move sequence. Angles are wrapped into 0..360 and interpolated
// linearly between their wrapped values.
void MoveTo(CChildView* pView, unsigned int n, float x, float y, float z, float B, float A, float C);

// The after-move sequence: send, redraw, record.
void ApplyPose(CChildView* pView);
