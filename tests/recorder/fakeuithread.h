#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "recorder/playbackhost.h"
#include "recorder/recorder.h"

// The user-interface thread of the tests: the test thread itself, which works
// off a queue of calls in RunUntil. The playback thread's blocking hand-offs
// go into that queue and wait until they were handled, as queued calls into
// the main window do in the program. Every wait is bounded: a hand-off that
// nobody handles within 10 s gives up and is counted, and a stop that does
// not end within 10 s aborts the test program instead of hanging.
class CFakeUiThread : public IPlaybackHost {
public:
    using Clock = std::chrono::steady_clock;

    // The recorder whose OnPlaybackEnded the queued end calls.
    void SetRecorder(CRecorder* pRecorder) { m_pRecorder = pRecorder; }
    // Runs on the "user-interface thread" at every key release.
    void OnKeyRelease(std::function<void()> handler) { m_keyReleaseHandler = std::move(handler); }

    void AfterStep() override
    {
        ++m_nAfterSteps;
        Call([this] {
            ++m_nKeyReleases;
            if (m_keyReleaseHandler)
                m_keyReleaseHandler();
        });
    }

    void ShowStatus(const std::string& text) override
    {
        Call([this, text] {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_status.push_back(text);
        });
    }

    void PlaybackEnded() override
    {
        ++m_nPlaybackEnded;
        Post([this] {
            if (m_pRecorder)
                m_pRecorder->OnPlaybackEnded();
        });
    }

    // Handles what is queued already, as an event loop would, then goes on
    // until the thread has ended.
    void WaitForWorker(const std::function<bool()>& finished) override
    {
        ++m_nWaits;
        const std::size_t queued = PendingCalls();
        std::size_t handled = 0;
        RunUntil([&] { return handled++ == queued; }, std::chrono::seconds(10));
        if (!RunUntil(finished, std::chrono::seconds(10))) {
            std::fprintf(stderr, "CFakeUiThread: the playback thread did not end within 10 s\n");
            std::abort();
        }
    }

    // Handles queued calls until done() holds (checked before each call) or
    // the time is up; false on timeout.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            if (done())
                return true;
            std::function<void()> call;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (m_queue.empty()) {
                    if (Clock::now() >= deadline)
                        return false;
                    // done() may turn true without a call: look again soon.
                    m_queued.wait_for(lock, std::chrono::milliseconds(1));
                    continue;
                }
                call = std::move(m_queue.front());
                m_queue.pop_front();
            }
            call();
        }
    }

    // Handles what is queued now and whatever follows for the given time.
    void RunFor(std::chrono::milliseconds time)
    {
        RunUntil([] { return false; }, time);
    }

    std::size_t PendingCalls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queue.size();
    }

    std::vector<std::string> Status() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_status;
    }

    std::atomic<int> m_nAfterSteps{0};
    std::atomic<int> m_nKeyReleases{0};
    std::atomic<int> m_nPlaybackEnded{0};
    std::atomic<int> m_nWaits{0};
    std::atomic<int> m_nCallTimeouts{0};

private:
    void Post(std::function<void()> call)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(std::move(call));
        }
        m_queued.notify_all();
    }

    // A blocking queued call. The state is shared, so a call handled after
    // its caller gave up touches nothing that is gone.
    void Call(std::function<void()> call)
    {
        auto done = std::make_shared<bool>(false);
        Post([this, call = std::move(call), done] {
            call();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                *done = true;
            }
            m_handled.notify_all();
        });
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_handled.wait_for(lock, std::chrono::seconds(10), [&] { return *done; }))
            ++m_nCallTimeouts;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_handled;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::string> m_status;
    CRecorder* m_pRecorder = nullptr;
    std::function<void()> m_keyReleaseHandler;
};
