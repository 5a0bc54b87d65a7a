#include "support/polluntil.h"

#include <thread>

bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               const std::function<void()>& betweenChecks)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (betweenChecks)
            betweenChecks();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
