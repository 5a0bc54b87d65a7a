#pragma once

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "config/messagebox.h"
#include "config/sound.h"

// What the end-to-end benchmarks share: a program that runs without boxes or
// sounds, and the figures they print.

// Answers every message without showing it (No to a question).
class CSilentBox : public IMessageBox {
public:
    MessageAnswer Show(const std::string&, MessageIcon, MessageButtons buttons) override
    {
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
};

class CSilence : public ISound {
public:
    void WarningBeep() override {}
    void Tone(int, int) override {}
};

// The value below which the fraction q of the values lie (0 for none).
inline double Percentile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

// The machine's load while a figure was taken, as /proc/loadavg gives it.
inline std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line;
}
