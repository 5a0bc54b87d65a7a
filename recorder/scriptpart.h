#pragma once

#include <string>

// One part of a script: a platform pose and when to reach it.
//
// Note the angle order, the same in every reader and writer of parts: rx is
// the platform's angle B (about x), ry its angle A (about y), rz its angle C.
// That is also the argument order of MoveTo and MoveRelative (B before A).
struct scriptPartForHexapod {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rx = 0.0f;  // B, degrees
    float ry = 0.0f;  // A, degrees
    float rz = 0.0f;  // C, degrees
    int starttime = 0;      // ms from the start of the recording or playback
    int endtime = 0;        // end of an interpolated part, same time base
    int movement_type = 0;  // bits below; 0 in recorded parts
    std::string fuction;    // free text from the file; carried along, never written
};

// The bits of movement_type. Only hand-written scripts set them; value 1 and
// the bits above 16 mean nothing.
enum ScriptMovement {
    SCRIPT_INTERPOLATED = 2,  // reach the pose in one step per started 100 ms of endtime - starttime
    SCRIPT_NO_WAIT = 4,       // follow the previous part at once
    SCRIPT_RELATIVE = 8,      // x ... rz are offsets added to the current pose
    SCRIPT_SKIP = 16,         // take the part off the list and do nothing for it
};
