#include "app/linuxsound.h"

#include <alsa/asoundlib.h>
#include <canberra.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// Requests beyond this wait for nothing: the next step of a held key brings
// the same sounds again.
constexpr std::size_t kMaxPending = 2;
// A tone holds the worker at most this long, whatever a caller asks for.
constexpr int kMaxToneMs = 1000;
constexpr unsigned kRate = 48000;

// ALSA reports a missing card on standard error at every open. The program
// has no log and an unreachable pose is only ever a sound, so stay quiet.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

CLinuxSound::CLinuxSound()
{
    snd_lib_error_set_handler(&SilentAlsaError);
    m_worker = std::thread(&CLinuxSound::Run, this);
}

CLinuxSound::~CLinuxSound()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    m_worker.join();
    if (m_pCanberra)
        ca_context_destroy(static_cast<ca_context*>(m_pCanberra));
}

void CLinuxSound::WarningBeep()
{
    Post({true, 0, 0});
}

void CLinuxSound::Tone(int frequencyHz, int durationMs)
{
    Post({false, frequencyHz, durationMs});
}

void CLinuxSound::Post(const request& r)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStop || m_pending.size() >= kMaxPending)
            return;
        m_pending.push_back(r);
    }
    m_wake.notify_one();
}

void CLinuxSound::Run()
{
    for (;;) {
        request r;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bStop || !m_pending.empty(); });
            if (m_bStop)
                return;
            r = m_pending.front();
            m_pending.pop_front();
        }
        if (r.warning)
            PlayWarning();
        else
            PlayTone(r.frequencyHz, r.durationMs);
    }
}

void CLinuxSound::PlayWarning()
{
    auto* context = static_cast<ca_context*>(m_pCanberra);
    if (!context) {
        if (ca_context_create(&context) != CA_SUCCESS)
            return;
        ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Kelmarind", nullptr);
        if (ca_context_open(context) != CA_SUCCESS) {
            // No sound system now; try again at the next warning, a device
            // may have come since.
            ca_context_destroy(context);
            return;
        }
        m_pCanberra = context;
    }
    ca_context_play(context, 0, CA_PROP_EVENT_ID, "dialog-warning", nullptr);
}

void CLinuxSound::PlayTone(int frequencyHz, int durationMs)
{
    if (frequencyHz <= 0 || durationMs <= 0)
        return;
    durationMs = std::min(durationMs, kMaxToneMs);

    snd_pcm_t* pcm = nullptr;
    // Non-blocking, so a busy or missing device fails at once instead of waiting.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                           100000) < 0) {
        snd_pcm_close(pcm);
        return;
    }

    const auto frames = static_cast<std::size_t>(kRate) * static_cast<std::size_t>(durationMs) / 1000;
    std::vector<std::int16_t> samples(frames);
    const double step = 2.0 * 3.14159265358979323846 * frequencyHz / kRate;
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(step * static_cast<double>(i)));

    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(durationMs + 200);

    std::size_t done = 0;
    while (done < frames && !m_bStop && clock::now() < deadline) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples.data() + done, frames - done);
        if (n == -EAGAIN) {
            snd_pcm_wait(pcm, 10);
            continue;
        }
        if (n < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0)
                break;
            continue;
        }
        done += static_cast<std::size_t>(n);
    }

    // A short tone does not fill the buffer, so the stream has not started by itself.
    if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED)
        snd_pcm_start(pcm);
    // Closing a non-blocking stream drops what is still queued: let it play out.
    while (!m_bStop && clock::now() < deadline) {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_state(pcm) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm, &delay) < 0 || delay <= 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    snd_pcm_close(pcm);
}
