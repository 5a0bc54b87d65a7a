#include "link/remotekeypad.h"

#include <cstdint>

namespace {

constexpr int kCommandBase = 32713;  // + 'A' (65) = 32778, the first move command

}  // namespace

void CRemoteKeypad::SetHandler(std::function<void(const std::string& text)> handler)
{
    m_handler = std::move(handler);
}

void CRemoteKeypad::Feed(const char* pBytes, std::size_t nCount)
{
    for (std::size_t i = 0; i < nCount; ++i) {
        const char c = pBytes[i];
        if (c == '(') {
            m_strBuffer.clear();
            m_bCollecting = true;
        } else if (c == ')') {
            m_bCollecting = false;
            if (m_handler)
                m_handler(std::string(m_strBuffer));
        } else if (m_bCollecting) {
            if (m_strBuffer.size() < kMaxMessage) {
                m_strBuffer.push_back(c);
            } else {
                // No keypad message is this long: the line is garbage.
                m_strBuffer.clear();
                m_bCollecting = false;
            }
        }
    }
}

CRemoteKeypad::message CRemoteKeypad::Decode(const std::string& text)
{
    message result;
    if (text.size() != 3 || text[0] != 'K')
        return result;
    if (text[2] == '0') {
        result.kind = Kind::Press;
        result.nCommand = static_cast<std::int8_t>(text[1]) + kCommandBase;
    } else if (text[2] == '1' && text[1] >= 'A' && text[1] <= 'M') {
        result.kind = Kind::Release;
    }
    return result;
}
