#pragma once

#include <functional>
#include <string>

#include <QObject>

#include "recorder/playbackhost.h"

class CRecorder;

// The playback's hand-offs to the user-interface thread, as Qt queued calls
// into that thread's event loop:
//  - AfterStep: the main view's key release (found as "m_pWnd", class
//    "CChildView"), a blocking queued call;
//  - ShowStatus: the main frame's status line, a blocking queued call;
//  - PlaybackEnded: the recorder's OnPlaybackEnded, queued without waiting;
//  - WaitForWorker: handles events until the playback thread has ended, so
//    the blocking calls above are still answered while a Stop waits.
//
// Every call looks the view and the frame up when it runs, so nothing is
// reached that is already gone. Calls still queued when the host goes are
// dropped with it.
//
// Threads: construct, destroy and SetRecorder on the user-interface thread,
// before the recorder and after it. AfterStep, ShowStatus and PlaybackEnded
// come from the playback thread; whoever calls them must not hold anything
// the user-interface thread may wait for (the motion core's lock in particular).
class CQtPlaybackHost : public IPlaybackHost {
public:
    CQtPlaybackHost();
    ~CQtPlaybackHost() override;

    CQtPlaybackHost(const CQtPlaybackHost&) = delete;
    CQtPlaybackHost& operator=(const CQtPlaybackHost&) = delete;

    // The recorder whose OnPlaybackEnded a finished playback calls; null
    // before the recorder goes.
    void SetRecorder(CRecorder* pRecorder);

    void AfterStep() override;
    void ShowStatus(const std::string& text) override;
    void PlaybackEnded() override;
    void WaitForWorker(const std::function<bool()>& finished) override;
    // A termination signal waits for the event loop (CKelmarindApp).
    bool EndRequested() override;

private:
    // Runs call on the user-interface thread and returns when it has run.
    void CallAndWait(const std::function<void()>& call);

    // Lives on the user-interface thread and receives the queued calls.
    QObject m_receiver;
    CRecorder* m_pRecorder = nullptr;  // used on the user-interface thread only
};
