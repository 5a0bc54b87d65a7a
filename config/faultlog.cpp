#include "config/faultlog.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

std::string LocalTimeText(std::time_t when)
{
    std::tm local{};
    if (!localtime_r(&when, &local))
        return "@" + std::to_string(when);  // seconds since 1970, as date +%s counts them
    const long offsetMinutes = std::labs(local.tm_gmtoff) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_gmtoff < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
    return text;
}

std::string OneLine(const std::string& text)
{
    std::string line;
    bool bBreak = false;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            bBreak = true;
            continue;
        }
        if (bBreak && !line.empty())
            line += " / ";
        bBreak = false;
        line += c;
    }
    return line;
}

}  // namespace

std::string FaultLine(const std::string& text, std::time_t when)
{
    return LocalTimeText(when) + " kelmarind: " + OneLine(text);
}

void LogFault(const std::string& text)
{
    const std::string line = FaultLine(text, std::time(nullptr)) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}
