#pragma once

#include <string>
#include <vector>

// The "starttime=" values of a script file's sections, in file order.
std::vector<int> StartTimes(const std::string& script);
