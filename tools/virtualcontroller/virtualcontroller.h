#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/virtualcontroller/servobatchdecoder.h"

// A stand-in for the hexapod's servo controller on a pseudo-terminal, so the
// program runs without hardware and tests have a real peer on a real tty.
//
// Start() creates the pseudo-terminal; the program opens SlavePath() as its
// serial port (section "COM", key "device<n>"). The controller decodes every
// byte the program writes (in the standard protocol unless SetDecoder chose
// another) and can send bytes back, such
// as the remote keypad's messages "(K" letter "0)" (pressed) and
// "(K" letter "1)" (released).
//
// The controller keeps a descriptor of the slave side open itself, so the
// program may close and reopen its port as often as it likes. It sets neither
// TIOCEXCL nor a lock on the slave: the program's own exclusive open must work.
//
// At line speed the controller takes bytes exactly as a line at that rate
// delivers them (9600 baud: a byte every 1/960 s) while the program has bytes waiting,
// however late the reader thread wakes up; bytes that wait in the
// pseudo-terminal are the line's backlog.
//
// Threads: one reader thread of its own. Every public operation may be called
// from any thread, except that Stop() must not be called from a handler.
// Handlers run on the reader thread, without any lock held.
// What the line carried since the last report.
struct lineReport {
    std::size_t nBatches = 0;
    std::size_t nBytes = 0;
    // At line speed: the longest time a byte had to wait in the line's
    // backlog, i.e. how far the machine was behind the newest pose written.
    unsigned nMaxLagMs = 0;
};

class CVirtualController {
public:
    using Clock = std::chrono::steady_clock;

    // Bytes per second of a real 9600-baud line (10 bits per byte).
    static constexpr unsigned kLineSpeed = 960;
    // Bytes per second of a line at nBaud (a start and a stop bit per byte).
    static constexpr unsigned LineSpeed(unsigned nBaud) { return nBaud / 10; }

    CVirtualController();
    ~CVirtualController();

    CVirtualController(const CVirtualController&) = delete;
    CVirtualController& operator=(const CVirtualController&) = delete;

    // Opens the pseudo-terminal and starts reading. nBytesPerSecond 0 takes
    // bytes as fast as they come; kLineSpeed takes them as a real line
    // delivers them, so the writer waits as on real hardware once the
    // pseudo-terminal's buffer is full. False (with errno set) on failure.
    bool Start(unsigned nBytesPerSecond = 0);
    // Stops reading and closes the pseudo-terminal; the program's writes then
    // fail as on a pulled USB adapter. Safe to call more than once.
    void Stop();
    bool IsRunning() const;
    std::string SlavePath() const;

    // A controller that stops reading (busy or hung, the line stays
    // connected): the program's bytes pile up in the pseudo-terminal until
    // its buffer is full and the program's writes wait.
    void PauseReading(bool bPaused);

    // Sends bytes to the program; false when stopped or when the program has
    // not taken them within a second.
    bool SendBytes(const char* pBytes, std::size_t nCount);
    bool SendBytes(const std::string& bytes);
    // Sends the keypad message of key letter 'A' to 'M'.
    bool SendKey(char letter, bool bPressed);
    static std::string KeypadMessage(char letter, bool bPressed);

    // What arrived so far. Without history (SetKeepHistory(false)) only the
    // counts and the current values are kept.
    std::vector<servoBatch> Batches() const;
    std::vector<decodeError> Errors() const;
    // Commands on their own (the servo tester's), with the value each carried.
    std::vector<servoCommand> Commands() const;
    std::string Received() const;
    std::size_t ReceivedCount() const;
    std::size_t BatchCount() const;
    std::array<int, 6> CurrentValues() const;

    // What arrived since the last call (the per-second report).
    lineReport TakeLineReport();

    // Wait until at least n batches (or bytes) have arrived, a batch's
    // handler included; false on timeout.
    bool WaitForBatches(std::size_t n, std::chrono::milliseconds timeout) const;
    bool WaitForReceived(std::size_t n, std::chrono::milliseconds timeout) const;

    // Call before Start(). A long-running controller turns the history off.
    void SetKeepHistory(bool bKeep);
    // The protocol the program speaks; the standard protocol's decoder
    // unless set. Call before Start().
    void SetDecoder(std::unique_ptr<CPoseDecoder> pDecoder);
    // One value as the protocol's decoder shows it.
    std::string FormatValue(int nValue) const;
    void SetBatchHandler(std::function<void(const servoBatch&)> handler);
    void SetErrorHandler(std::function<void(const decodeError&)> handler);
    void SetCommandHandler(std::function<void(const servoCommand&)> handler);

private:
    void Run();
    void RunAtLineSpeed();
    // True while reading is paused (after a short wait).
    bool WaitWhilePaused();
    // lineStart: when the first of these bytes came off the line.
    void Process(const char* pData, std::size_t nCount, Clock::time_point lineStart);
    // Nothing came for a while: a lone command is told now.
    void LineQuiet();
    // Errors and single commands the decoder has, kept and handed to their
    // handlers in stream order; for the end of the line and its silences.
    void DeliverPending();
    void CloseAll();

    int m_hMaster = -1;
    int m_hSlave = -1;              // held open so the program may reopen its port
    int m_hWake[2] = {-1, -1};      // wakes the reader for Stop()
    std::string m_strSlavePath;
    unsigned m_nBytesPerSecond = 0;
    std::thread m_thread;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bPaused{false};

    mutable std::mutex m_mutex;     // guards everything below
    mutable std::condition_variable m_changed;
    std::unique_ptr<CPoseDecoder> m_pDecoder;
    bool m_bKeepHistory = true;
    std::vector<servoBatch> m_batches;
    std::vector<decodeError> m_errors;
    std::vector<servoCommand> m_commands;
    std::string m_strReceived;
    std::size_t m_nReceived = 0;
    std::size_t m_nBatches = 0;
    std::size_t m_nHandled = 0;     // batches whose handler has run
    lineReport m_report;
    std::function<void(const servoBatch&)> m_batchHandler;
    std::function<void(const decodeError&)> m_errorHandler;
    std::function<void(const servoCommand&)> m_commandHandler;

    std::mutex m_sendMutex;         // one sender at a time; Stop() waits for it
};
