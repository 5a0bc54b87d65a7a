#pragma once

#include <functional>
#include <string>

// What the playback needs of the user-interface thread. The program's
// implementation makes queued calls into the main window; tests use a small
// queue that the test thread works off.
//
// The playback thread never draws and never touches a widget: after each step
// it hands the key release to the user-interface thread and waits until it
// was handled, so the views show every step before the next one is taken.
// It never holds the motion core's lock while it waits.
//
// Stopping must not deadlock with those waits: the user-interface thread
// wakes the playback thread and then, in WaitForWorker, goes on handling its
// queued calls until the thread has ended. So a playback is never stopped
// from within the handling of its own AfterStep or ShowStatus: the thread
// waits for that very call to return.
class IPlaybackHost {
public:
    virtual ~IPlaybackHost() = default;

    // Playback thread. Sends the main view the key release without a key
    // (m_bKeyHeld and m_nActiveMove cleared, mouse mode MOUSE_NONE, views
    // redrawn) and returns once the user-interface thread has handled it.
    virtual void AfterStep() = 0;

    // Playback thread. Shows the text in the first pane of the status line
    // and returns once it is shown.
    virtual void ShowStatus(const std::string& text) = 0;

    // Playback thread, the last thing it does at the natural end of a
    // playback. Must not wait: queues CRecorder::OnPlaybackEnded on the
    // user-interface thread, which destroys the finished script there.
    virtual void PlaybackEnded() = 0;

    // User-interface thread, while a playback is being stopped. Returns once
    // finished() is true, handling the user-interface thread's queued calls
    // meanwhile (the playback thread may be waiting in AfterStep, ShowStatus
    // or for a message box). finished() turns true without any notice, so
    // ask it again at least every few milliseconds. A call handled here may
    // come back into the recorder; the recorder ignores its own commands
    // while it stops.
    virtual void WaitForWorker(const std::function<bool()>& finished) = 0;

    // User-interface thread, while a playback's script is read: true once
    // the program is to end (a signal came). The read then gives up and the
    // playback starts without parts, so the program ends in order at once
    // instead of after the whole file. Asked every few thousand lines.
    virtual bool EndRequested() { return false; }
};
