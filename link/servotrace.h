#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// One event of the servo trace: a pose whose six command values went to the
// line, a pose that was dropped, or the emergency stop set or released.
struct servoTraceEntry {
    enum class Kind : std::uint8_t {
        Sent,         // values holds the six command values handed to the line
        Unreachable,  // dropped: servo nServo cannot reach the pose
        OutOfBounds,  // dropped: the pose is outside the bounds of section "limits"
        Stop,         // the emergency stop was set
        Release,      // the emergency stop was released
    };
    std::chrono::steady_clock::time_point time;
    Kind kind = Kind::Sent;
    std::uint8_t nServo = 0;                // Unreachable: 1 to 6
    std::array<std::int16_t, 6> values{};   // Sent: servos 1 to 6
};

// The recent history of what the moves handed to the line, for whoever
// wants to watch it (the live plot). A ring of fixed size made at
// construction: the newest entry overwrites the oldest, so recording never
// allocates, never grows, and costs a move one short lock and a copy of a few
// bytes whether anybody reads or not.
//
// Every entry gets a serial number (1, 2, ...). A reader remembers the serial
// it got last and asks for what came after; entries overwritten before it
// asked are simply gone.
//
// Threads: Record and ReadSince may be called from any thread at the same
// time (the movers record under the motion core's lock; the window reads).
// The lock is a std::mutex held only for the copy, so a reader never holds
// up a move for longer than copying the new entries.
class CServoTrace {
public:
    // About two minutes of poses at the line's rate of 23 a second.
    static constexpr std::size_t kDefaultCapacity = 4096;

    explicit CServoTrace(std::size_t nCapacity = kDefaultCapacity);

    CServoTrace(const CServoTrace&) = delete;
    CServoTrace& operator=(const CServoTrace&) = delete;

    void Record(const servoTraceEntry& entry);

    // Appends to out, oldest first, the entries with a serial above nAfter
    // that the ring still holds. Returns the serial of the newest entry
    // recorded (nAfter's next call), 0 while nothing was.
    std::uint64_t ReadSince(std::uint64_t nAfter, std::vector<servoTraceEntry>& out) const;

    std::size_t Capacity() const { return m_entries.size(); }

private:
    mutable std::mutex m_mutex;  // guards everything below
    std::vector<servoTraceEntry> m_entries;
    std::uint64_t m_nRecorded = 0;  // serial of the newest entry
};
