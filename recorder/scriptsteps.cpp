#include "recorder/scriptsteps.h"

#include "model/motioncore.h"

bool IsSkipped(const scriptPartForHexapod& part)
{
    return (part.movement_type & SCRIPT_SKIP) != 0;
}

unsigned int StepCount(const scriptPartForHexapod& part)
{
    if (!(part.movement_type & SCRIPT_INTERPOLATED))
        return 1;
    // In 64 bits: the difference of two 32-bit times may not fit in 32
    // (the count itself always fits, it stays below 43 million).
    const long long span = static_cast<long long>(part.endtime) - part.starttime;
    if (span < 0)
        return 1;
    return static_cast<unsigned int>(span / 100 + 1);
}

scriptStep StepOfPart(const scriptPartForHexapod& part, unsigned int i, unsigned int count)
{
    scriptStep step;
    step.bRelative = (part.movement_type & SCRIPT_RELATIVE) != 0;
    const bool bInterpolated = (part.movement_type & SCRIPT_INTERPOLATED) != 0;
    if (!bInterpolated)
        step.n = 1;
    else if (step.bRelative)
        step.n = count;
    else
        step.n = count - i;
    step.x = part.x;
    step.y = part.y;
    step.z = part.z;
    step.B = part.rx;
    step.A = part.ry;
    step.C = part.rz;
    return step;
}

void ExecuteStep(const scriptStep& step, CMotionCore& core)
{
    if (step.bRelative)
        core.MoveRelative(step.n, step.x, step.y, step.z, step.B, step.A, step.C);
    else
        core.MoveTo(step.n, step.x, step.y, step.z, step.B, step.A, step.C);
}

std::uint32_t DueTime(const scriptPartForHexapod& part)
{
    return part.starttime < 0 ? 0u : static_cast<std::uint32_t>(part.starttime);
}
