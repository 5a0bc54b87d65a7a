#include "app/appmotionoutput.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "app/mainframe.h"
#include "app/namedwindows.h"
#include "link/serialcom.h"
#include "link/servocommands.h"
#include "model/servo.h"
#include "recorder/recorder.h"
#include "scene/mainframeinterface.h"
#include "scene/openglfunctions.h"

namespace {

bool OnUserInterfaceThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

CMainFrame* FindMainFrame()
{
    return dynamic_cast<CMainFrame*>(LookupNamedWindow("m_pCMainFrame"));
}

}  // namespace

CAppMotionOutput::CAppMotionOutput(CSerialCom& link) : CLinkMotionOutput(link)
{
    m_pRedrawTimer = new QTimer(this);
    m_pRedrawTimer->setSingleShot(true);
    m_pRedrawTimer->setInterval(kFrameMs);
    m_pRedrawTimer->setTimerType(Qt::PreciseTimer);
    connect(m_pRedrawTimer, &QTimer::timeout, this, [this] { Redraw(); });
}

CAppMotionOutput::~CAppMotionOutput() = default;

void CAppMotionOutput::SetActiveMove(int nCommand)
{
    if (IMainFrame* frame = TheMainFrame())
        frame->SetActiveMove(nCommand);
}

void CAppMotionOutput::RecordPose()
{
    if (!m_bSendTried)
        Trace(servoTraceEntry::Kind::OutOfBounds);
    m_bSendTried = false;
    CRecorder* recorder = m_pRecorder.load();
    if (!recorder || !recorder->RecordPose())
        StatusText("Bereit");
}

void CAppMotionOutput::DialogMoveSent()
{
    // While recording, the recorder's texts stay, as after every move.
    CRecorder* recorder = m_pRecorder.load();
    if (!recorder || !recorder->IsRecording())
        StatusText("Bereit");
}

void CAppMotionOutput::RecorderCommand(int nCommand)
{
    if (CRecorder* recorder = m_pRecorder.load())
        recorder->Command(nCommand);
}

void CAppMotionOutput::StatusText(const std::string& text)
{
    if (OnUserInterfaceThread()) {
        ShowStatus(text);
        return;
    }
    // A stream of poses from another thread asks for one text per pose;
    // only the newest is worth showing, so one queued call carries it.
    {
        std::lock_guard<std::mutex> lock(m_statusMutex);
        m_strPendingStatus = text;
        if (m_bStatusPending)
            return;
        m_bStatusPending = true;
    }
    QMetaObject::invokeMethod(this, [this] {
        std::string newest;
        {
            std::lock_guard<std::mutex> lock(m_statusMutex);
            newest.swap(m_strPendingStatus);
            m_bStatusPending = false;
        }
        ShowStatus(newest);
    }, Qt::QueuedConnection);
}

void CAppMotionOutput::ShowStatus(const std::string& text)
{
    if (CMainFrame* frame = FindMainFrame())
        frame->SetMessageText(QString::fromStdString(text));
}

void CAppMotionOutput::PoseChanged()
{
    if (m_bRedrawPending.exchange(true))
        return;
    // The timer belongs to the user-interface thread: started there.
    QMetaObject::invokeMethod(this, [this] {
        if (!m_pRedrawTimer->isActive())
            m_pRedrawTimer->start();
    }, Qt::QueuedConnection);
}

void CAppMotionOutput::Redraw()
{
    m_bRedrawPending.store(false);
    if (theOpenGLFunctions)
        theOpenGLFunctions->RedrawViews();
}

int CAppMotionOutput::SendAllServos(std::uint64_t nTag)
{
    m_bSendTried = true;
    const int nResult = CLinkMotionOutput::SendAllServos(nTag);
    if (nResult == 0)
        TraceSentValues();
    else if (nResult > 0)
        Trace(servoTraceEntry::Kind::Unreachable, nResult);
    return nResult;
}

void CAppMotionOutput::SendServoGroup(std::uint64_t nTag)
{
    CLinkMotionOutput::SendServoGroup(nTag);
    if (m_link.IsOpen())
        TraceSentValues();
}

heldPose CAppMotionOutput::HaltLine()
{
    const heldPose held = CLinkMotionOutput::HaltLine();
    Trace(servoTraceEntry::Kind::Stop);
    return held;
}

void CAppMotionOutput::ResumeLine()
{
    CLinkMotionOutput::ResumeLine();
    Trace(servoTraceEntry::Kind::Release);
}

void CAppMotionOutput::TraceSentValues()
{
    // The angles were just computed under the core's lock: the values are
    // those of the batch handed to the line.
    servoTraceEntry entry;
    entry.time = std::chrono::steady_clock::now();
    for (int number = 1; number <= 6; ++number) {
        if (const CServo* servo = FindServo(number))
            entry.values[number - 1] = static_cast<std::int16_t>(CommandValue(*servo));
    }
    m_trace.Record(entry);
}

void CAppMotionOutput::Trace(servoTraceEntry::Kind kind, int nServo)
{
    servoTraceEntry entry;
    entry.time = std::chrono::steady_clock::now();
    entry.kind = kind;
    entry.nServo = static_cast<std::uint8_t>(nServo);
    m_trace.Record(entry);
}
