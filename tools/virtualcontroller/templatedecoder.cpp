#include "tools/virtualcontroller/templatedecoder.h"

namespace {

bool IsDecimal(templateField field)
{
    return field == templateField::Pulse || field == templateField::Value || field == templateField::Degrees
           || field == templateField::Scaled;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PlaceholderName(const templatePiece& piece)
{
    const char* const letters = " pvdsSx";
    return std::string("{") + letters[static_cast<int>(piece.field)] + static_cast<char>('1' + piece.nServo) + "}";
}

// Longer decimal numbers than this are no servo's.
const std::size_t kMaxDigits = 9;

}  // namespace

std::unique_ptr<CTemplateDecoder> CTemplateDecoder::Make(const std::string& strTemplate, int nBits, std::string& error)
{
    std::vector<templatePiece> pieces;
    if (!ParseServoTemplate(strTemplate, "template", nBits, pieces, error))
        return nullptr;
    if (pieces.empty()) {
        error = "the template is empty";
        return nullptr;
    }
    return std::unique_ptr<CTemplateDecoder>(new CTemplateDecoder(std::move(pieces), nBits));
}

CTemplateDecoder::CTemplateDecoder(std::vector<templatePiece> pieces, int nBits)
    : m_pieces(std::move(pieces))
    , m_nBits(nBits)
{
    if (m_pieces.back().field == templateField::Literal)
        m_strLastLiteral = m_pieces.back().strBytes;
}

void CTemplateDecoder::Feed(const char* pData, std::size_t nCount)
{
    for (std::size_t i = 0; i < nCount; ++i)
        FeedByte(m_nOffset++, pData[i]);
}

void CTemplateDecoder::FeedByte(std::uint64_t offset, char c)
{
    if (m_bSkipping) {
        m_bSkipping = !Resynchronised(c);
        return;
    }
    if (!m_bInPose) {
        const templatePiece& first = m_pieces.front();
        if (first.field == templateField::Literal && c != first.strBytes[0]) {
            AddStray(offset, c);
            return;
        }
        FlushStray();
        m_bInPose = true;
        m_nPoseOffset = offset;
        m_nPiece = 0;
        m_nAt = 0;
        m_nField = 0;
        m_values.fill(-1);
        m_bSeen.fill(false);
        m_outOfRange.clear();
    }

    const templatePiece& piece = m_pieces[m_nPiece];
    if (piece.field == templateField::Literal) {
        if (c != piece.strBytes[m_nAt]) {
            Fault(offset, c);
        } else if (++m_nAt == piece.strBytes.size()) {
            NextPiece(offset + 1);
        }
        return;
    }
    if (!FeedField(offset, c)) {
        // The byte after a decimal number belongs to what follows it.
        FieldComplete(offset);
        FeedByte(offset, c);
    }
}

bool CTemplateDecoder::FeedField(std::uint64_t offset, char c)
{
    const templatePiece& piece = m_pieces[m_nPiece];
    if (m_nAt == 0)
        m_nFieldOffset = offset;
    if (IsDecimal(piece.field)) {
        if (c < '0' || c > '9') {
            if (m_nAt != 0)
                return false;
            Fault(offset, c);
        } else if (m_nAt == kMaxDigits) {
            Fault(offset, c);
        } else {
            m_nField = m_nField * 10 + (c - '0');
            ++m_nAt;
        }
        return true;
    }
    if (piece.field == templateField::ScaledHex) {
        const int digit = HexDigit(c);
        if (digit < 0) {
            Fault(offset, c);
            return true;
        }
        m_nField = m_nField * 16 + digit;
        if (static_cast<int>(++m_nAt) == (m_nBits + 3) / 4)
            FieldComplete(offset + 1);
        return true;
    }
    m_nField = m_nField * 256 + static_cast<unsigned char>(c);
    if (static_cast<int>(++m_nAt) == m_nBits / 8)
        FieldComplete(offset + 1);
    return true;
}

void CTemplateDecoder::FieldComplete(std::uint64_t nEnd)
{
    const templatePiece& piece = m_pieces[m_nPiece];
    RangeCheck(piece, m_nField, m_nFieldOffset);
    if (!m_bSeen[piece.nServo]) {
        m_values[piece.nServo] = static_cast<int>(m_nField);
        m_bSeen[piece.nServo] = true;
    }
    NextPiece(nEnd);
}

void CTemplateDecoder::NextPiece(std::uint64_t nEnd)
{
    ++m_nPiece;
    m_nAt = 0;
    m_nField = 0;
    if (m_nPiece == m_pieces.size()) {
        for (const decodeError& error : m_outOfRange)
            AddError(error.kind, error.offset, error.text);
        PoseDecoded(m_nPoseOffset, nEnd, m_values);
        m_bInPose = false;
    }
}

void CTemplateDecoder::RangeCheck(const templatePiece& piece, long nValue, std::uint64_t offset)
{
    long nLow = 0;
    long nHigh = (1L << m_nBits) - 1;
    if (piece.field == templateField::Pulse) {
        nLow = 500;
        nHigh = 2500;
    } else if (piece.field == templateField::Value) {
        nLow = 10;
        nHigh = 200;
    } else if (piece.field == templateField::Degrees) {
        nHigh = 36000;
    }
    if (nValue < nLow || nValue > nHigh) {
        m_outOfRange.push_back({decodeError::Kind::ValueOutOfRange, offset,
                                PlaceholderName(piece) + " " + std::to_string(nValue) + " outside "
                                    + std::to_string(nLow) + ".." + std::to_string(nHigh)});
    }
}

void CTemplateDecoder::Fault(std::uint64_t offset, char c)
{
    const templatePiece& piece = m_pieces[m_nPiece];
    const std::string expected = piece.field == templateField::Literal
                                     ? "\"" + EscapeBytes(piece.strBytes.substr(m_nAt, 1)) + "\""
                                     : "a digit of " + PlaceholderName(piece);
    AddError(decodeError::Kind::MalformedCommand, offset,
             "\"" + EscapeBytes(std::string(1, c)) + "\" where the template has " + expected);
    m_bInPose = false;
    if (m_pieces.front().field == templateField::Literal) {
        if (c == m_pieces.front().strBytes[0])
            FeedByte(offset, c);  // it begins the next pose
    } else if (!m_strLastLiteral.empty()) {
        m_strTail.clear();
        m_bSkipping = !Resynchronised(c);
    }
}

bool CTemplateDecoder::Resynchronised(char c)
{
    m_strTail += c;
    if (m_strTail.size() > m_strLastLiteral.size())
        m_strTail.erase(0, m_strTail.size() - m_strLastLiteral.size());
    return m_strTail == m_strLastLiteral;
}

void CTemplateDecoder::Flush()
{
    FlushStray();
    if (m_bInPose && m_nPiece + 1 == m_pieces.size() && IsDecimal(m_pieces[m_nPiece].field) && m_nAt != 0) {
        FieldComplete(m_nOffset);  // a template that ends in a decimal number
    } else if (m_bInPose) {
        AddError(decodeError::Kind::IncompleteCommand, m_nPoseOffset, "pose cut off");
    }
    m_bInPose = false;
    m_bSkipping = false;
}

std::string CTemplateDecoder::FormatValue(int nValue) const
{
    return std::to_string(nValue);
}
