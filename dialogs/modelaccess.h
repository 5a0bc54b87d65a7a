#pragma once

#include "model/motioncore.h"

// How a dialog reads and changes the hexapod: through the program's motion
// core, under its lock. Without a core (a tool, a test of the dialog alone)
// nothing else moves, and the change is made directly.

template <typename Read>
void ReadModel(Read&& read)
{
    if (CMotionCore* core = theMotionCore)
        core->Read([&] { read(); return 0; });
    else
        read();
}

template <typename Change>
void EditModel(Change&& change)
{
    if (CMotionCore* core = theMotionCore)
        core->Edit(change);
    else
        change();
}

// A dialog's move of the platform or the servos, sent as one group; see
// CMotionCore::DialogMove.
template <typename Change>
bool MoveFromDialog(Change&& change)
{
    if (CMotionCore* core = theMotionCore)
        return core->DialogMove(change);
    change();
    return false;
}

// A dialog's own command to the machine; see CMotionCore::DirectSend.
template <typename Send>
bool SendFromDialog(Send&& send)
{
    if (CMotionCore* core = theMotionCore)
        return core->DirectSend(send);
    send();
    return true;
}
