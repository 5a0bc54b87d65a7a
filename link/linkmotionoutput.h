#pragma once

#include "model/motionoutput.h"

class CSerialCom;

// The link's part of a move: the servo batch of each pose to the serial
// link, and the emergency stop's hold on the line. The program adds the
// recorder, the status line and the redraw on top; tests use it as it is.
//
// Threads: as IMotionOutput; the link takes batches from any thread.
class CLinkMotionOutput : public IMotionOutput {
public:
    explicit CLinkMotionOutput(CSerialCom& link) : m_link(link) {}

    int SendAllServos(std::uint64_t nTag) override;
    void SendServoGroup(std::uint64_t nTag) override;
    heldPose HaltLine() override;
    void InterruptLine() override;
    void ResumeLine() override;

protected:
    CSerialCom& m_link;
};
