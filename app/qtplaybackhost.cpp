#include "app/qtplaybackhost.h"

#include <QCoreApplication>
#include <QThread>

#include "app/childview.h"
#include "app/kelmarindapp.h"
#include "app/mainframe.h"
#include "app/namedwindows.h"
#include "recorder/recorder.h"

namespace {

CChildView* FindMainView()
{
    return dynamic_cast<CChildView*>(LookupNamedWindow("m_pWnd", 0, "CChildView"));
}

CMainFrame* FindMainFrame()
{
    return dynamic_cast<CMainFrame*>(LookupNamedWindow("m_pCMainFrame"));
}

}  // namespace

CQtPlaybackHost::CQtPlaybackHost() = default;

CQtPlaybackHost::~CQtPlaybackHost() = default;

void CQtPlaybackHost::SetRecorder(CRecorder* pRecorder)
{
    m_pRecorder = pRecorder;
}

void CQtPlaybackHost::CallAndWait(const std::function<void()>& call)
{
    if (QThread::currentThread() == m_receiver.thread()) {
        call();
        return;
    }
    // The playback thread waits here so the views show a step before the
    // next one is taken. The user-interface thread answers from its event
    // loop, from a modal loop, or from WaitForWorker while it stops the
    // playback.
    QMetaObject::invokeMethod(&m_receiver, call, Qt::BlockingQueuedConnection);
}

void CQtPlaybackHost::AfterStep()
{
    CallAndWait([] {
        if (CChildView* view = FindMainView())
            view->OnKeyRelease();
    });
}

void CQtPlaybackHost::ShowStatus(const std::string& text)
{
    CallAndWait([text] {
        if (CMainFrame* frame = FindMainFrame())
            frame->SetMessageText(QString::fromStdString(text));
    });
}

void CQtPlaybackHost::PlaybackEnded()
{
    // Not waited for: the thread ends right after this, and the recorder
    // joins it when it destroys the finished script.
    QMetaObject::invokeMethod(
        &m_receiver,
        [this] {
            if (!m_pRecorder)
                return;
            m_pRecorder->OnPlaybackEnded();
            // Record and Play are available again at once.
            if (CMainFrame* frame = FindMainFrame())
                frame->UpdateCommandUI();
        },
        Qt::QueuedConnection);
}

void CQtPlaybackHost::WaitForWorker(const std::function<bool()>& finished)
{
    // The thread ends without telling the event loop, so look again every
    // millisecond; until then its blocking calls get answered here.
    while (!finished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (finished())
            break;
        QThread::msleep(1);
    }
}

bool CQtPlaybackHost::EndRequested()
{
    return CKelmarindApp::SignalWaiting();
}
