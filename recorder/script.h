#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "recorder/scriptpart.h"

class CMotionCore;
class IPlaybackHost;

// The script file, in the working directory like "Kelmarind.ini".
inline constexpr const char* kScriptFileName = "recordfile.txt";

// The recorder's script: a first-in, first-out list of timed platform poses,
// in recording or playback mode, fixed at construction.
//
// Recording mode collects one part per platform move (AddPart) and writes
// them all to the script file when it is destroyed, unless the recording was
// dropped. Playback mode loads the script file and plays it on a thread of
// its own: each part through the motion core's MoveTo or MoveRelative at
// its time, a key
// release handed to the user-interface thread after every step, the progress
// in the status line (see IPlaybackHost).
//
// The script file is read and written through the one configuration store:
// the configuration is saved, the store switched to the script file and
// cleared, and afterwards cleared and switched back and the configuration
// read again. Should that last read fail, the configuration as it was before
// the switch is put back, so it is never lost from memory.
//
// Threads:
//  - Construction, destruction, SaveScript, LoadScript, StopPlayback and
//    DropRecording belong to the user-interface thread (the store is used).
//  - AddPart may be called from any thread; it only appends under a lock.
//  - The playback thread moves the platform through the motion core (one
//    lock per step) and uses the host; it never holds the core's lock
//    while it waits.
class CScript {
public:
    // Makes theScript refer to the new object first. In playback mode it then
    // loads the script and starts the playback; pHost and pCore must outlive
    // the object (without a core the steps go to theMotionCore) (without a host the steps run unseen and the finished
    // script stays until it is destroyed).
    CScript(const std::string& strScriptFile, bool bPlayback, IPlaybackHost* pHost = nullptr,
            CMotionCore* pCore = nullptr);
    // Recording mode: SaveScript (unless dropped). Playback mode:
    // StopPlayback. Then theScript becomes empty.
    virtual ~CScript();

    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Recording mode only: appends a part with endtime 0 and movement_type 0.
    // rx is the angle B, ry the angle A (see scriptPartForHexapod).
    void AddPart(float x, float y, float z, float rx, float ry, float rz, int starttime);

    // Writes all parts to the script file and empties the list. A recording
    // without a part leaves a script file that is there as it is: pressing
    // record and stop without a move must not wipe out a recording.
    void SaveScript();
    // True when SaveScript would keep the file: no part, and a file there.
    bool KeepsOldFile() const;
    // Appends the parts of the script file; a missing file leaves the list
    // as it was (the store has shown its message), and so does a read the
    // host's EndRequested cut short.
    void LoadScript();

    // Ends a playback: no further step, wait or part. Wakes a wait at once
    // and returns when the thread has ended, handling the user-interface
    // thread's queued calls meanwhile (IPlaybackHost::WaitForWorker).
    // Nothing in recording mode or when no thread runs.
    void StopPlayback();
    // True once the playback thread found no part left, i.e. the playback
    // ended by itself.
    bool PlaybackFinished() const;

    // A recording that is never stopped is not written: the parts are
    // dropped and the destructor writes nothing.
    void DropRecording();

    // The moment the playback started: the parts' times count from here.
    std::chrono::steady_clock::time_point PlaybackStart() const;

    bool IsPlayback() const { return m_bPlayback; }
    std::string GetScriptFile() const { return m_strScriptFile; }
    std::size_t PartCount() const;
    std::vector<scriptPartForHexapod> GetParts() const;

    // CScript objects alive; at most one in the program.
    static int Instances();

private:
    void StartPlayback();
    void PlaybackThread();
    void PlayNextPart();
    // A step found the emergency stop holding: the playback ends as finished.
    void EndByStop(CMotionCore& core);

    std::unique_ptr<std::thread> m_pThread;  // the playback thread; none while recording
    std::string m_strScriptFile;
    bool m_bPlayback;
    bool m_bDropped = false;
    IPlaybackHost* m_pHost;
    CMotionCore* m_pCore;

    mutable std::mutex m_partsMutex;  // guards m_parts
    std::deque<scriptPartForHexapod> m_parts;

    std::mutex m_waitMutex;  // with m_wake: Stop ends a wait between parts at once
    std::condition_variable m_wake;
    std::atomic<bool> m_bFinished{false};    // the script ran out
    std::atomic<bool> m_bThreadDone{false};  // the thread function has returned
};

// The one script, null while the recorder is idle. Only the user-interface
// thread creates and destroys a CScript, and with it changes theScript; any
// thread may test it for null. A thread that uses the script itself (the
// joystick thread recording a move) holds ScriptLock() while it does, so the
// script cannot go away under it.
extern std::atomic<CScript*> theScript;
std::mutex& ScriptLock();
