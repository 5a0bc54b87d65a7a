#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One complete pose as the controller received it: the six command values of
// servos 0 to 5 (the wire numbers servos from 0).
struct servoBatch {
    unsigned long number = 0;          // 1 for the first complete batch
    std::uint64_t offset = 0;          // stream position of its first byte
    std::array<int, 6> values{};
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
        StrayBytes,         // bytes outside any "(m" command
        MalformedCommand,   // a command that breaks off or has a wrong byte
        ValueOutOfRange,    // a well-formed command whose value is not 010 to 200
        IncompleteBatch,    // a new batch began before servo 5 of the last one
        OutOfOrder,         // a command for a servo other than the next one
        IncompleteCommand,  // the stream ended inside a command
    };
    Kind kind = Kind::StrayBytes;
    std::uint64_t offset = 0;  // stream position of the first byte concerned
    std::string text;          // one line for people
};

// Decodes the byte stream that the program sends to the servo controller.
// The stream should be nothing but 7-byte commands "(m" servo value ")", with
// servo a digit 0 to 5 and value three digits 010 to 200, in batches of six
// commands for servos 0 to 5 in order. Bytes may come in pieces of any size;
// the decoder keeps its state between pieces.
//
// After an error it picks up again at the next "(" and the next servo 0, so
// one fault is reported once and not for every byte that follows.
//
// Threads: none of its own; one user at a time.
class CServoBatchDecoder {
public:
    void Feed(const char* pData, std::size_t nCount);
    // Reports what is still pending at the end of the stream: stray bytes,
    // a command cut off, a batch without its last servos.
    void Flush();
    // The line fell silent: a command for servo 0 still waiting for the rest
    // of its batch was a command on its own.
    void LineQuiet();

    // Decoded since the last Take: complete batches and errors, in order.
    std::vector<servoBatch> TakeBatches();
    std::vector<decodeError> TakeErrors();
    std::vector<servoCommand> TakeCommands();

    // Last value received per servo, whether or not its batch was complete;
    // -1 before the first.
    const std::array<int, 6>& CurrentValues() const { return m_current; }
    unsigned long BatchCount() const { return m_nBatches; }

private:
    void FeedByte(char c);
    void CommandComplete();
    // The batch begun so far ends here: one command was a command on its
    // own, more were a batch cut short.
    void EndBatch();
    void FlushStray();
    void AddError(decodeError::Kind kind, std::uint64_t offset, const std::string& text);

    std::uint64_t m_nOffset = 0;          // stream position of the next byte
    std::string m_strCommand;             // command collected so far, from "("
    std::uint64_t m_nCommandOffset = 0;
    std::string m_strStray;               // run of stray bytes not yet reported
    std::uint64_t m_nStrayOffset = 0;
    int m_nNext = 0;                      // servo expected next within a batch
    bool m_bResync = false;               // skipping commands until servo 0
    std::uint64_t m_nBatchOffset = 0;
    std::array<int, 6> m_pending{};
    std::array<int, 6> m_current{-1, -1, -1, -1, -1, -1};
    unsigned long m_nBatches = 0;
    std::vector<servoBatch> m_batches;
    std::vector<decodeError> m_errors;
    std::vector<servoCommand> m_commands;
};

// Printable form of raw line bytes: printable ASCII as is, everything else
// (and the backslash and the quote) as \xNN.
std::string EscapeBytes(const std::string& bytes);
