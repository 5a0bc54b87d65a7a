#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "input/joystickdevices.h"

class IInputTarget;

// Up to two joysticks (numbers 0 and 1) drive the platform. A polling thread
// reads both every "sleeptime" ms while one answers and every "suspendtime"
// ms while none does; a stick pushed beyond the dead zone (29696 to 35840)
// moves with a step factor of e^(d * speed / 32768) - 1, d being the distance
// from the centre 32768. Without buttons the stick translates, with button 1
// it rotates; button 2 centres the platform, 3 starts recording, 4 plays or
// stops; the hat (or button combinations on a device without one) lifts,
// lowers and steers. A held button repeats its command on every pass.
//
// Configuration, section "joystick": "translationfactor", "rotationfactor",
// "sleeptime" and "suspendtime" are read at construction; the first three
// are written back at destruction.
//
// Threads:
//  - Construction, destruction, StartPolling and SuspendPolling belong to
//    the user-interface thread; so does the configuration store.
//  - The polling thread runs below normal priority (nice +1) and alone uses
//    the devices. It runs every command itself through the main view's
//    ExecuteAndRelease, which waits for the user-interface thread; it holds
//    no lock while it does.
//  - Suspending is cooperative: the thread parks at the top of its loop, so
//    a pass in progress ends first. It is never stopped while it may hold a
//    lock.
//  - The speeds and the periods are atomic: the dialog writes them while the
//    thread reads them.
//  - Destruction stops the thread after its current pass. While waiting for
//    it, the user-interface thread keeps handling queued calls (not user
//    input), so a thread that waits in ExecuteAndRelease can finish.
class CJoystick {
public:
    // pDevices: the joystick service. findView: the main view, looked up on
    // every pass (null: commands are dropped). Starts polling at once.
    CJoystick(std::unique_ptr<IJoystickDevices> pDevices, std::function<IInputTarget*()> findView);
    virtual ~CJoystick();

    CJoystick(const CJoystick&) = delete;
    CJoystick& operator=(const CJoystick&) = delete;

    // Resumes the thread, or creates it the first time.
    void StartPolling();
    // Parks the thread after its current pass.
    void SuspendPolling();

    // One pass over joysticks 0 and 1 (polling thread).
    void PollJoysticks();
    // Turns one reading into commands (polling thread).
    void ProcessJoystick(const joystickReading& reading, const joystickCaps& caps);

    // e^(d * fSpeed / 32768) - 1 in single precision, d = |nPosition - 32768|.
    static float StepFactor(unsigned int nPosition, float fSpeed);

    // Passes begun and passes ended so far, for whoever waits for a pass.
    unsigned long PassesStarted() const { return m_nPassesStarted.load(); }
    unsigned long PassesEnded() const { return m_nPassesEnded.load(); }

    std::atomic<float> m_translationFactor{0.0f};
    std::atomic<float> m_rotationFactor{0.0f};
    std::atomic<int> m_sleepTime{0};
    std::atomic<int> m_suspendTime{0};
    // Number of the joystick whose last read failed; -1 after a good read.
    // Polling thread only.
    int m_lastFailedId = -1;

private:
    void PollingLoop();
    void Execute(IInputTarget* pView, int nCommand, float fFactor);
    void WaitForThreadEnd();

    std::unique_ptr<IJoystickDevices> m_pDevices;
    std::function<IInputTarget*()> m_findView;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bResumed = false;  // guarded by m_mutex
    std::atomic<bool> m_bThreadEnded{false};
    std::atomic<unsigned long> m_nPassesStarted{0};
    std::atomic<unsigned long> m_nPassesEnded{0};
    std::unique_ptr<std::thread> m_pThread;
};

// The one joystick; null when the joystick is off.
extern CJoystick* theJoystick;
// The polling loop goes on while true.
extern std::atomic<bool> theJoystickRun;
// The polling thread is started and not suspended.
extern std::atomic<bool> theJoystickActive;
// The sleep between two passes, ms.
extern std::atomic<int> theJoystickPeriod;
