#pragma once

// Turns the bytes a terminal sends for typed keys into remote keypad keys,
// including the escape sequences of the cursor keys:
//   a..m, A..M       keypad keys A..M
//   Left, Right      A, B        Up, Down     C, D
//   Page Up, Down    E, F        Home         M
//   Space            release the held key
//   q, Q, Ctrl-D     quit
// Anything else is ignored.
class CKeyReader {
public:
    enum : int { kNone = 0, kRelease = -1, kQuit = -2 };

    // A keypad letter 'A' to 'M', or one of the values above.
    int Feed(char c);
    // Call after each read: an Escape with nothing behind it was the Escape
    // key itself, not the start of a sequence.
    void EndOfRead();

private:
    enum class State { Normal, Escape, Sequence };
    State m_state = State::Normal;
    int m_nParameter = 0;
};
