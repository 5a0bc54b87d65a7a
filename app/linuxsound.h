#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "config/sound.h"

// The desktop's sounds on Linux: the freedesktop sound "dialog-warning"
// through libcanberra, and tones on the ALSA device "default".
//
// Both calls only hand a request to a worker thread and return at once, so a
// move never waits for sound. While the worker is busy at most two requests
// wait (one warning and its tone); later ones are dropped, since a held key
// beeps at every step anyway. Without a sound card each request fails within
// milliseconds and is forgotten.
//
// Threads: WarningBeep and Tone may be called from any thread. The destructor
// stops and joins the worker; the longest it waits is one tone.
class CLinuxSound : public ISound {
public:
    CLinuxSound();
    ~CLinuxSound() override;

    CLinuxSound(const CLinuxSound&) = delete;
    CLinuxSound& operator=(const CLinuxSound&) = delete;

    void WarningBeep() override;
    void Tone(int frequencyHz, int durationMs) override;

private:
    struct request {
        bool warning = false;
        int frequencyHz = 0;
        int durationMs = 0;
    };

    void Post(const request& r);
    void Run();
    void PlayWarning();
    void PlayTone(int frequencyHz, int durationMs);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<request> m_pending;
    std::atomic<bool> m_bStop{false};
    void* m_pCanberra = nullptr;  // ca_context*, created on the worker when first needed
    bool m_bCanberraFailed = false;
    std::thread m_worker;
};
