#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One complete pose as the controller received it: the six servos' values in
// servo order (the wire numbers servos from 0), in the protocol's own unit.
struct servoBatch {
    unsigned long number = 0;          // 1 for the first complete batch
    std::uint64_t offset = 0;          // stream position of its first byte
    std::uint64_t nBytes = 0;          // its length on the line
    std::array<int, 6> values{};
    int nTimeMs = -1;                  // an SSC-32 group move's T; -1 without
    // When its last byte came off the line (set by the virtual controller;
    // at line speed the line's own clock, not the reader's wake-up).
    std::chrono::steady_clock::time_point arrived{};
};

// A command on its own, outside any batch, as the servo tester sends one: a
// command for servos 1 to 5 where a batch would begin, or one for servo 0
// that the next command does not continue (or the line falls silent after).
struct servoCommand {
    std::uint64_t offset = 0;  // stream position of its first byte
    int nServo = 0;            // 0 to 5, as on the wire
    int nValue = 0;
};

// Something on the line that is not a clean stream of batches.
struct decodeError {
    enum class Kind {
        StrayBytes,         // bytes outside any command
        MalformedCommand,   // a command that breaks off or has a wrong byte
        ValueOutOfRange,    // a well-formed command whose value the servos cannot take
        IncompleteBatch,    // a new batch began before servo 5 of the last one
        OutOfOrder,         // a command for a servo other than the next one
        IncompleteCommand,  // the stream ended inside a command
        UnknownChannel,     // a channel that drives none of the six servos
        OtherDevice,        // a command addressed to another controller on the line
    };
    Kind kind = Kind::StrayBytes;
    std::uint64_t offset = 0;  // stream position of the first byte concerned
    std::string text;          // one line for people
};

// Decodes the byte stream of one servo protocol into batches, commands on
// their own and faults. Each protocol's decoder parses its commands and hands
// every well-formed servo command to ServoCommand(); putting those together
// into batches of servos 0 to 5 in order is the same for every protocol.
// Bytes may come in pieces of any size; a decoder keeps its state between
// pieces.
//
// After an error a decoder picks up again at the next servo 0, so one fault
// is reported once and not for every command that follows.
//
// Threads: none of its own; one user at a time.
class CPoseDecoder {
public:
    virtual ~CPoseDecoder() = default;

    virtual void Feed(const char* pData, std::size_t nCount) = 0;
    // Reports what is still pending at the end of the stream: stray bytes,
    // a command cut off, a batch without its last servos.
    virtual void Flush() = 0;
    // The line fell silent: a command for servo 0 still waiting for the rest
    // of its batch was a command on its own.
    void LineQuiet();
    // One value as people read it, in the protocol's unit.
    virtual std::string FormatValue(int nValue) const = 0;

    // Decoded since the last Take: complete batches and errors, in order.
    std::vector<servoBatch> TakeBatches();
    std::vector<decodeError> TakeErrors();
    std::vector<servoCommand> TakeCommands();

    // Last value received per servo, whether or not its batch was complete;
    // -1 before the first.
    const std::array<int, 6>& CurrentValues() const { return m_current; }
    unsigned long BatchCount() const { return m_nBatches; }

protected:
    // A well-formed command for servo nServo (0 to 5) from offset up to
    // (not including) nEnd.
    void ServoCommand(std::uint64_t offset, std::uint64_t nEnd, int nServo, int nValue);
    // A whole pose at once, from offset up to (not including) nEnd, for a
    // protocol whose pose is one frame with no commands of its own.
    void PoseDecoded(std::uint64_t offset, std::uint64_t nEnd, const std::array<int, 6>& values);
    // The T of the group move whose commands come next.
    void SetPoseTime(int nTimeMs) { m_nPoseTime = nTimeMs; }
    // A broken command also breaks its batch: wait for the next servo 0.
    void BreakPose();
    // The stream ended inside the command begun at offset with bytes.
    void CommandCutOff(std::uint64_t offset, const std::string& bytes);
    // The commands so far end a pose here (an SSC-32 line's carriage return):
    // one command was a command on its own, more were a batch cut short.
    // Also the end of the stream: whatever comes next starts afresh.
    void EndPose();
    void AddError(decodeError::Kind kind, std::uint64_t offset, const std::string& text);
    // A byte outside any command; a run of them is one fault, reported when
    // the next command begins or the stream ends.
    void AddStray(std::uint64_t offset, char c);
    void FlushStray();

private:
    void EndBatch();

    int m_nNext = 0;                      // servo expected next within a batch
    bool m_bResync = false;               // skipping commands until servo 0
    std::uint64_t m_nBatchOffset = 0;
    int m_nPoseTime = -1;
    std::array<int, 6> m_pending{};
    std::array<int, 6> m_current{-1, -1, -1, -1, -1, -1};
    unsigned long m_nBatches = 0;
    std::vector<servoBatch> m_batches;
    std::vector<decodeError> m_errors;
    std::vector<servoCommand> m_commands;
    std::string m_strStray;               // run of stray bytes not yet reported
    std::uint64_t m_nStrayOffset = 0;
};

// Printable form of raw line bytes: printable ASCII as is, everything else
// (and the backslash and the quote) as \xNN.
std::string EscapeBytes(const std::string& bytes);
