#pragma once

#include "model/motioncore.h"

// How a dialog reads and changes the hexapod: only through the program's
// motion core, under its lock, so that no dialog passes a move on another
// thread or the emergency stop. Without a core nothing is read or changed
// (false): the dialog then shows and edits nothing of the model.

template <typename Read>
bool ReadModel(Read&& read)
{
    CMotionCore* core = theMotionCore;
    if (!core)
        return false;
    core->Read([&] { read(); return 0; });
    return true;
}

template <typename Change>
bool EditModel(Change&& change)
{
    CMotionCore* core = theMotionCore;
    if (!core)
        return false;
    core->Edit(change);
    return true;
}

// A dialog's move of the platform or the servos, sent as one group; see
// CMotionCore::DialogMove.
template <typename Change>
bool MoveFromDialog(Change&& change)
{
    CMotionCore* core = theMotionCore;
    return core && core->DialogMove(change);
}

// A dialog's own command to the machine; see CMotionCore::DirectSend.
template <typename Send>
bool SendFromDialog(Send&& send)
{
    CMotionCore* core = theMotionCore;
    return core && core->DirectSend(send);
}
