#include "tools/virtualcontroller/servobatchdecoder.h"

#include <cstdio>

namespace {

// Stray runs are reported in pieces of this size, so line noise cannot grow
// memory without bound.
const std::size_t kMaxStrayRun = 64;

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

std::string EscapeBytes(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '\\' && c != '"') {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out;
}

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
        if (m_strStray.empty())
            m_nStrayOffset = offset;
        m_strStray += c;
        if (m_strStray.size() >= kMaxStrayRun)
            FlushStray();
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

    // A broken command also breaks its batch: wait for the next servo 0.
    m_nNext = 0;
    m_bResync = true;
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
    m_current[servo] = value;

    if (value < 10 || value > 200) {
        char text[64];
        std::snprintf(text, sizeof text, "servo %d value %03d outside 010..200", servo, value);
        AddError(decodeError::Kind::ValueOutOfRange, m_nCommandOffset, text);
    }

    if (servo == 0) {
        if (!m_bResync)
            EndBatch();
        m_bResync = false;
        m_nNext = 0;
        m_nBatchOffset = m_nCommandOffset;
    }
    if (m_bResync)
        return;

    if (servo != m_nNext && m_nNext == 0) {
        m_commands.push_back({m_nCommandOffset, servo, value});
        return;
    }
    if (servo != m_nNext) {
        char text[64];
        std::snprintf(text, sizeof text, "servo %d where servo %d was expected", servo, m_nNext);
        AddError(decodeError::Kind::OutOfOrder, m_nCommandOffset, text);
        m_nNext = 0;
        m_bResync = true;
        return;
    }

    m_pending[servo] = value;
    if (++m_nNext == 6) {
        m_nNext = 0;
        servoBatch batch;
        batch.number = ++m_nBatches;
        batch.offset = m_nBatchOffset;
        batch.values = m_pending;
        m_batches.push_back(batch);
    }
}

void CServoBatchDecoder::EndBatch()
{
    if (m_nNext == 1) {
        m_commands.push_back({m_nBatchOffset, 0, m_pending[0]});
    } else if (m_nNext > 1) {
        char text[64];
        std::snprintf(text, sizeof text, "incomplete batch: servos 0..%d only", m_nNext - 1);
        AddError(decodeError::Kind::IncompleteBatch, m_nBatchOffset, text);
    }
    m_nNext = 0;
}

void CServoBatchDecoder::LineQuiet()
{
    if (!m_bResync && m_nNext == 1)
        EndBatch();
}

void CServoBatchDecoder::FlushStray()
{
    if (m_strStray.empty())
        return;
    AddError(decodeError::Kind::StrayBytes, m_nStrayOffset, "stray bytes \"" + EscapeBytes(m_strStray) + "\"");
    m_strStray.clear();
}

void CServoBatchDecoder::Flush()
{
    FlushStray();
    if (!m_strCommand.empty()) {
        AddError(decodeError::Kind::IncompleteCommand, m_nCommandOffset,
                 "command cut off \"" + EscapeBytes(m_strCommand) + "\"");
        m_strCommand.clear();
        m_bResync = true;
    }
    if (!m_bResync)
        EndBatch();
    // Whatever comes next starts afresh.
    m_nNext = 0;
    m_bResync = false;
}

std::vector<servoBatch> CServoBatchDecoder::TakeBatches()
{
    std::vector<servoBatch> out;
    out.swap(m_batches);
    return out;
}

std::vector<decodeError> CServoBatchDecoder::TakeErrors()
{
    std::vector<decodeError> out;
    out.swap(m_errors);
    return out;
}

std::vector<servoCommand> CServoBatchDecoder::TakeCommands()
{
    std::vector<servoCommand> out;
    out.swap(m_commands);
    return out;
}

void CServoBatchDecoder::AddError(decodeError::Kind kind, std::uint64_t offset, const std::string& text)
{
    decodeError error;
    error.kind = kind;
    error.offset = offset;
    error.text = text;
    m_errors.push_back(std::move(error));
}
