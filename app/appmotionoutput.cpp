#include "app/appmotionoutput.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "app/mainframe.h"
#include "app/namedwindows.h"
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
    CRecorder* recorder = m_pRecorder.load();
    if (!recorder || !recorder->RecordPose())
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
