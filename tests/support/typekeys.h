#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/runtool.h"
#include "support/waituntil.h"

// Types with xdotool ("key Left", "keydown Tab ...") while the Qt event loop
// runs, so the window under test receives the keys as the X server sends
// them; true when xdotool succeeded. The loop then runs a little longer to
// let the last events in, which serves checks that a key did NOT do
// something; check what a key does with WaitUntil.
inline bool Type(const std::string& arguments)
{
    bool bOk = false;
    std::atomic<bool> bDone{false};
    std::thread typist([&] {
        bOk = RunTool("xdotool " + arguments);
        bDone = true;
    });
    WaitUntil([&] { return bDone.load(); });
    typist.join();
    RunEventsFor(std::chrono::milliseconds(100));
    return bOk;
}
