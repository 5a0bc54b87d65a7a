#pragma once

#include <utility>
#include <vector>

#include "config/sound.h"

// Counts the sounds instead of playing them.
class CFakeSound : public ISound {
public:
    void WarningBeep() override { ++warnings; }
    void Tone(int frequencyHz, int durationMs) override { tones.emplace_back(frequencyHz, durationMs); }

    int warnings = 0;
    std::vector<std::pair<int, int>> tones;
};
