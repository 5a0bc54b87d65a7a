#pragma once

#include <array>

#include "link/servoencoder.h"

// Six servos with the default pulse settings on the given controller
// channels, servo 1 first, for tests of the pulse-width controllers.
inline std::array<servoPulseSettings, 6> ServosOnChannels(std::array<int, 6> channels)
{
    std::array<servoPulseSettings, 6> servos;
    for (std::size_t i = 0; i < servos.size(); ++i)
        servos[i].nChannel = channels[i];
    return servos;
}
