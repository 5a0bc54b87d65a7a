#pragma once

#include <string>

// Serial ports are numbered COM1 to COM32 throughout the program. On Linux
// each number stands for a device file:
//
//   1. The entry "device<n>" of section "COM" when it is present and not
//      empty, for example  device3=/dev/serial/by-id/usb-FTDI_FT232R-if00-port0
//      (stable names under /dev/serial/by-id survive re-plugging; a virtual
//      servo controller's pseudo-terminal goes here too).
//   2. Otherwise a fixed table:
//        COM1  .. COM8   ->  /dev/ttyUSB0 .. /dev/ttyUSB7   (USB serial adapters)
//        COM9  .. COM16  ->  /dev/ttyACM0 .. /dev/ttyACM7   (USB CDC devices, e.g. Arduino)
//        COM17 .. COM32  ->  /dev/ttyS0   .. /dev/ttyS15    (on-board UARTs)
//
// The table is documented for users in docs/serial-ports.md.

// Device file of port n from the table alone; empty when n is not 1 to 32.
std::string DefaultPortDevicePath(int n);

// Device file of port n: the configured "device<n>" of section "COM" (read
// from theIniFile when one exists), else the table; empty when n is not 1 to 32.
std::string PortDevicePath(int n);
