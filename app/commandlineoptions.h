#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/workingfolder.h"

// The program's arguments are read before the application object exists:
// that object needs a display, and --help, --version or a wrong argument must
// be answered without one (over ssh, in a script).

// The arguments without the toolkit's own options and their values
// ("-platform offscreen", "-style=Fusion", "--reverse"), which the
// application object takes from the command line afterwards.
std::vector<std::string> ArgumentsWithoutToolkitOptions(int argc, char** argv);

// Answers --help and --version on standard output and a wrong argument on
// standard error, and returns the exit status then (0, or 2 for a wrong
// argument). Otherwise returns nothing and choice says where to work.
std::optional<int> AnswerCommandLine(int argc, char** argv, workingFolderChoice& choice);
