#pragma once

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QEventLoop>

#include "support/polluntil.h"

// Runs the Qt event loop (when there is one) until the condition holds or the
// time is up; false on timeout. The timeout only catches a hang.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = kHangTimeout)
{
    return PollUntil(condition, timeout, [] {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    });
}

// Lets the event loop run for a while, only for checks that something does
// NOT happen (there is no event to wait for then).
inline void RunEventsFor(std::chrono::milliseconds duration)
{
    WaitUntil([] { return false; }, duration);
}
