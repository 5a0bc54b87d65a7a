#pragma once

#include <string>

// What the network needs from the program around it.
//
// Threads: called on the network's thread; neither may wait for the
// user-interface thread.
class INetworkHost {
public:
    virtual ~INetworkHost() = default;

    // Has the window run recorder command 32940, 32941 or 32942; returns at
    // once.
    virtual void RecorderCommand(int nCommand) = 0;
    // The movers at work besides the network, comma-separated ("playback",
    // "recording", "joystick"); empty when none.
    virtual std::string ActiveMovers() const = 0;
};
