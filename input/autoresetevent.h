#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// An event that lets exactly one waiter through per signal and then closes
// again by itself. A signal given while nobody waits is kept until the next
// wait, so a hand-over cannot be lost between two threads.
//
// Threads: every member may be called from any thread at the same time.
class CAutoResetEvent {
public:
    // Opens the event; it stays open until one wait has passed it.
    void SetEvent();
    // Closes the event without letting anybody through.
    void ResetEvent();
    // Blocks until the event is open, then closes it.
    void Wait();
    // As Wait, but gives up after the timeout: false when it did.
    bool WaitFor(std::chrono::milliseconds timeout);

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_bSignalled = false;
};

// The hand-over between the keyboard dialog and its capture sequence: the
// dialog signals after each captured key, the sequence waits before it moves
// on to the next field.
extern CAutoResetEvent theKeyCaptureEvent;
