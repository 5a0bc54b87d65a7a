#pragma once

#include <chrono>
#include <functional>

// Waiting for an event in a test: the timeout only catches a hang, so it is
// generous; a test never waits for a fixed time to pass.
inline constexpr std::chrono::milliseconds kHangTimeout = std::chrono::seconds(20);

// Checks the condition every millisecond, calling betweenChecks (when given)
// before each sleep, until it holds or the time is up; false on timeout.
// Qt-free, for the tests of the libraries without an event loop; tests with
// one use WaitUntil (waituntil.h), which runs the loop between checks.
bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kHangTimeout,
               const std::function<void()>& betweenChecks = {});
