#pragma once

#include <string>

// The program's message when an object's STL file in "Geometrie" cannot be
// found, for the file name given.
std::string MissingGeometryText(const std::string& file);

// The store's message when a file it should read is missing or broken
// ("CIniFile::ReadFile()"); call is ".GetStatus()" or ".open()".
std::string IniReadErrorText(const std::string& call, const std::string& path);
