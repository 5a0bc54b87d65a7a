#pragma once

#include <string>

#include "values/vector3.h"

// The platform's and the servos' keys, read from theIniFile; without a store
// every key has its default (0 or (0, 0, 0)). A position or a length beyond
// kDeskHexapodReach counts as missing and is reported, as a value that is
// not finite is.
Vector3 ReadPartVector(const std::string& section, const std::string& key);
Vector3 ReadPartPosition(const std::string& section, const std::string& key);
float ReadPartFloat(const std::string& section, const std::string& key);
float ReadPartLength(const std::string& section, const std::string& key);
int ReadPartInt(const std::string& section, const std::string& key);
