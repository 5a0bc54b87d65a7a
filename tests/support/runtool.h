#pragma once

#include <string>

// Runs a command-line tool (xdotool, setxkbmap) with its output discarded;
// true when it ran and ended with status 0. Bounded to ten seconds, so a
// stuck tool cannot hang the tests.
bool RunTool(const std::string& command);

// The tool's standard output; empty when it did not run or failed. Bounded
// like RunTool.
std::string ToolOutput(const std::string& command);
