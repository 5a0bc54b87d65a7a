#pragma once

#include <string>

// Why port n (1 to 32) cannot be opened now, as one German line with the
// remedy (see DeviceFailureCause): its device is tried once more and the
// failure named. Empty when n names no port or the device opens after all.
// Used under the link's messages when opening fails; never changes the port.
std::string PortFailureCause(int nPort);

// The same with a line break in front, to go under a message; empty when
// there is nothing to add.
std::string PortFailureLine(int nPort);
