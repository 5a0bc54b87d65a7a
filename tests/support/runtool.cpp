#include "support/runtool.h"

#include <cstdlib>

bool RunTool(const std::string& command)
{
    return std::system(("timeout 10 " + command + " >/dev/null 2>&1").c_str()) == 0;
}
