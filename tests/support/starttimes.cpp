#include "support/starttimes.h"

#include <charconv>
#include <regex>

std::vector<int> StartTimes(const std::string& script)
{
    static const std::regex line("starttime=(-?[0-9]+)\r\n");
    std::vector<int> times;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), line); it != std::sregex_iterator(); ++it) {
        const std::string digits = (*it)[1].str();
        int value = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        times.push_back(value);
    }
    return times;
}
