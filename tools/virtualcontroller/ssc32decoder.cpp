#include "tools/virtualcontroller/ssc32decoder.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace {

// Six servos with speeds and a time fit in well under this.
const std::size_t kMaxLine = 256;

struct servoMove {
    std::size_t at = 0;  // position of its "#" in the line
    int nChannel = 0;
    int nPulse = 0;
};

struct groupMove {
    std::vector<servoMove> moves;
    int nTimeMs = -1;
};

// Reads a group move; on a fault, where in the line it lies.
class CLineParser {
public:
    explicit CLineParser(const std::string& line) : m_line(line) {}

    bool Parse(groupMove& move)
    {
        while (SkipBlanks()) {
            const std::size_t at = m_nAt;
            const char c = Upper();
            if (c == '#') {
                ++m_nAt;
                servoMove servo;
                servo.at = at;
                if (!Number(servo.nChannel) || !Letter('P') || !Number(servo.nPulse))
                    return false;
                int nSpeed = 0;
                if (Peek('S') && (!Letter('S') || !Number(nSpeed)))
                    return false;
                move.moves.push_back(servo);
            } else if (c == 'T' && !move.moves.empty()) {
                ++m_nAt;
                if (!Number(move.nTimeMs) || move.nTimeMs > 65535)
                    return false;
                // The time belongs to the whole move and ends it.
                return !SkipBlanks();
            } else {
                return false;
            }
        }
        return !move.moves.empty();
    }

    // Where the fault lies (the end of the line when it breaks off).
    std::size_t FaultAt() const { return std::min(m_nAt, m_line.size()); }

private:
    // False at the end of the line.
    bool SkipBlanks()
    {
        while (m_nAt < m_line.size() && (m_line[m_nAt] == ' ' || m_line[m_nAt] == '\t' || m_line[m_nAt] == '\n'))
            ++m_nAt;
        return m_nAt < m_line.size();
    }

    char Upper() const { return static_cast<char>(std::toupper(static_cast<unsigned char>(m_line[m_nAt]))); }

    bool Peek(char letter)
    {
        return SkipBlanks() && Upper() == letter;
    }

    bool Letter(char letter)
    {
        if (!Peek(letter))
            return false;
        ++m_nAt;
        return true;
    }

    bool Number(int& n)
    {
        if (!SkipBlanks() || !std::isdigit(static_cast<unsigned char>(m_line[m_nAt])))
            return false;
        n = 0;
        for (int digits = 0; m_nAt < m_line.size() && std::isdigit(static_cast<unsigned char>(m_line[m_nAt])); ++digits) {
            if (digits == 6)
                return false;
            n = n * 10 + (m_line[m_nAt++] - '0');
        }
        return true;
    }

    const std::string& m_line;
    std::size_t m_nAt = 0;
};

bool IsBlank(const std::string& line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
}

}  // namespace

CSsc32Decoder::CSsc32Decoder(const std::array<int, 6>& channels)
    : m_channels(channels)
{
}

void CSsc32Decoder::Feed(const char* pData, std::size_t nCount)
{
    for (std::size_t i = 0; i < nCount; ++i) {
        const std::uint64_t offset = m_nOffset++;
        const char c = pData[i];
        if (c == '\r') {
            if (!m_bOverlong)
                LineComplete(offset + 1);
            m_bOverlong = false;
            m_strLine.clear();
            continue;
        }
        if (m_bOverlong)
            continue;
        if (m_strLine.empty())
            m_nLineOffset = offset;
        m_strLine += c;
        if (m_strLine.size() > kMaxLine) {
            AddError(decodeError::Kind::MalformedCommand, m_nLineOffset,
                     "no carriage return within " + std::to_string(kMaxLine) + " bytes");
            BreakPose();
            EndPose();
            m_bOverlong = true;
        }
    }
}

void CSsc32Decoder::LineComplete(std::uint64_t nEnd)
{
    if (IsBlank(m_strLine)) {
        // A carriage return with no move before it.
        AddStray(nEnd - 1, '\r');
        FlushStray();
        return;
    }
    groupMove move;
    CLineParser parser(m_strLine);
    if (!parser.Parse(move)) {
        AddError(decodeError::Kind::MalformedCommand, m_nLineOffset + parser.FaultAt(),
                 "malformed group move \"" + EscapeBytes(m_strLine + '\r') + "\"");
        BreakPose();
        EndPose();
        return;
    }
    SetPoseTime(move.nTimeMs);
    for (const servoMove& servo : move.moves) {
        const std::uint64_t offset = m_nLineOffset + servo.at;
        const auto found = std::find(m_channels.begin(), m_channels.end(), servo.nChannel);
        if (found == m_channels.end()) {
            AddError(decodeError::Kind::UnknownChannel, offset,
                     "channel " + std::to_string(servo.nChannel) + " drives none of the six servos");
            BreakPose();
            break;
        }
        const int nServo = static_cast<int>(found - m_channels.begin());
        if (servo.nPulse < 500 || servo.nPulse > 2500) {
            AddError(decodeError::Kind::ValueOutOfRange, offset,
                     "servo " + std::to_string(nServo) + " pulse " + std::to_string(servo.nPulse)
                         + " µs outside 500..2500 µs");
        }
        ServoCommand(offset, nEnd, nServo, servo.nPulse);
    }
    // Each line is a move of its own: the next starts afresh.
    EndPose();
    SetPoseTime(-1);
}

void CSsc32Decoder::Flush()
{
    if (!m_strLine.empty() && !m_bOverlong) {
        AddError(decodeError::Kind::IncompleteCommand, m_nLineOffset,
                 "group move cut off \"" + EscapeBytes(m_strLine) + "\"");
    }
    m_strLine.clear();
    m_bOverlong = false;
    BreakPose();
    EndPose();
}

std::string CSsc32Decoder::FormatValue(int nValue) const
{
    return std::to_string(nValue);
}
