#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include <QObject>

#include "link/linkmotionoutput.h"
#include "link/servotrace.h"

class CRecorder;
class QTimer;

// The program's side of a move: the link's part (the servo batch, the
// emergency stop's hold on the line), the recording step to the recorder,
// texts to the main frame's status line, a redraw of the views at most
// once per frame, and the servo trace for the live plot: every pose sent
// (its six command values), every pose dropped as unreachable or out of
// bounds, and the emergency stop set and released.
//
// A pose out of bounds never reaches SendAllServos: the core drops it before.
// It is known as the recording step of a move that sent nothing, which the
// core calls after every move, sent or not.
//
// Threads: the IMotionOutput calls come from any thread that moves the
// platform; whatever touches a widget is handed to the user-interface
// thread with a queued call that nobody waits for. SetRecorder belongs to
// the user-interface thread.
class CAppMotionOutput : public QObject, public CLinkMotionOutput {
public:
    explicit CAppMotionOutput(CSerialCom& link);
    ~CAppMotionOutput() override;

    void SetRecorder(CRecorder* pRecorder) { m_pRecorder.store(pRecorder); }

    void SetActiveMove(int nCommand) override;
    void RecordPose() override;
    void DialogMoveSent() override;
    void RecorderCommand(int nCommand) override;
    void StatusText(const std::string& text) override;
    void PoseChanged() override;
    int SendAllServos(std::uint64_t nTag) override;
    void SendServoGroup(std::uint64_t nTag) override;
    heldPose HaltLine() override;
    void ResumeLine() override;

    const CServoTrace& ServoTrace() const { return m_trace; }

    // A frame is drawn at most this often however fast the platform moves.
    static constexpr int kFrameMs = 16;

private:
    void Redraw();
    void ShowStatus(const std::string& text);
    void TraceSentValues();
    void Trace(servoTraceEntry::Kind kind, int nServo = 0);

    // Atomic: a playback's last steps may still record while the recorder
    // is taken away.
    std::atomic<CRecorder*> m_pRecorder{nullptr};
    // Set while a redraw is asked for and not yet done: further moves ask
    // for nothing more.
    std::atomic<bool> m_bRedrawPending{false};
    QTimer* m_pRedrawTimer = nullptr;
    // The newest text from another thread that waits for its queued call.
    std::mutex m_statusMutex;
    std::string m_strPendingStatus;
    bool m_bStatusPending = false;
    CServoTrace m_trace;
    // Whether SendAllServos ran since the last recording step. Only touched
    // inside the core's lock, which both calls of a move hold.
    bool m_bSendTried = false;
};
