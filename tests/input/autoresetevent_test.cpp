#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "input/autoresetevent.h"
#include "support/polluntil.h"

using namespace std::chrono_literals;

TEST(AutoResetEvent, ASignalLetsOneWaitThroughAndCloses)
{
    CAutoResetEvent event;
    EXPECT_FALSE(event.WaitFor(0ms));
    event.SetEvent();
    event.SetEvent();  // signals do not add up
    EXPECT_TRUE(event.WaitFor(0ms));
    EXPECT_FALSE(event.WaitFor(0ms));

    event.SetEvent();
    event.ResetEvent();
    EXPECT_FALSE(event.WaitFor(0ms));
}

TEST(AutoResetEvent, WakesAWaitingThreadOncePerSignal)
{
    CAutoResetEvent event;
    std::atomic<int> passed{0};
    std::thread waiter([&] {
        for (int i = 0; i < 3; ++i) {
            if (!event.WaitFor(kHangTimeout))
                return;
            ++passed;
        }
    });
    for (int i = 0; i < 3; ++i) {
        event.SetEvent();
        EXPECT_TRUE(PollUntil([&] { return passed >= i + 1; }));
        EXPECT_EQ(passed, i + 1);
    }
    waiter.join();
    EXPECT_EQ(passed, 3);
}
