#include "support/servobatch.h"

#include <cstdio>

std::string UniformBatch(int value)
{
    std::string out;
    for (int servo = 0; servo < 6; ++servo) {
        char command[16];
        std::snprintf(command, sizeof command, "(m%d%03d)", servo, value);
        out += command;
    }
    return out;
}
