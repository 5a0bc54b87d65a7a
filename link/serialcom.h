#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "link/linkwriter.h"

// The link to the hexapod's servo controller: one serial port COM1 to COM32
// (device files as in link/portnames.h), opened exclusively at 9600 baud,
// 8 data bits, no parity, 1 stop bit, raw. Closed at start; opened on request.
//
// Exclusive means: the device is locked with flock(LOCK_EX | LOCK_NB), which
// also refuses a second open by this very process (even as root), and marked
// with TIOCEXCL against other programs. A port this program holds open is
// therefore not available.
//
// Failures are shown through ShowMessage (config/messagebox.h) with the
// program's own texts; nothing is thrown.
//
// Threads:
//  - OpenPort, ClosePort, ReadByte, ReadAvailable, ScanPorts, PortAvailable,
//    ChoosePort, GetPortName and SetPollTimerHook belong to the user-interface
//    thread.
//  - Every byte goes out through the link's writer (link/linkwriter.h), one
//    queue written by one thread of its own, so a 42-byte servo batch is
//    never split or mixed with other bytes, and pose batches are paced to
//    what the line can carry, the newest pose replacing one that waits.
//  - QueueBatch, QueueBytes, QueueServoCommand, WriteBytes, WriteByte,
//    LineStats, IsOpen, HaltLine, ResumeLine, LineHalted, SetShaping,
//    SetLastSentValues, LastWrittenPose and ServoRamps may be called from any
//    thread at the same time (user interface, joystick, playback). QueueBatch,
//    QueueBytes, QueueServoCommand and HaltLine never wait for the line;
//    WriteBytes waits until its own bytes are written.
//  - The user-interface thread, which opened the link, never waits for the
//    line longer than CLinkWriter::kOwnerWait (a line that takes nothing
//    leaves its bytes queued or refuses them), and nothing it asks for the
//    link's state (GetPortName, IsOpen) waits for a write in progress.
//  - A halt outlives closing and opening the link: only ResumeLine lifts it.
//  - NativeHandle belongs to the user-interface thread: the main frame
//    watches the descriptor for arriving bytes. The descriptor is only
//    valid until the link closes; read through ReadAvailable, never directly.
//  - ClosePort first sends what is queued (the newest pose) for at most
//    kFinishTimeout, then lets a write in progress finish (for at most
//    kCompleteTimeout; only one stuck on the line is broken off) and never
//    closes the device under the writer.
//  - When a write finds the device gone (USB adapter pulled), the writer's
//    thread closes the link itself and shows the write error. The poll-timer
//    hook is then called from that thread; the program's hook must hand the
//    timer change over to the user-interface thread.
//  - No lock is held while a message is shown or the hook runs.
class CSerialCom {
public:
    CSerialCom();
    ~CSerialCom();

    CSerialCom(const CSerialCom&) = delete;
    CSerialCom& operator=(const CSerialCom&) = delete;

    // Opens the requested port, or the free port the user accepts instead.
    // An open link is closed first. False leaves the link closed. Reads
    // "COM" "coalesce" (1 when missing): 0 writes every pose batch in order,
    // as the link always did, instead of replacing one that waits.
    bool OpenPort(int nPort);
    // Sends the pending pose first (at most kFinishTimeout). Safe to call
    // when closed.
    void ClosePort();
    bool IsOpen() const;
    // "COM3" while open, "COM?" while closed.
    std::string GetPortName() const;

    // Bytes per second of the line: 9600 baud, 10 bits per byte (8N1).
    static constexpr unsigned kLineBytesPerSecond = 9600 / 10;
    // What ClosePort gives the queued bytes to get out.
    static constexpr std::chrono::milliseconds kFinishTimeout{300};
    // What a write already in progress then gets to finish: a whole batch
    // takes 44 ms of line time.
    static constexpr std::chrono::milliseconds kCompleteTimeout{250};

    // True when every byte was written, after everything handed over before
    // them. On a failed write the user sees
    // "CSerialCom::WriteByte()\n\nFehler beim Schreiben."; when the device is
    // gone the link is closed as well, so the message comes once and not at
    // every following move. Writing to a closed link returns false silently.
    bool WriteBytes(const char* pBytes, std::size_t nCount);
    bool WriteByte(char byte);
    // Hands bytes to the writer without waiting: false when the link is
    // closed or halted, or when the user-interface thread found no room. A
    // failed write is reported as above.
    bool QueueBytes(const char* pBytes, std::size_t nCount);
    // The same for one servo's command (the servo tester's), which the
    // limits of SetShaping ramp as they ramp a pose.
    bool QueueServoCommand(const std::string& command);
    // Hands a whole pose batch to the writer without waiting; with "COM"
    // "coalesce" not 0 (the default) a newer pose replaces it while it waits
    // for the line. The tag comes back with LastWrittenPose. False only when
    // the link is closed or halted.
    bool QueueBatch(const std::string& batch, std::uint64_t nTag = 0);
    // What the line is doing, for the status line.
    linkStats LineStats() const;

    // The emergency stop: drops everything not yet begun on the line and
    // refuses every write until ResumeLine. The command being written is
    // finished. Returns at once.
    void HaltLine();
    void ResumeLine();
    bool LineHalted() const;
    // Speed and acceleration limits of servos 1 to 6 for pose batches
    // (link/servoshaper.h); none (the default) sends every pose as it is.
    void SetShaping(const CServoShaper::Rates& rates);
    // Where the machine is (the model's servo values when the link opens),
    // for the first ramp before this program wrote anything.
    void SetLastSentValues(const std::array<int, 6>& values);
    // The pose the machine last received, single servos' commands included.
    writtenPose LastWrittenPose() const;
    // Where each servo stands while the limits ramp a single command for it:
    // the value it was last sent; -1 for every other servo.
    std::array<int, 6> ServoRamps() const;

    // Waits up to 100 ms for one byte; true only when one arrived.
    bool ReadByte(char& byte);
    // Copies what has already arrived, up to nMax bytes, and returns its
    // count (0 when nothing is there or the link is closed). Never waits:
    // the main frame drains the remote keypad with it on every timer tick.
    std::size_t ReadAvailable(char* pBuffer, std::size_t nMax);
    // The open device's file descriptor, -1 while closed.
    int NativeHandle() const { return m_hPort.load(); }

    // Bit i set when port i + 1 can be opened now.
    std::uint32_t ScanPorts() const;
    // Port n can be opened now. Neither opens a device (link/portscan.h).
    bool PortAvailable(int nPort) const;
    // The port to open for a request, asking the user for a replacement when
    // the requested one is not available (only one likely to be a controller,
    // see ReplacementPort); without one, the message names the cause. 0 for
    // none.
    int ChoosePort(int nPort) const;

    // The main frame's poll timer: called with true at the end of a
    // successful OpenPort and with false when a link that was fully open
    // closes (ClosePort, the destructor, or a writer that found the device
    // gone). A ClosePort on a closed link or a failed OpenPort does not call
    // it. The owner clears the hook (empty function) before it goes away.
    void SetPollTimerHook(std::function<void(bool bRunning)> hook);

private:
    // Closes the device; the caller holds m_mutex. Returns whether a fully
    // opened link was closed, i.e. whether the poll timer must stop.
    bool CloseLocked();
    void CallPollTimerHook(bool bRunning);
    // The writer's way to the device, on the writer's thread.
    CLinkWriter::WriteResult WriteNow(const char* pBytes, std::size_t nCount);
    int DriverQueuedBytes() const;

    std::atomic<int> m_hPort;   // file descriptor; -1 while closed
    int m_nPort;                // 1 to 32 while open; 0 while closed
    std::string m_szName;       // "COM?" while closed

    // Serialises writes and closing the device; held for a whole write.
    mutable std::mutex m_mutex;
    // Held by a reader while it waits on the descriptor, so a writer that
    // closes the link never closes it under the reader. Order: m_mutex first.
    std::mutex m_readMutex;
    // Guards m_nPort, m_szName and the hook; never held across a write, so
    // asking for the port's name never waits for the line. Order: last.
    mutable std::mutex m_stateMutex;
    std::function<void(bool)> m_pollTimerHook;
    // Set while ClosePort breaks off a write the line does not take.
    std::atomic<bool> m_bAbortWrite{false};
    // Last: its thread uses the members above until it is gone.
    CLinkWriter m_writer;
};
