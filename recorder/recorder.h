#pragma once

#include <atomic>
#include <chrono>
#include <memory>

class CMotionCore;
class CScript;
class IPlaybackHost;

// The recorder as the main view sees it: the recording state (m_bRecording,
// m_recordStart), the recording step RecordPose that runs after every move,
// and the three recorder commands of the command executor:
//   32940 Record: when idle, a script in recording mode, then recording on;
//   32941 Play:   when idle, a script in playback mode (loads and plays);
//                 while the emergency stop holds, refused like a move;
//   32942 Stop:   when not idle, recording off, playback stopped, script
//                 destroyed (a recording is written to the script file).
// The recorder owns the script it makes; while it lives, theScript
// (recorder/script.h) points to it.
//
// Status texts ("Aufnahme gestartet", "Aufnahme beendet") go through the
// motion core; the playback's own texts go through the host.
//
// Threads:
//  - Everything but RecordPose, IsRecording and RecordStart belongs to the
//    user-interface thread.
//  - RecordPose runs on whichever thread moved the platform, inside the
//    motion core's lock, so it shows nothing itself.
//  - Commands that arrive while a command is still running (from a message
//    box or from the queued calls handled while a playback stops) are
//    ignored, and so is the end of a playback that is being stopped.
class CRecorder {
public:
    // host and core must outlive the recorder; the playback moves through core.
    CRecorder(IPlaybackHost& host, CMotionCore& core);
    // Stops a playback and drops a recording that was never stopped (it is
    // not written).
    ~CRecorder();

    CRecorder(const CRecorder&) = delete;
    CRecorder& operator=(const CRecorder&) = delete;

    // One of the three recorder commands; other numbers do nothing.
    void Command(int nCommand);

    // The user-interface side of IPlaybackHost::PlaybackEnded: destroys the
    // script when it is a playback that has run out. Anything else (the
    // playback was stopped meanwhile, another one runs) is left alone, so
    // the script is destroyed exactly once, always on this thread.
    void OnPlaybackEnded();

    // Switches recording on or off with its status text; the same state
    // again changes nothing and shows nothing.
    void SetRecording(bool bOn);
    // The recording step: appends the platform's pose with the milliseconds
    // since recording began. False when nothing is recorded (the caller then
    // shows "Bereit").
    bool RecordPose();

    bool IsRecording() const { return m_bRecording.load(); }
    std::chrono::steady_clock::time_point RecordStart() const { return m_recordStart.load(); }

private:
    void Record();
    void Play();
    void Stop();
    void ShowStatus(const char* text);

    IPlaybackHost& m_host;
    CMotionCore& m_core;
    std::atomic<bool> m_bRecording{false};
    // Monotonic, so a clock step never disturbs the recorded times.
    std::atomic<std::chrono::steady_clock::time_point> m_recordStart{};
    bool m_bBusy = false;  // a command is running on the user-interface thread
    std::unique_ptr<CScript> m_pScript;  // the recording or playback, null while idle
};

// The recorder is idle: no script exists. Record and Play are enabled
// exactly then, Stop exactly when not.
bool RecorderIdle();
// The enabled state of command 32940, 32941 or 32942 for menus and tool bars.
bool RecorderCommandEnabled(int nCommand);
