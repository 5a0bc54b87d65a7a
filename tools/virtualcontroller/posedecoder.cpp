#include "tools/virtualcontroller/posedecoder.h"

#include <cstdio>

namespace {

// Stray runs are reported in pieces of this size, so line noise cannot grow
// memory without bound.
const std::size_t kMaxStrayRun = 64;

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

void CPoseDecoder::ServoCommand(std::uint64_t offset, std::uint64_t nEnd, int nServo, int nValue)
{
    m_current[nServo] = nValue;

    if (nServo == 0) {
        if (!m_bResync)
            EndBatch();
        m_bResync = false;
        m_nNext = 0;
        m_nBatchOffset = offset;
    }
    if (m_bResync)
        return;

    if (nServo != m_nNext && m_nNext == 0) {
        m_commands.push_back({offset, nServo, nValue});
        return;
    }
    if (nServo != m_nNext) {
        char text[64];
        std::snprintf(text, sizeof text, "servo %d where servo %d was expected", nServo, m_nNext);
        AddError(decodeError::Kind::OutOfOrder, offset, text);
        BreakPose();
        return;
    }

    m_pending[nServo] = nValue;
    if (++m_nNext == 6) {
        m_nNext = 0;
        servoBatch batch;
        batch.number = ++m_nBatches;
        batch.offset = m_nBatchOffset;
        batch.nBytes = nEnd - m_nBatchOffset;
        batch.values = m_pending;
        batch.nTimeMs = m_nPoseTime;
        m_batches.push_back(batch);
    }
}

void CPoseDecoder::PoseDecoded(std::uint64_t offset, std::uint64_t nEnd, const std::array<int, 6>& values)
{
    m_current = values;
    servoBatch batch;
    batch.number = ++m_nBatches;
    batch.offset = offset;
    batch.nBytes = nEnd - offset;
    batch.values = values;
    m_batches.push_back(batch);
}

void CPoseDecoder::BreakPose()
{
    m_nNext = 0;
    m_bResync = true;
}

void CPoseDecoder::CommandCutOff(std::uint64_t offset, const std::string& bytes)
{
    AddError(decodeError::Kind::IncompleteCommand, offset, "command cut off \"" + EscapeBytes(bytes) + "\"");
    BreakPose();
}

void CPoseDecoder::EndBatch()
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

void CPoseDecoder::EndPose()
{
    if (!m_bResync)
        EndBatch();
    m_nNext = 0;
    m_bResync = false;
}

void CPoseDecoder::LineQuiet()
{
    if (!m_bResync && m_nNext == 1)
        EndBatch();
}

std::vector<servoBatch> CPoseDecoder::TakeBatches()
{
    std::vector<servoBatch> out;
    out.swap(m_batches);
    return out;
}

std::vector<decodeError> CPoseDecoder::TakeErrors()
{
    std::vector<decodeError> out;
    out.swap(m_errors);
    return out;
}

std::vector<servoCommand> CPoseDecoder::TakeCommands()
{
    std::vector<servoCommand> out;
    out.swap(m_commands);
    return out;
}

void CPoseDecoder::AddError(decodeError::Kind kind, std::uint64_t offset, const std::string& text)
{
    decodeError error;
    error.kind = kind;
    error.offset = offset;
    error.text = text;
    m_errors.push_back(std::move(error));
}

void CPoseDecoder::AddStray(std::uint64_t offset, char c)
{
    if (m_strStray.empty())
        m_nStrayOffset = offset;
    m_strStray += c;
    if (m_strStray.size() >= kMaxStrayRun)
        FlushStray();
}

void CPoseDecoder::FlushStray()
{
    if (m_strStray.empty())
        return;
    AddError(decodeError::Kind::StrayBytes, m_nStrayOffset, "stray bytes \"" + EscapeBytes(m_strStray) + "\"");
    m_strStray.clear();
}
