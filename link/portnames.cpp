#include "link/portnames.h"

#include "config/inifile.h"

std::string DefaultPortDevicePath(int n)
{
    if (n >= 1 && n <= 8)
        return "/dev/ttyUSB" + std::to_string(n - 1);
    if (n >= 9 && n <= 16)
        return "/dev/ttyACM" + std::to_string(n - 9);
    if (n >= 17 && n <= 32)
        return "/dev/ttyS" + std::to_string(n - 17);
    return {};
}

std::string PortDevicePath(int n)
{
    if (n < 1 || n > 32)
        return {};
    if (theIniFile) {
        std::string configured = theIniFile->GetString("COM", "device" + std::to_string(n));
        if (!configured.empty())
            return configured;
    }
    return DefaultPortDevicePath(n);
}
