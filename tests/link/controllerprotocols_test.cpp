// The virtual controller's decoders of the pulse-width controllers, fed over a
// real pseudo-terminal with bytes built by hand from the controllers' command
// descriptions, at the line speed of their baud rates.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "tools/virtualcontroller/maestrodecoder.h"
#include "tools/virtualcontroller/servobatchdecoder.h"
#include "tools/virtualcontroller/ssc32decoder.h"
#include "tools/virtualcontroller/templatedecoder.h"
#include "tools/virtualcontroller/virtualcontroller.h"
#include "support/servobatch.h"

using namespace std::chrono_literals;

namespace {

using Kind = decodeError::Kind;
using Values = std::array<int, 6>;
using Channels = std::array<int, 6>;

struct pose {
    std::uint64_t offset = 0;
    Values values{};
    int nTimeMs = -1;
    bool operator==(const pose&) const = default;
};

struct fault {
    Kind kind = Kind::StrayBytes;
    std::uint64_t offset = 0;
    bool operator==(const fault&) const = default;
};

struct single {
    int nServo = 0;
    int nValue = 0;
    bool operator==(const single&) const = default;
};

std::ostream& operator<<(std::ostream& out, const pose& p)
{
    out << "pose@" << p.offset << " T" << p.nTimeMs << ":";
    for (const int v : p.values)
        out << ' ' << v;
    return out;
}

std::ostream& operator<<(std::ostream& out, const fault& f)
{
    return out << "fault " << static_cast<int>(f.kind) << " @" << f.offset;
}

std::ostream& operator<<(std::ostream& out, const single& s)
{
    return out << "servo " << s.nServo << " = " << s.nValue;
}

struct decoded {
    std::vector<pose> poses;
    std::vector<fault> faults;
    std::vector<single> singles;
    std::vector<std::string> texts;  // the faults' lines, for the failure message
};

// Writes the stream into the pseudo-terminal as the program's link would and
// waits until the controller has taken every byte at the line's pace; the
// controller's stop reports what was left half done.
decoded DecodeOnTheLine(std::unique_ptr<CPoseDecoder> pDecoder, unsigned nBaud, const std::string& stream)
{
    CVirtualController controller;
    controller.SetDecoder(std::move(pDecoder));
    decoded out;
    if (!controller.Start(CVirtualController::LineSpeed(nBaud))) {
        ADD_FAILURE() << "no pseudo-terminal";
        return out;
    }
    const int fd = ::open(controller.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    EXPECT_TRUE(controller.WaitForReceived(stream.size(), 60s)) << "the controller took only " << controller.ReceivedCount();
    controller.Stop();
    ::close(fd);
    for (const servoBatch& batch : controller.Batches())
        out.poses.push_back({batch.offset, batch.values, batch.nTimeMs});
    for (const decodeError& error : controller.Errors()) {
        out.faults.push_back({error.kind, error.offset});
        out.texts.push_back(error.text);
    }
    for (const servoCommand& command : controller.Commands())
        out.singles.push_back({command.nServo, command.nValue});
    EXPECT_EQ(controller.Received(), stream);
    return out;
}

// Maestro commands as its serial interface describes them: a command byte
// with the top bit set, then data bytes of seven bits, targets in
// quarter-microseconds with the low seven bits first.
std::string Target14(int nTarget)
{
    return {static_cast<char>(nTarget & 0x7F), static_cast<char>(nTarget >> 7 & 0x7F)};
}

std::string SetTarget(int nChannel, int nTarget)
{
    return std::string{'\x84', static_cast<char>(nChannel)} + Target14(nTarget);
}

std::string SetMultipleTargets(int nFirst, const std::vector<int>& targets)
{
    std::string out{'\x9F', static_cast<char>(targets.size()), static_cast<char>(nFirst)};
    for (const int target : targets)
        out += Target14(target);
    return out;
}

// The same command addressed to one device on a shared line.
std::string Pololu(int nDevice, const std::string& compact)
{
    return std::string{'\xAA', static_cast<char>(nDevice), static_cast<char>(compact[0] & 0x7F)} + compact.substr(1);
}

const std::vector<int> kQuarters{6000, 6481, 5920, 6000, 5560, 6000};
const Values kQuarterValues{6000, 6481, 5920, 6000, 5560, 6000};
const std::string kMulti = SetMultipleTargets(0, kQuarters);  // 15 bytes

std::string SixSetTargets(const Channels& channels)
{
    std::string out;
    for (std::size_t i = 0; i < channels.size(); ++i)
        out += SetTarget(channels[i], kQuarters[i]);
    return out;
}

const Channels kFirstSix{0, 1, 2, 3, 4, 5};

// The SSC-32's group move from its manual's form: "#" channel "P" width, then
// "T" time and a carriage return.
const std::string kGroup = "#0P1500#1P1620#2P1480#3P1500#4P1390#5P1500T45\r";  // 46 bytes
const Values kGroupValues{1500, 1620, 1480, 1500, 1390, 1500};

struct protocolCase {
    const char* name;
    Channels channels;
    std::string stream;
    std::vector<pose> poses;
    std::vector<fault> faults;
    std::vector<single> singles;
};

void ExpectDecoded(const protocolCase& c, const decoded& got)
{
    EXPECT_EQ(got.poses, c.poses);
    EXPECT_EQ(got.faults, c.faults) << testing::PrintToString(got.texts);
    EXPECT_EQ(got.singles, c.singles);
}

}  // namespace

TEST(ControllerProtocols, MaestroCommandsAt115200Baud)
{
    const Channels kSpread{0, 2, 4, 6, 8, 10};
    const std::string manualExample{'\x84', '\x02', '\x70', '\x2E'};  // channel 2 to 1500 µs
    const protocolCase cases[] = {
        {"Set Multiple Targets from channel 0", kFirstSix, kMulti, {{0, kQuarterValues}}, {}, {}},
        {"the manual's Set Target alone is the servo tester's", kFirstSix, manualExample, {}, {}, {{2, 6000}}},
        {"six Set Targets in servo order", kFirstSix, SixSetTargets(kFirstSix), {{0, kQuarterValues}}, {}, {}},
        {"channels that do not follow each other", kSpread, SixSetTargets(kSpread), {{0, kQuarterValues}}, {}, {}},
        {"Set Multiple Targets from channel 6", {6, 7, 8, 9, 10, 11}, SetMultipleTargets(6, kQuarters),
         {{0, kQuarterValues}}, {}, {}},
        {"Pololu protocol", kFirstSix, Pololu(12, kMulti) + Pololu(12, SixSetTargets(kFirstSix).substr(0, 4)),
         {{0, kQuarterValues}}, {}, {{0, 6000}}},
        {"quarter-microsecond steps and the ends of the range", kFirstSix,
         SetMultipleTargets(0, {2000, 2001, 2002, 2003, 9999, 10000}), {{0, {2000, 2001, 2002, 2003, 9999, 10000}}}, {}, {}},
        {"target 0 (no pulses) and beyond 2500 µs", kFirstSix, SetMultipleTargets(0, {6000, 6000, 6000, 0, 6000, 10004}),
         {{0, {6000, 6000, 6000, 0, 6000, 10004}}}, {{Kind::ValueOutOfRange, 0}, {Kind::ValueOutOfRange, 0}}, {}},
        {"a command byte inside a command cuts it off", kFirstSix, std::string("\x84\x00\x70", 3) + kMulti,
         {{3, kQuarterValues}}, {{Kind::MalformedCommand, 0}}, {}},
        {"data bytes outside a command", kFirstSix, "\x01\x02" + kMulti, {{2, kQuarterValues}}, {{Kind::StrayBytes, 0}}, {}},
        {"a command that sets no target, with its data", kFirstSix, std::string("\x87\x05\x0C\x01", 4) + kMulti,
         {{4, kQuarterValues}}, {{Kind::MalformedCommand, 0}}, {}},
        {"Pololu protocol command that sets no target", kFirstSix, std::string("\xAA\x0C\x07\x05\x0C\x01", 6) + kMulti,
         {{6, kQuarterValues}}, {{Kind::MalformedCommand, 0}}, {}},
        {"a channel of none of the servos breaks the pose", kFirstSix,
         SetTarget(0, 6000) + SetTarget(7, 6000) + SetTarget(2, 6000) + kMulti, {{12, kQuarterValues}},
         {{Kind::UnknownChannel, 4}}, {}},
        {"Set Targets out of servo order", kFirstSix, SixSetTargets({0, 1, 3, 2, 4, 5}), {},
         {{Kind::OutOfOrder, 8}}, {}},
        {"five targets are a pose cut short", kFirstSix, SetMultipleTargets(0, {6000, 6000, 6000, 6000, 6000}), {},
         {{Kind::IncompleteBatch, 0}}, {}},
        {"Set Multiple Targets beyond channel 23", kFirstSix, SetMultipleTargets(20, kQuarters) + kMulti,
         {{15, kQuarterValues}}, {{Kind::MalformedCommand, 0}}, {}},
        {"the stream ends inside a command", kFirstSix, kMulti + "\x84\x01", {{0, kQuarterValues}},
         {{Kind::IncompleteCommand, 15}}, {}},
    };
    for (const protocolCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDecoded(c, DecodeOnTheLine(std::make_unique<CMaestroDecoder>(c.channels, std::nullopt), 115200, c.stream));
    }
}

TEST(ControllerProtocols, MaestroTakesOnlyItsOwnDeviceNumberWhenGivenOne)
{
    const std::string stream = Pololu(13, kMulti) + Pololu(12, kMulti) + kMulti;
    const decoded mine = DecodeOnTheLine(std::make_unique<CMaestroDecoder>(kFirstSix, 12), 115200, stream);
    EXPECT_EQ(mine.poses, (std::vector<pose>{{17, kQuarterValues}, {34, kQuarterValues}}));
    EXPECT_EQ(mine.faults, (std::vector<fault>{{Kind::OtherDevice, 0}})) << testing::PrintToString(mine.texts);

    const decoded any = DecodeOnTheLine(std::make_unique<CMaestroDecoder>(kFirstSix, std::nullopt), 115200, stream);
    EXPECT_EQ(any.poses.size(), 3u);
    EXPECT_TRUE(any.faults.empty()) << testing::PrintToString(any.texts);
}

TEST(ControllerProtocols, Ssc32GroupMovesAt115200Baud)
{
    const std::string longLine(300, '#');
    const protocolCase cases[] = {
        {"the issue's group move", kFirstSix, kGroup, {{0, kGroupValues, 45}}, {}, {}},
        {"blanks, line feeds, small letters and speeds are taken", kFirstSix,
         "#0 P1500 S750 #1p1620\t#2P1480 #3P1500 #4P1390 #5P1500 t45\r\n" + kGroup,
         {{0, kGroupValues, 45}, {59, kGroupValues, 45}}, {}, {}},
        {"without T", kFirstSix, "#0P1500#1P1620#2P1480#3P1500#4P1390#5P1500\r", {{0, kGroupValues, -1}}, {}, {}},
        {"T 0 and the longest T", kFirstSix, kGroup.substr(0, 42) + "T0\r" + kGroup.substr(0, 42) + "T65535\r",
         {{0, kGroupValues, 0}, {45, kGroupValues, 65535}}, {}, {}},
        {"the channels in another order", {5, 4, 3, 2, 1, 0}, "#5P1500#4P1620#3P1480#2P1500#1P1390#0P1500T45\r",
         {{0, kGroupValues, 45}}, {}, {}},
        {"the servo tester's single servo", kFirstSix, "#2P1234\r#0P1500\r", {}, {}, {{2, 1234}, {0, 1500}}},
        {"two servos only", kFirstSix, "#0P1500#1P1620\r" + kGroup, {{15, kGroupValues, 45}}, {{Kind::IncompleteBatch, 0}}, {}},
        {"a wrong byte, at its offset", kFirstSix, "#0P15x0#1P1620\r" + kGroup, {{15, kGroupValues, 45}},
         {{Kind::MalformedCommand, 5}}, {}},
        {"P missing", kFirstSix, "#0 1500\r" + kGroup, {{8, kGroupValues, 45}}, {{Kind::MalformedCommand, 3}}, {}},
        {"T without servos", kFirstSix, "T45\r" + kGroup, {{4, kGroupValues, 45}}, {{Kind::MalformedCommand, 0}}, {}},
        {"anything after T", kFirstSix, kGroup.substr(0, 45) + "#0P1500\r", {}, {{Kind::MalformedCommand, 45}}, {}},
        {"T beyond 65535", kFirstSix, kGroup.substr(0, 42) + "T65536\r", {}, {{Kind::MalformedCommand, 48}}, {}},
        {"pulse widths outside 500..2500", kFirstSix, "#0P499#1P1620#2P1480#3P1500#4P1390#5P2501T45\r",
         {{0, {499, 1620, 1480, 1500, 1390, 2501}, 45}}, {{Kind::ValueOutOfRange, 0}, {Kind::ValueOutOfRange, 34}}, {}},
        {"a channel of none of the servos", kFirstSix, "#0P1500#7P1500\r" + kGroup, {{15, kGroupValues, 45}},
         {{Kind::UnknownChannel, 7}}, {}},
        {"a carriage return on its own", kFirstSix, "\r" + kGroup, {{1, kGroupValues, 45}}, {{Kind::StrayBytes, 0}}, {}},
        {"no carriage return for too long", kFirstSix, longLine + "\r" + kGroup, {{301, kGroupValues, 45}},
         {{Kind::MalformedCommand, 0}}, {}},
        {"the stream ends inside a move", kFirstSix, kGroup + "#0P15", {{0, kGroupValues, 45}},
         {{Kind::IncompleteCommand, 46}}, {}},
    };
    for (const protocolCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDecoded(c, DecodeOnTheLine(std::make_unique<CSsc32Decoder>(c.channels), 115200, c.stream));
    }
}

TEST(ControllerProtocols, TemplatesAt115200Baud)
{
    const std::string kCsv = "{p1},{p2},{p3},{p4},{p5},{p6}\\n";
    const std::string kCsvLine = "1500,1620,1480,1500,1390,1500\n";  // 30 bytes
    const std::string kBinary = "\\xFF\\xFF{S1}{S2}{S3}{S4}{S5}{S6}";
    // Big-endian, a 0xFF among them that is data, not a frame's start.
    const std::string kFrame("\xFF\xFF\x00\x00\x00\xFF\xFF\xFF\x80\x00\x12\x34\x7F\xFF", 14);
    const Values kFrameValues{0, 255, 65535, 32768, 0x1234, 0x7FFF};
    const struct {
        const char* name;
        std::string strTemplate;
        int nBits;
        std::string stream;
        std::vector<pose> poses;
        std::vector<fault> faults;
    } cases[] = {
        {"a CSV line of pulse widths", kCsv, 16, kCsvLine + kCsvLine, {{0, kGroupValues}, {30, kGroupValues}}, {}},
        {"a wrong byte in a number, then the next line", kCsv, 16, "1500,16x0,1480,1500,1390,1500\n" + kCsvLine,
         {{30, kGroupValues}}, {{Kind::MalformedCommand, 7}}},
        {"a line cut short", kCsv, 16, "1500,1620\n" + kCsvLine, {{10, kGroupValues}}, {{Kind::MalformedCommand, 9}}},
        {"a pulse width beyond 2500", kCsv, 16, "1500,2501,1480,1500,1390,1500\n",
         {{0, {1500, 2501, 1480, 1500, 1390, 1500}}}, {{Kind::ValueOutOfRange, 5}}},
        {"binary frames at 16 bits", kBinary, 16, kFrame + kFrame, {{0, kFrameValues}, {14, kFrameValues}}, {}},
        {"a frame whose second start byte is wrong", kBinary, 16, std::string("\xFF\x00", 2) + kFrame, {{2, kFrameValues}},
         {{Kind::MalformedCommand, 1}}},
        {"bytes before the frame", kBinary, 16, "ab" + kFrame, {{2, kFrameValues}}, {{Kind::StrayBytes, 0}}},
        {"a frame cut off at the end", kBinary, 16, kFrame + kFrame.substr(0, 5), {{0, kFrameValues}},
         {{Kind::IncompleteCommand, 14}}},
        {"hexadecimal at 12 bits, three digits", "#{x1}{x2}{x3}{x4}{x5}{x6}\\r", 12, "#000FFF8001237FF0AB\r",
         {{0, {0, 4095, 2048, 0x123, 0x7FF, 0x0AB}}}, {}},
        {"small hexadecimal letters are not the template's", "#{x1}{x2}{x3}{x4}{x5}{x6}\\r", 12,
         "#000fff8001237FF0AB\r", {}, {{Kind::MalformedCommand, 4}, {Kind::StrayBytes, 5}}},
        {"a servo without a placeholder, another twice", "{v1};{v1};{d3}\\n", 16, "100;101;9000\n",
         {{0, {100, -1, 9000, -1, -1, -1}}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::unique_ptr<CTemplateDecoder> decoder = CTemplateDecoder::Make(c.strTemplate, c.nBits, error);
        ASSERT_TRUE(decoder) << error;
        const decoded got = DecodeOnTheLine(std::move(decoder), 115200, c.stream);
        EXPECT_EQ(got.poses, c.poses);
        EXPECT_EQ(got.faults, c.faults) << testing::PrintToString(got.texts);
    }
}

TEST(ControllerProtocols, EveryBaudRateCarriesEachProtocol)
{
    const unsigned rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
    for (const unsigned nBaud : rates) {
        SCOPED_TRACE(nBaud);
        const decoded standard = DecodeOnTheLine(std::make_unique<CServoBatchDecoder>(), nBaud, UniformBatch(100));
        EXPECT_EQ(standard.poses, (std::vector<pose>{{0, {100, 100, 100, 100, 100, 100}}}));
        const decoded maestro =
            DecodeOnTheLine(std::make_unique<CMaestroDecoder>(kFirstSix, std::nullopt), nBaud, kMulti + kMulti);
        EXPECT_EQ(maestro.poses, (std::vector<pose>{{0, kQuarterValues}, {15, kQuarterValues}}));
        const decoded ssc32 = DecodeOnTheLine(std::make_unique<CSsc32Decoder>(kFirstSix), nBaud, kGroup);
        EXPECT_EQ(ssc32.poses, (std::vector<pose>{{0, kGroupValues, 45}}));
        std::string error;
        const decoded csv = DecodeOnTheLine(CTemplateDecoder::Make("{p1},{p2},{p3},{p4},{p5},{p6}\\n", 16, error), nBaud,
                                            "1500,1620,1480,1500,1390,1500\n");
        EXPECT_EQ(csv.poses, (std::vector<pose>{{0, kGroupValues}}));
        EXPECT_TRUE(standard.faults.empty() && maestro.faults.empty() && ssc32.faults.empty() && csv.faults.empty());
    }
}

TEST(ControllerProtocols, ValuesAreShownInEachProtocolsUnit)
{
    EXPECT_EQ(CServoBatchDecoder().FormatValue(98), "098");
    EXPECT_EQ(CMaestroDecoder(kFirstSix, std::nullopt).FormatValue(6481), "1620.25");
    EXPECT_EQ(CMaestroDecoder(kFirstSix, std::nullopt).FormatValue(6002), "1500.50");
    EXPECT_EQ(CSsc32Decoder(kFirstSix).FormatValue(1620), "1620");
}
