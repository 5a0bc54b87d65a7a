#include "tools/virtualcontroller/keyreader.h"

int CKeyReader::Feed(char c)
{
    switch (m_state) {
    case State::Normal:
        if (c == '\x1b') {
            m_state = State::Escape;
            return kNone;
        }
        if (c >= 'a' && c <= 'm')
            return c - 'a' + 'A';
        if (c >= 'A' && c <= 'M')
            return c;
        if (c == ' ')
            return kRelease;
        if (c == 'q' || c == 'Q' || c == '\x04')
            return kQuit;
        return kNone;
    case State::Escape:
        if (c == '[' || c == 'O') {
            m_state = State::Sequence;
            m_nParameter = 0;
            return kNone;
        }
        m_state = State::Normal;
        return Feed(c);
    case State::Sequence:
        if (c >= '0' && c <= '9') {
            if (m_nParameter < 1000)
                m_nParameter = m_nParameter * 10 + (c - '0');
            return kNone;
        }
        if (c == ';')
            return kNone;
        m_state = State::Normal;
        switch (c) {
        case 'D': return 'A';
        case 'C': return 'B';
        case 'A': return 'C';
        case 'B': return 'D';
        case 'H': return 'M';
        case '~':
            // Page Up, Page Down, and Home as some terminals send it.
            return m_nParameter == 5 ? 'E' : m_nParameter == 6 ? 'F' : m_nParameter == 1 ? 'M' : static_cast<int>(kNone);
        default: return kNone;
        }
    }
    return kNone;
}

void CKeyReader::EndOfRead()
{
    if (m_state == State::Escape)
        m_state = State::Normal;
}
