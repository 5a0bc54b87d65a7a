#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

// Servo batches as the wire carries them, for tests that write or read the
// link's bytes themselves.

// One servo's command, servo 0 to 5: "(m1105)".
inline std::string ServoCommandText(int servo, int value)
{
    char command[16];
    std::snprintf(command, sizeof command, "(m%d%03d)", servo, value);
    return command;
}

// A pose batch with all six servos at one value: "(m0v)(m1v)...(m5v)".
inline std::string UniformBatch(int value)
{
    std::string out;
    for (int servo = 0; servo < 6; ++servo)
        out += ServoCommandText(servo, value);
    return out;
}

// The six command values of a well-formed 42-byte batch.
inline std::array<int, 6> BatchValues(const std::string& batch)
{
    std::array<int, 6> values{};
    for (std::size_t servo = 0; servo < 6 && batch.size() >= (servo + 1) * 7; ++servo)
        values[servo] = std::atoi(batch.substr(servo * 7 + 3, 3).c_str());
    return values;
}
