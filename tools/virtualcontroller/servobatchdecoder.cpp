#include "tools/virtualcontroller/servobatchdecoder.h"

#include <cstdio>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether c may follow the nLength bytes of a command collected so far.
bool FitsCommand(std::size_t nLength, char c)
{
    switch (nLength) {
    case 1: return c == 'm';
    case 2: return c >= '0' && c <= '5';
    case 3:
    case 4:
    case 5: return IsDigit(c);
    default: return c == ')';
    }
}

}  // namespace

void CServoBatchDecoder::Feed(const char* pData, std::size_t nCount)
{
    for (std::size_t i = 0; i < nCount; ++i)
        FeedByte(pData[i]);
}

void CServoBatchDecoder::FeedByte(char c)
{
    const std::uint64_t offset = m_nOffset++;

    if (m_strCommand.empty()) {
        if (c == '(') {
            FlushStray();
            m_strCommand = c;
            m_nCommandOffset = offset;
            return;
        }
        AddStray(offset, c);
        return;
    }

    if (FitsCommand(m_strCommand.size(), c)) {
        m_strCommand += c;
        if (m_strCommand.size() == 7) {
            CommandComplete();
            m_strCommand.clear();
        }
        return;
    }

    BreakPose();
    if (c == '(') {
        // Another command began inside this one: two writers interleaved,
        // or bytes were lost.
        AddError(decodeError::Kind::MalformedCommand, m_nCommandOffset,
                 "malformed command \"" + EscapeBytes(m_strCommand) + "\"");
        m_strCommand = c;
        m_nCommandOffset = offset;
    } else {
        AddError(decodeError::Kind::MalformedCommand, m_nCommandOffset,
                 "malformed command \"" + EscapeBytes(m_strCommand + c) + "\"");
        m_strCommand.clear();
    }
}

void CServoBatchDecoder::CommandComplete()
{
    const int servo = m_strCommand[2] - '0';
    const int value = (m_strCommand[3] - '0') * 100 + (m_strCommand[4] - '0') * 10 + (m_strCommand[5] - '0');

    if (value < 10 || value > 200) {
        char text[64];
        std::snprintf(text, sizeof text, "servo %d value %03d outside 010..200", servo, value);
        AddError(decodeError::Kind::ValueOutOfRange, m_nCommandOffset, text);
    }
    ServoCommand(m_nCommandOffset, m_nCommandOffset + 7, servo, value);
}

void CServoBatchDecoder::Flush()
{
    FlushStray();
    if (!m_strCommand.empty()) {
        CommandCutOff(m_nCommandOffset, m_strCommand);
        m_strCommand.clear();
    }
    EndPose();
}

std::string CServoBatchDecoder::FormatValue(int nValue) const
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d", nValue);
    return text;
}
