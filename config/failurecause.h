#pragma once

#include <string>

// One German line that names why a file could not be opened or written and
// what the user can do about it, added under the program's own message.
// error is the errno of the failed call; path the file concerned. Empty when
// error is 0.
std::string FileFailureCause(int error, const std::string& path);

// The folder that holds path: "." for a bare file name, "/" at the root.
std::string FolderOf(const std::string& path);

// The same for a serial device: missing, not permitted (naming the group the
// device belongs to and the command that adds the user to it), held by
// another program, or not a serial device at all.
std::string DeviceFailureCause(int error, const std::string& path);
