#include "link/linkmotionoutput.h"

#include <string>

#include "link/serialcom.h"
#include "link/servocommands.h"
#include "model/servo.h"

int CLinkMotionOutput::SendAllServos(std::uint64_t nTag)
{
    if (!m_link.IsOpen())
        return -1;
    std::string batch;
    const int nUnreachable = BuildServoBatch(batch);
    if (nUnreachable != 0)
        return nUnreachable;
    m_link.QueueBatch(batch, nTag);
    return 0;
}

void CLinkMotionOutput::SendServoGroup(std::uint64_t nTag)
{
    if (!m_link.IsOpen())
        return;
    // The angles are computed already: the six commands as they stand.
    std::string batch;
    for (int number = 1; number <= 6; ++number) {
        if (const CServo* servo = FindServo(number))
            batch += FormatServoCommand(*servo);
    }
    m_link.QueueBatch(batch, nTag);
}

heldPose CLinkMotionOutput::HaltLine()
{
    m_link.HaltLine();
    const writtenPose written = m_link.LastWrittenPose();
    heldPose held;
    held.bKnown = written.bValid;
    held.nTag = written.nTag;
    held.bWhole = written.bWhole;
    held.values = written.values;
    return held;
}

void CLinkMotionOutput::InterruptLine()
{
    m_link.HaltLine();
}

void CLinkMotionOutput::ResumeLine()
{
    m_link.ResumeLine();
}
