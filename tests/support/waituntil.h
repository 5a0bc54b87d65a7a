#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>

// Waiting for an event in a test: the timeout only catches a hang, so it is
// generous; a test never waits for a fixed time to pass.
inline constexpr std::chrono::milliseconds kHangTimeout = std::chrono::seconds(20);

// Runs the Qt event loop (when there is one) until the condition holds or the
// time is up; false on timeout.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = kHangTimeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
