#pragma once

#include <cstdint>

#include "recorder/scriptpart.h"

class CMotionCore;

// How a script part moves the platform, in one place for the playback thread
// and the dry run of kelmarind-pose: a part becomes StepCount(part) calls of
// MoveTo or MoveRelative, one per step.
//
// Pure functions of the part, except ExecuteStep, which moves the platform
// (through the motion core, one lock for that one step).

// One MoveTo (absolute) or MoveRelative call with its divisor.
struct scriptStep {
    bool bRelative = false;
    unsigned int n = 1;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float B = 0.0f;
    float A = 0.0f;
    float C = 0.0f;
};

bool IsSkipped(const scriptPartForHexapod& part);

// 1, or with the interpolation bit one step per started 100 ms of
// endtime - starttime. A part that ends before it starts runs as one step.
unsigned int StepCount(const scriptPartForHexapod& part);

// Step i (0 to count - 1) of a part of count steps. Absolute steps use the
// divisors count, count - 1, ..., 1, so each covers an equal share of what
// remains and the last lands exactly on the pose; relative steps add
// offset / count each.
scriptStep StepOfPart(const scriptPartForHexapod& part, unsigned int i, unsigned int count);

// Runs the step through the core's MoveTo or MoveRelative, with the
// after-move sequence.
void ExecuteStep(const scriptStep& step, CMotionCore& core);

// The moment a part is due, in ms after the start of the playback. A negative
// starttime is due at once: as an unsigned time it would wait for weeks.
std::uint32_t DueTime(const scriptPartForHexapod& part);
