#pragma once

#include <string>

// One German line that names why a file could not be opened or written and
// what the user can do about it, added under the program's own message.
// error is the errno of the failed call; path the file concerned. Empty when
// error is 0.
std::string FileFailureCause(int error, const std::string& path);

// The folder that holds path: "." for a bare file name, "/" at the root.
std::string FolderOf(const std::string& path);

// The same for a serial device: missing, not permitted, held by another
// program, or not a serial device at all. Not permitted looks at the device's
// group and mode: when its group (not root) may read and write it, the line
// names the group and the command that adds the user to it; otherwise it says
// who alone may open it (owner, group, mode) and that the machine's
// administrator has to give it to a group.
std::string DeviceFailureCause(int error, const std::string& path);
