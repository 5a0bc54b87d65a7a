// The template encoder of home-made firmware: a template's bytes for a pose,
// the longest pose it can give, and the German message for every template
// it refuses (docs/controllers.md, "Eigene Firmware (Vorlage)").

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "link/templateencoder.h"
#include "model/servo.h"

namespace {

using namespace std::string_literals;  // templates and bytes with NUL in them

using servoArray = std::array<templateServo, 6>;

const servoArray kDefault{};

// Pulses 500, 1000, 1500, 2000, 2500 and, above 270 degrees, 500 again;
// values 10, 55, 100, 145, 190, 10.
const servoTargets kSpread{0.0, 45.0, 90.0, 135.0, 180.0, 300.0};

servoArray WithFirst(servoPulseSettings pulse)
{
    servoArray servos = kDefault;
    servos[0].pulse = pulse;
    return servos;
}

std::unique_ptr<CTemplateEncoder> Make(const std::string& text, int nBits, const servoArray& servos = kDefault)
{
    std::string error;
    auto encoder = CTemplateEncoder::Make(text, nBits, servos, ServoCommandValue, error);
    EXPECT_TRUE(encoder) << text << ": " << error;
    EXPECT_EQ(error, "") << text;
    return encoder;
}

struct encodeCase {
    const char* what;
    std::string strTemplate;
    int nBits;
    servoArray servos;
    servoTargets targets;
    std::string strBytes;
};

}  // namespace

TEST(TemplateEncoder, FillsInEveryFieldAndEscape)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const servoTargets kNearZero{0.0225, 0.0, 0.0, 0.0, 0.0, 0.0};
    const encodeCase cases[] = {
        {"a CSV line of pulse widths", "{p1},{p2},{p3},{p4},{p5},{p6}\\n", 16, kDefault, kSpread,
         "500,1000,1500,2000,2500,500\n"},
        {"a binary frame at 16 bits", "\\xFF\\xFF{S1}{S2}{S3}{S4}{S5}{S6}", 16, kDefault, kSpread,
         "\xFF\xFF\x00\x00\x40\x00\x80\x00\xBF\xFF\xFF\xFF\x00\x00"s},
        {"binary at 8 bits", "{S2}{S3}{S5}", 8, kDefault, kSpread, "\x40\x80\xFF"},
        {"binary at 24 bits", "{S1}{S2}{S5}", 24, kDefault, kSpread, "\x00\x00\x00\x40\x00\x00\xFF\xFF\xFF"s},
        {"command values", "V{v1} {v2} {v3} {v5} {v6}\\r", 16, kDefault, kSpread, "V10 55 100 190 10\r"},
        {"hundredths of a degree", "{d1} {d2} {d5} {d6}", 16, kDefault, kSpread, "0 4500 18000 30000"},
        {"scaled, decimal, 8 bits", "{s1} {s2} {s3} {s5}", 8, kDefault, kSpread, "0 64 128 255"},
        {"scaled, decimal, 16 bits", "{s2} {s3} {s4} {s5}", 16, kDefault, kSpread, "16384 32768 49151 65535"},
        {"hexadecimal at a fixed width, 10 bits", "{x1} {x2} {x5}", 10, kDefault, kSpread, "000 100 3FF"},
        {"hexadecimal, 12 bits", "{x2}{x4}", 12, kDefault, kSpread, "400BFF"},
        {"hexadecimal, 16 bits", "{x1} {x3} {x4} {x5}", 16, kDefault, kSpread, "0000 8000 BFFF FFFF"},
        {"hexadecimal, 24 bits", "{x3}", 24, kDefault, kSpread, "800000"},
        {"every escape", "\\r\\n\\t\\\\\\x3B\\x3b\\x00|{{}}", 16, kDefault, kSpread, "\r\n\t\\;;\0|{}"s},
        {"doubled braces around a field", "{{{p1}}}{{p1}}", 16, kDefault, kSpread, "{500}{p1}"},
        {"a servo twice and out of order", "{p6}{p1}{p6}", 16, kDefault, kSpread, "500500500"},
        {"the scaled field from the exact pulse, the pulse rounded", "{p1} {s1} {S1}", 16, kDefault, kNearZero,
         "500 8 \x00\x08"s},
        {"reversed", "{p1} {s1}", 8, WithFirst({0, 2500.0, -1000.0, 500.0, 2500.0}), kSpread, "2500 255"},
        {"clamped to the servo's limits", "{p1} {s1} {p5} {s5}", 8, WithFirst({0, 500.0, 1000.0, 1000.0, 2000.0}),
         kSpread, "1000 0 2500 255"},
        {"NaN", "{p1} {v1} {d1} {s1} {x1}", 16, kDefault, {nan, 0, 0, 0, 0, 0}, "500 10 0 0 0000"},
        {"infinity: above 270 degrees", "{p1} {v1} {d1} {s1}", 16, kDefault, {inf, 0, 0, 0, 0, 0},
         "500 10 36000 0"},
        {"minus infinity: below 0 degrees", "{p1} {v1} {d1} {s1}", 16, kDefault, {-inf, 0, 0, 0, 0, 0},
         "500 10 0 0"},
        {"a negative pulse range", "{p1}", 16, WithFirst({0, -100.0, 1000.0, -2000.0, -1.0}), kSpread, "-100"},
        {"only bytes", "\\x01\\x02", 16, kDefault, kSpread, "\x01\x02"},
    };
    for (const encodeCase& c : cases) {
        const auto encoder = Make(c.strTemplate, c.nBits, c.servos);
        ASSERT_TRUE(encoder) << c.what;
        EXPECT_EQ(encoder->EncodePose(c.targets), c.strBytes) << c.what;
        EXPECT_LE(encoder->EncodePose(c.targets).size(), encoder->BytesPerPose()) << c.what;
    }
}

TEST(TemplateEncoder, TheServoTesterSendsTheWholeTemplate)
{
    const auto encoder = Make("{p1},{p2},{p3},{p4},{p5},{p6}\\n", 16);
    ASSERT_TRUE(encoder);
    for (int servo = 0; servo < 6; ++servo)
        EXPECT_EQ(encoder->EncodeServo(kSpread, servo), "500,1000,1500,2000,2500,500\n") << servo;
}

TEST(TemplateEncoder, BytesPerPoseIsTheLongestPose)
{
    servoArray values = kDefault;
    values[0].value.fMinValue = -5.0f;
    values[0].value.fMaxValue = 99.9f;
    const struct {
        const char* strTemplate;
        int nBits;
        servoArray servos;
        std::size_t nBytes;
    } cases[] = {
        {"{p1},{p2},{p3},{p4},{p5},{p6}\\n", 16, kDefault, 30},
        {"{p1}", 16, WithFirst({0, 500.0, 1000.0, 500.0, 999.0}), 3},
        {"{p1}", 16, WithFirst({0, -100.0, 1000.0, -2000.0, 5.0}), 5},
        {"{v1}", 16, kDefault, 3},
        {"{v1}", 16, values, 2},
        {"{d1}", 16, kDefault, 5},
        {"{s1}", 8, kDefault, 3},
        {"{s1}", 10, kDefault, 4},
        {"{s1}", 24, kDefault, 8},
        {"{x1}", 10, kDefault, 3},
        {"{x1}", 24, kDefault, 6},
        {"\\xFF\\xFF{S1}{S2}{S3}{S4}{S5}{S6}", 16, kDefault, 14},
        {"{S1}", 24, kDefault, 3},
    };
    for (const auto& c : cases) {
        const auto encoder = Make(c.strTemplate, c.nBits, c.servos);
        ASSERT_TRUE(encoder) << c.strTemplate;
        EXPECT_EQ(encoder->BytesPerPose(), c.nBytes) << c.strTemplate << " at " << c.nBits;
        // Some angle reaches the longest and none goes beyond it.
        std::size_t longest = 0;
        for (double angle = -400.0; angle <= 400.0; angle += 0.25)
            longest = std::max(longest, encoder->EncodePose({angle, angle, angle, angle, angle, angle}).size());
        EXPECT_EQ(longest, c.nBytes) << c.strTemplate << " at " << c.nBits;
    }
}

TEST(TemplateEncoder, ResolutionIsTheCoarsestField)
{
    const struct {
        const char* strTemplate;
        int nBits;
        double fMicroseconds;
    } cases[] = {
        {"{p1}", 16, 1.0},
        {"\\x01", 16, 1.0},
        {"{s1}", 8, 2000.0 / 255.0},
        {"{p1}{x2}", 10, 2000.0 / 1023.0},
        {"{S1}", 24, 2000.0 / 16777215.0},
        {"{d1}", 16, 1000.0 / 9000.0},
        {"{v1}", 16, 1000.0 / 90.0},
    };
    for (const auto& c : cases) {
        const auto encoder = Make(c.strTemplate, c.nBits);
        ASSERT_TRUE(encoder) << c.strTemplate;
        EXPECT_DOUBLE_EQ(encoder->Resolution(), c.fMicroseconds) << c.strTemplate;
        EXPECT_EQ(encoder->Unit(), "µs");
    }
}

TEST(TemplateEncoder, RefusesABadTemplateWithOneMessage)
{
    const struct {
        std::string strTemplate;
        int nBits;
        std::string strMessage;
    } cases[] = {
        {"", 16, "Leere Vorlage in COM/template="},
        {"{p1}", 9, "Ungültige Bitzahl (erlaubt: 8, 10, 12, 16, 24) in COM/template_bits=9"},
        {"{p1}", 32, "Ungültige Bitzahl (erlaubt: 8, 10, 12, 16, 24) in COM/template_bits=32"},
        {"{p1},{q3}", 16, "Unbekannter Platzhalter {q3} in COM/template={p1},{q3}"},
        {"{p7}", 16, "Unbekannter Platzhalter {p7} in COM/template={p7}"},
        {"{p0}", 16, "Unbekannter Platzhalter {p0} in COM/template={p0}"},
        {"{p}", 16, "Unbekannter Platzhalter {p} in COM/template={p}"},
        {"{p12}", 16, "Unbekannter Platzhalter {p12} in COM/template={p12}"},
        {"{P1}", 16, "Unbekannter Platzhalter {P1} in COM/template={P1}"},
        {"{X1}", 16, "Unbekannter Platzhalter {X1} in COM/template={X1}"},
        {"{}", 16, "Unbekannter Platzhalter {} in COM/template={}"},
        {"{ p1}", 16, "Unbekannter Platzhalter { p1} in COM/template={ p1}"},
        {"a{p1", 16, "Nicht geschlossener Platzhalter {p1 in COM/template=a{p1"},
        {"{{p1}", 16, "Einzelne Klammer } ({{ und }} für die Klammern selbst) in COM/template={{p1}"},
        {"a}b", 16, "Einzelne Klammer } ({{ und }} für die Klammern selbst) in COM/template=a}b"},
        {"\\q", 16, "Unbekannte Escape-Folge \\q in COM/template=\\q"},
        {"\\X41", 16, "Unbekannte Escape-Folge \\X in COM/template=\\X41"},
        {"{p1}\\x4", 16, "Ungültige Escape-Folge \\x4 (\\x braucht zwei Hexziffern) in COM/template={p1}\\x4"},
        {"\\xG0", 16, "Ungültige Escape-Folge \\xG0 (\\x braucht zwei Hexziffern) in COM/template=\\xG0"},
        {"\\x", 16, "Ungültige Escape-Folge \\x (\\x braucht zwei Hexziffern) in COM/template=\\x"},
        {"{p1}\\", 16, "Unvollständige Escape-Folge \\ am Ende in COM/template={p1}\\"},
        {"{S1}", 10,
         "Platzhalter {S1} braucht COM/template_bits 8, 16 oder 24, nicht 10 in COM/template={S1}"},
        {"{p1}{S6}", 12,
         "Platzhalter {S6} braucht COM/template_bits 8, 16 oder 24, nicht 12 in COM/template={p1}{S6}"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(CTemplateEncoder::Make(c.strTemplate, c.nBits, kDefault, ServoCommandValue, error))
            << c.strTemplate;
        EXPECT_EQ(error, c.strMessage);
    }
}

TEST(TemplateEncoder, StartupAndShutdownTextsTakeTheEscapesOnly)
{
    const struct {
        std::string strText;
        bool bTaken;
        std::string strResult;  // the bytes, or the message
    } cases[] = {
        {"", true, ""},
        {"enable\\r\\n", true, "enable\r\n"},
        {"\\x00\\xFF{{}}", true, "\0\xFF{}"s},
        {"park {p1}", false, "Platzhalter gibt es nur in COM/template, nicht in COM/startup=park {p1}"},
        {"\\z", false, "Unbekannte Escape-Folge \\z in COM/startup=\\z"},
    };
    for (const auto& c : cases) {
        std::string bytes;
        std::string error;
        EXPECT_EQ(UnescapeTemplateText(c.strText, "COM/startup", bytes, error), c.bTaken) << c.strText;
        EXPECT_EQ(c.bTaken ? bytes : error, c.strResult) << c.strText;
    }
}
