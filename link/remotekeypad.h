#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The remote keypad on the serial line. The controller sends a message per
// key event, framed by brackets: "(K" letter "0)" when a key goes down and
// "(K" letter "1)" when it comes up; the letters 'A' to 'M' are the buttons
// of the movement bar in their order.
//
// Framing, byte by byte:
//   '('    empties the buffer and starts collecting
//   ')'    stops collecting and hands over a copy of the buffer; the buffer
//          itself is emptied only by the next '(', so a second ')' hands the
//          same text over again and a ')' before any '(' hands over ""
//   other  appended while collecting, ignored otherwise
// The buffer outlives a closed port: a message cut off by closing is
// completed by the bytes that arrive after the port opens again.
//
// A controller that sends '(' and then never ')' must not grow the buffer
// without end: a message longer than kMaxMessage bytes is dropped whole and
// collecting stops until the next '('.
//
// No Qt, no GL. Threads: one instance belongs to one thread (the
// user-interface thread in the program).
class CRemoteKeypad {
public:
    static constexpr std::size_t kMaxMessage = 4096;

    enum class Kind { None, Press, Release };
    struct message {
        Kind kind = Kind::None;
        int nCommand = 0;  // the command to run for a press
    };

    // Called with every complete message, in arrival order.
    void SetHandler(std::function<void(const std::string& text)> handler);
    void Feed(const char* pBytes, std::size_t nCount);
    void Feed(const std::string& bytes) { Feed(bytes.data(), bytes.size()); }

    // What a message asks for:
    //  - Press: 3 characters, 'K', any character, '0'. The command number is
    //    the character taken as a signed 8-bit value plus 32713, so 'A' gives
    //    32778 and 'M' 32790. Other characters give numbers no command has;
    //    running them only clears the pressed movement button.
    //  - Release: 3 characters, 'K', 'A' to 'M', '1'.
    //  - None: everything else.
    static message Decode(const std::string& text);

    const std::string& Buffer() const { return m_strBuffer; }
    bool IsCollecting() const { return m_bCollecting; }

private:
    std::function<void(const std::string&)> m_handler;
    std::string m_strBuffer;
    bool m_bCollecting = false;
};
