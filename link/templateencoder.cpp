#include "link/templateencoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool BitsAllowed(int nBits)
{
    return nBits == 8 || nBits == 10 || nBits == 12 || nBits == 16 || nBits == 24;
}

bool BinaryBitsAllowed(int nBits)
{
    return nBits == 8 || nBits == 16 || nBits == 24;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

templateField FieldOfLetter(char c)
{
    switch (c) {
    case 'p': return templateField::Pulse;
    case 'v': return templateField::Value;
    case 'd': return templateField::Degrees;
    case 's': return templateField::Scaled;
    case 'S': return templateField::ScaledBinary;
    case 'x': return templateField::ScaledHex;
    default: return templateField::Literal;
    }
}

void AppendLiteral(std::vector<templatePiece>& pieces, char c)
{
    if (pieces.empty() || pieces.back().field != templateField::Literal)
        pieces.push_back(templatePiece{});
    pieces.back().strBytes += c;
}

// A whole number of any size without the locale; -0 as 0.
std::string WholeText(double fValue)
{
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, fValue + 0.0, std::chars_format::fixed, 0);
    return std::string(text, result.ptr);
}

template <typename T>
void AppendNumber(std::string& out, T value, int nBase = 10)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, nBase);
    out.append(text, result.ptr);
}

unsigned long ScaledTop(int nBits)
{
    return (1UL << nBits) - 1;
}

int HexDigits(int nBits)
{
    return (nBits + 3) / 4;
}

}  // namespace

bool ParseServoTemplate(const std::string& text, const std::string& strKey, int nBits,
                        std::vector<templatePiece>& pieces, std::string& error)
{
    const std::string where = " in " + strKey + "=" + text;
    pieces.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\\') {
            switch (next) {
            case 'r': AppendLiteral(pieces, '\r'); break;
            case 'n': AppendLiteral(pieces, '\n'); break;
            case 't': AppendLiteral(pieces, '\t'); break;
            case '\\': AppendLiteral(pieces, '\\'); break;
            case 'x': {
                const int high = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
                const int low = i + 3 < text.size() ? HexValue(text[i + 3]) : -1;
                if (high < 0 || low < 0) {
                    error = "Ungültige Escape-Folge " + text.substr(i, 4) + " (\\x braucht zwei Hexziffern)" + where;
                    return false;
                }
                AppendLiteral(pieces, static_cast<char>(high * 16 + low));
                i += 2;
                break;
            }
            default:
                error = (i + 1 < text.size() ? "Unbekannte Escape-Folge " + text.substr(i, 2)
                                             : std::string("Unvollständige Escape-Folge \\ am Ende")) +
                        where;
                return false;
            }
            i += 2;
        } else if (c == '{' && next == '{') {
            AppendLiteral(pieces, '{');
            i += 2;
        } else if (c == '}' && next == '}') {
            AppendLiteral(pieces, '}');
            i += 2;
        } else if (c == '}') {
            error = "Einzelne Klammer } ({{ und }} für die Klammern selbst)" + where;
            return false;
        } else if (c == '{') {
            const std::size_t close = text.find('}', i + 1);
            if (close == std::string::npos) {
                error = "Nicht geschlossener Platzhalter " + text.substr(i) + where;
                return false;
            }
            const std::string name = text.substr(i, close + 1 - i);
            const templateField field = name.size() == 4 ? FieldOfLetter(name[1]) : templateField::Literal;
            if (field == templateField::Literal || name[2] < '1' || name[2] > '6') {
                error = "Unbekannter Platzhalter " + name + where;
                return false;
            }
            if (field == templateField::ScaledBinary && !BinaryBitsAllowed(nBits)) {
                error = "Platzhalter " + name + " braucht " + strKey + "_bits 8, 16 oder 24, nicht " +
                        std::to_string(nBits) + where;
                return false;
            }
            pieces.push_back(templatePiece{field, {}, name[2] - '1'});
            i = close + 1;
        } else {
            AppendLiteral(pieces, c);
            ++i;
        }
    }
    return true;
}

bool UnescapeTemplateText(const std::string& text, const std::string& strKey, std::string& bytes,
                          std::string& error)
{
    std::vector<templatePiece> pieces;
    if (!ParseServoTemplate(text, strKey, 16, pieces, error))
        return false;
    bytes.clear();
    for (const templatePiece& piece : pieces) {
        if (piece.field != templateField::Literal) {
            error = "Platzhalter gibt es nur in COM/template, nicht in " + strKey + "=" + text;
            return false;
        }
        bytes += piece.strBytes;
    }
    return true;
}

std::unique_ptr<CTemplateEncoder> CTemplateEncoder::Make(const std::string& strTemplate, int nBits,
                                                         const std::array<templateServo, 6>& servos,
                                                         commandValueRule valueRule, std::string& error)
{
    if (strTemplate.empty()) {
        error = "Leere Vorlage in COM/template=";
        return nullptr;
    }
    if (!BitsAllowed(nBits)) {
        error = "Ungültige Bitzahl (erlaubt: 8, 10, 12, 16, 24) in COM/template_bits=" + std::to_string(nBits);
        return nullptr;
    }
    std::vector<templatePiece> pieces;
    if (!ParseServoTemplate(strTemplate, "COM/template", nBits, pieces, error))
        return nullptr;
    return std::unique_ptr<CTemplateEncoder>(new CTemplateEncoder(std::move(pieces), nBits, servos, valueRule));
}

CTemplateEncoder::CTemplateEncoder(std::vector<templatePiece> pieces, int nBits,
                                   const std::array<templateServo, 6>& servos, commandValueRule valueRule)
    : m_pieces(std::move(pieces)), m_nBits(nBits), m_servos(servos), m_valueRule(valueRule)
{
    double coarsest = 0.0;
    for (const templatePiece& piece : m_pieces) {
        m_nBytesPerPose += piece.field == templateField::Literal ? piece.strBytes.size() : LongestField(piece);
        if (piece.field != templateField::Literal)
            coarsest = std::max(coarsest, FieldStep(piece));
    }
    if (coarsest > 0.0)
        m_fResolution = coarsest;
}

std::size_t CTemplateEncoder::LongestField(const templatePiece& piece) const
{
    const templateServo& servo = m_servos[piece.nServo];
    // A number's text is longest at one end of its range.
    const auto longestBetween = [](double a, double b) {
        return std::max(WholeText(a).size(), WholeText(b).size());
    };
    switch (piece.field) {
    case templateField::Pulse: {
        const double lo = std::min(servo.pulse.fPulseMin, servo.pulse.fPulseMax);
        const double hi = std::max(servo.pulse.fPulseMin, servo.pulse.fPulseMax);
        return longestBetween(std::floor(lo), std::ceil(hi));
    }
    case templateField::Value:
        return longestBetween(std::trunc(servo.value.fMinValue), std::trunc(servo.value.fMaxValue));
    case templateField::Degrees: return std::strlen("36000");
    case templateField::Scaled: return std::to_string(ScaledTop(m_nBits)).size();
    case templateField::ScaledBinary: return static_cast<std::size_t>(m_nBits / 8);
    case templateField::ScaledHex: return static_cast<std::size_t>(HexDigits(m_nBits));
    case templateField::Literal: break;
    }
    return 0;
}

// One step of the field in µs, through the servo's pulse calibration.
double CTemplateEncoder::FieldStep(const templatePiece& piece) const
{
    const servoPulseSettings& pulse = m_servos[piece.nServo].pulse;
    switch (piece.field) {
    case templateField::Pulse: return 1.0;
    case templateField::Value: {
        // One value is 90 / anglefactor degrees.
        const double factor = std::fabs(static_cast<double>(m_servos[piece.nServo].value.fAngleFactor));
        return factor > 0.0 ? std::fabs(pulse.fPulsePer90) / factor : 0.0;
    }
    case templateField::Degrees: return std::fabs(pulse.fPulsePer90) / 9000.0;
    case templateField::Scaled:
    case templateField::ScaledBinary:
    case templateField::ScaledHex:
        return std::fabs(pulse.fPulseMax - pulse.fPulseMin) / static_cast<double>(ScaledTop(m_nBits));
    case templateField::Literal: break;
    }
    return 0.0;
}

unsigned long CTemplateEncoder::Scaled(int nServo, double fAngle) const
{
    const servoPulseSettings& pulse = m_servos[nServo].pulse;
    const double lo = std::min(pulse.fPulseMin, pulse.fPulseMax);
    const double span = std::max(pulse.fPulseMin, pulse.fPulseMax) - lo;
    const double top = static_cast<double>(ScaledTop(m_nBits));
    if (!(span > 0.0))
        return 0;
    const double scaled = std::round((ExactPulse(pulse, fAngle) - lo) / span * top);
    if (!(scaled > 0.0))
        return 0;
    return static_cast<unsigned long>(std::min(scaled, top));
}

void CTemplateEncoder::AppendField(std::string& out, const templatePiece& piece, double fAngle) const
{
    const templateServo& servo = m_servos[piece.nServo];
    switch (piece.field) {
    case templateField::Pulse:
        out += WholeText(RoundedPulse(servo.pulse, fAngle, 1.0));
        break;
    case templateField::Value: {
        // The rule takes the angle as the servo holds it, a float; beyond a
        // float's range every angle is "above 270" or "below 0" alike.
        const float angle = std::isnan(fAngle) ? static_cast<float>(fAngle)
                                               : static_cast<float>(std::clamp(fAngle, -1e30, 1e30));
        AppendNumber(out, m_valueRule(angle, servo.value.fMinValue, servo.value.fMaxValue, servo.value.fAngleFactor));
        break;
    }
    case templateField::Degrees: {
        const double angle = std::isnan(fAngle) ? 0.0 : std::clamp(fAngle, 0.0, 360.0);
        AppendNumber(out, static_cast<int>(std::round(angle * 100.0)));
        break;
    }
    case templateField::Scaled:
        AppendNumber(out, Scaled(piece.nServo, fAngle));
        break;
    case templateField::ScaledBinary: {
        const unsigned long scaled = Scaled(piece.nServo, fAngle);
        for (int shift = m_nBits - 8; shift >= 0; shift -= 8)
            out += static_cast<char>((scaled >> shift) & 0xFF);
        break;
    }
    case templateField::ScaledHex: {
        static const char kDigits[] = "0123456789ABCDEF";
        const unsigned long scaled = Scaled(piece.nServo, fAngle);
        for (int digit = HexDigits(m_nBits) - 1; digit >= 0; --digit)
            out += kDigits[(scaled >> (4 * digit)) & 0xF];
        break;
    }
    case templateField::Literal:
        out += piece.strBytes;
        break;
    }
}

std::string CTemplateEncoder::EncodePose(const servoTargets& targets) const
{
    std::string out;
    out.reserve(m_nBytesPerPose);
    for (const templatePiece& piece : m_pieces)
        AppendField(out, piece, targets[piece.nServo]);
    return out;
}

std::string CTemplateEncoder::EncodeServo(const servoTargets& targets, int /*nServo*/) const
{
    return EncodePose(targets);
}
