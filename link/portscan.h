#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// Finds the serial ports that can be opened now without opening any device.
// Opening a serial device raises its modem lines, and many controller boards
// (microcontroller boards with a USB serial chip) reset when that happens;
// the connection dialog looks for ports twice a second, so looking must never
// touch a device.
//
// A device path is available when
//   - it exists and is a character device, and
//   - it is a terminal:
//       * a path from the fixed port table (link/portnames.h) must belong to
//         a real serial driver: /sys/class/tty/<name>/device/driver exists,
//         and a serial-core port whose sysfs "type" reads 0 (no UART found
//         at that address, as for the legacy ttyS ports of most PCs) does
//         not count;
//       * a path the user configured ("device<n>" in section "COM") only has
//         to be a terminal device: its device number belongs to a tty driver
//         of /proc/tty/drivers. So a pseudo-terminal (the virtual servo
//         controller) counts, while /dev/null or a plain file does not;
//   - and nobody holds it locked: no flock, POSIX or open-file-description
//     lock in the kernel's lock table (/proc/locks) on its inode, and no
//     classic lock file /var/lock/LCK..<name> whose process still runs.
//     The program locks the port it holds open with flock, so that port is
//     not available either (as before).
//
// Within a process's PID namespace the kernel lists only the locks of the
// processes it can see; a lock taken in another container goes unnoticed and
// the open itself then refuses the port.
//
// No Qt. Threads: one instance belongs to one thread; separate instances may
// be used at the same time.
// The process id written in a lock file: up to ten ASCII digits after
// blanks (the usual form) or a binary int of four bytes (old UUCP); 0 when
// neither.
long LockFilePid(const std::string& content);

// What a device path is, by its own name and the name it links to: a USB
// serial adapter or board (ttyUSB, ttyACM, a /dev/serial/by-id/usb-... link),
// a port built into the computer (ttyS, ttyAMA), or something else (a
// pseudo-terminal such as the virtual servo controller's).
enum class serialPortKind { Usb, BuiltIn, Other };
serialPortKind SerialPortKind(const std::string& path);

// The port to offer when port nRequested cannot be opened: the lowest of the
// available ones (bit i: port i + 1) that is likely to be a controller. A port
// built into the computer is offered only in place of another built-in one:
// the legacy ttyS ports of a PC are rarely wired to anything, and offering
// one for a busy USB adapter sends the machine's commands nowhere. 0 when
// there is none.
int ReplacementPort(int nRequested, std::uint32_t available);

class CPortScan {
public:
    // Where the system's state is read; tests point them elsewhere.
    struct systemPaths {
        std::string sysClassTty = "/sys/class/tty";
        std::string procLocks = "/proc/locks";
        std::string procTtyDrivers = "/proc/tty/drivers";
        std::string lockDir = "/var/lock";
    };

    CPortScan();
    explicit CPortScan(systemPaths paths);

    // Reads the lock table and the tty drivers once; the checks below use
    // this picture until the next call.
    void ReadSystemState();

    // The device at path, with the rule for a configured path or a table path.
    bool DeviceAvailable(const std::string& path, bool bConfigured) const;

    // Port n (1 to 32) by its device path (link/portnames.h), with the
    // system state read last.
    bool PortAvailableNow(int nPort) const;
    // The same after reading the system state.
    bool PortAvailable(int nPort);
    // Bit i set when port i + 1 is available; reads the system state once.
    std::uint32_t ScanPorts();

private:
    struct lockedInode {
        unsigned nDevMajor;
        unsigned nDevMinor;
        unsigned long long nInode;
    };
    struct ttyRange {
        unsigned nMajor;
        unsigned nMinorFirst;
        unsigned nMinorLast;
    };

    bool IsTerminalNumber(dev_t device) const;
    bool HasSerialDriver(const std::string& name) const;
    bool IsLocked(const std::string& path, dev_t fileSystem, ino_t inode) const;
    bool HasLiveLockFile(const std::string& path) const;

    systemPaths m_paths;
    std::vector<lockedInode> m_locked;
    std::vector<ttyRange> m_ttyRanges;
    bool m_bTtyDriversKnown = false;
};
