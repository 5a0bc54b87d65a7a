#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "link/servoencoder.h"
#include "link/standardencoder.h"

// The encoder for home-made firmware: "template" in section "COM" describes
// one pose's bytes, and "template_bits" the width of the scaled fields.
//
// Placeholders, n = 1 to 6 the servo's number:
//   {pn}  pulse width in whole µs, decimal
//   {vn}  the command value of the standard protocol (10 to 200), decimal
//   {dn}  servo angle in hundredths of a degree (0 to 36000), decimal
//   {sn}  the exact pulse scaled from pulse_min..pulse_max onto
//         0..2^bits - 1, rounded, decimal
//   {Sn}  the same as big-endian binary, bits / 8 bytes (8, 16 or 24 bits)
//   {xn}  the same in upper-case hexadecimal, bits / 4 digits rounded up
// Escapes: \r \n \t \\ and \xNN for any byte; {{ and }} for the braces.
//
// The template is parsed once, when the encoder is made; a pose only fills
// in the numbers. The same escapes serve "startup" and "shutdown".

// One part of a parsed template: bytes as they stand, or a servo's number.
enum class templateField { Literal, Pulse, Value, Degrees, Scaled, ScaledBinary, ScaledHex };

struct templatePiece {
    templateField field = templateField::Literal;
    std::string strBytes;  // the bytes of a Literal
    int nServo = 0;        // 0 to 5, for the other fields
};

// What a servo's fields need: the pulse calibration and, for {vn}, the
// command value's settings.
struct templateServo {
    servoPulseSettings pulse;
    servoValueSettings value;
};

// The rule of the command values, ServoCommandValue (model/servo.h) in the
// program.
using commandValueRule = int (*)(float fAngle, float fMinValue, float fMaxValue, float fAngleFactor);

// Parses text, the value of strKey (for example "COM/template"), into
// pieces; adjacent bytes come as one Literal. nBits is "template_bits",
// already checked. False with one German message naming the key and the
// value on an unknown placeholder, a brace left open or alone, or a bad
// escape; pieces are then undefined.
bool ParseServoTemplate(const std::string& text, const std::string& strKey, int nBits,
                        std::vector<templatePiece>& pieces, std::string& error);

// The bytes of a text with escapes but no placeholders ("startup",
// "shutdown"); false with the message as ParseServoTemplate gives it, and for
// a placeholder, which such a text cannot fill in.
bool UnescapeTemplateText(const std::string& text, const std::string& strKey, std::string& bytes,
                          std::string& error);

class CTemplateEncoder : public IServoEncoder {
public:
    // Null, with one German message, for an empty template, a bit count not
    // in 8, 10, 12, 16, 24, or whatever ParseServoTemplate refuses. The
    // servos' settings are taken as checked (pulse_min < pulse_max, all
    // finite): the settings reader refuses the others before.
    static std::unique_ptr<CTemplateEncoder> Make(const std::string& strTemplate, int nBits,
                                                  const std::array<templateServo, 6>& servos,
                                                  commandValueRule valueRule, std::string& error);

    std::string EncodePose(const servoTargets& targets) const override;
    // A template describes only whole poses: the tester's servo goes out
    // with the other five at their values.
    std::string EncodeServo(const servoTargets& targets, int nServo) const override;
    std::size_t BytesPerPose() const override { return m_nBytesPerPose; }
    std::string Unit() const override { return "µs"; }
    // The coarsest step, in µs, of the fields the template holds: what
    // reaches the firmware is no finer than that.
    double Resolution() const override { return m_fResolution; }

private:
    CTemplateEncoder(std::vector<templatePiece> pieces, int nBits,
                     const std::array<templateServo, 6>& servos, commandValueRule valueRule);

    std::size_t LongestField(const templatePiece& piece) const;
    double FieldStep(const templatePiece& piece) const;
    void AppendField(std::string& out, const templatePiece& piece, double fAngle) const;
    unsigned long Scaled(int nServo, double fAngle) const;

    std::vector<templatePiece> m_pieces;
    int m_nBits;
    std::array<templateServo, 6> m_servos;
    commandValueRule m_valueRule;
    std::size_t m_nBytesPerPose = 0;
    double m_fResolution = 1.0;
};
