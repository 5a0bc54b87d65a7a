#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tools/virtualcontroller/servobatchdecoder.h"
#include "support/servobatch.h"

namespace {

using Kind = decodeError::Kind;
using Values = std::array<int, 6>;

const std::string kGood = "(m0105)(m1098)(m2102)(m3100)(m4097)(m5101)";
const Values kGoodValues{105, 98, 102, 100, 97, 101};

struct Decoded {
    std::vector<Values> batches;
    std::vector<Kind> errors;
};

Decoded Decode(const std::vector<std::string>& pieces)
{
    CServoBatchDecoder decoder;
    for (const std::string& piece : pieces)
        decoder.Feed(piece.data(), piece.size());
    decoder.Flush();
    Decoded out;
    for (const servoBatch& batch : decoder.TakeBatches())
        out.batches.push_back(batch.values);
    for (const decodeError& error : decoder.TakeErrors())
        out.errors.push_back(error.kind);
    return out;
}

}  // namespace

TEST(ServoBatchDecoder, TableOfStreams)
{
    const std::string interleaved = kGood.substr(0, 10) + UniformBatch(200) + kGood.substr(10);
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<Values> batches;
        std::vector<Kind> errors;
    } cases[] = {
        {"one good batch", {kGood}, {kGoodValues}, {}},
        {"two batches in one read", {kGood + UniformBatch(10)}, {kGoodValues, Values{10, 10, 10, 10, 10, 10}}, {}},
        {"limits 010 and 200 are fine", {UniformBatch(10) + UniformBatch(200)}, {Values{10, 10, 10, 10, 10, 10}, Values{200, 200, 200, 200, 200, 200}}, {}},
        {"garbage before a batch", {"xy\r\n" + kGood}, {kGoodValues}, {Kind::StrayBytes}},
        {"garbage at the end", {kGood + "zz"}, {kGoodValues}, {Kind::StrayBytes}},
        // The rest of the cut batch reads as commands on their own.
        {"two writers interleaved", {interleaved}, {Values{200, 200, 200, 200, 200, 200}},
         {Kind::MalformedCommand, Kind::StrayBytes}},
        {"value out of range", {"(m0009)(m1201)(m2100)(m3100)(m4100)(m5100)"}, {Values{9, 201, 100, 100, 100, 100}},
         {Kind::ValueOutOfRange, Kind::ValueOutOfRange}},
        {"servo 6 does not exist", {"(m6100)" + kGood}, {kGoodValues}, {Kind::MalformedCommand, Kind::StrayBytes}},
        {"wrong command letter", {"(x0100)" + kGood}, {kGoodValues}, {Kind::MalformedCommand, Kind::StrayBytes}},
        {"batch cut short by the next", {"(m0100)(m1100)(m2100)" + kGood}, {kGoodValues}, {Kind::IncompleteBatch}},
        {"servo skipped", {"(m0100)(m2100)(m3100)(m4100)(m5100)" + kGood}, {kGoodValues}, {Kind::OutOfOrder}},
        {"stream ends inside a command", {kGood + "(m01"}, {kGoodValues}, {Kind::IncompleteCommand}},
        {"stream ends inside a batch", {kGood + "(m0100)(m1100)"}, {kGoodValues}, {Kind::IncompleteBatch}},
        {"long noise reported in bounded pieces", {std::string(200, 'x')}, {},
         {Kind::StrayBytes, Kind::StrayBytes, Kind::StrayBytes, Kind::StrayBytes}},
    };
    for (const auto& c : cases) {
        const Decoded decoded = Decode(c.pieces);
        EXPECT_EQ(decoded.batches, c.batches) << c.name;
        EXPECT_EQ(decoded.errors, c.errors) << c.name;
    }
}

// The servo tester sends one command at a time: each is a command on its own
// with its value, never a broken batch.
TEST(ServoBatchDecoder, CommandsOnTheirOwnCarryTheirValues)
{
    using Command = std::pair<int, int>;  // servo, value
    const struct {
        const char* name;
        std::string stream;
        bool bQuiet;  // the line falls silent before the end
        std::vector<Command> commands;
        std::vector<Values> batches;
        std::vector<Kind> errors;
    } cases[] = {
        {"one for servo 2", "(m2100)", false, {{2, 100}}, {}, {}},
        {"servo 0 again and again", "(m0100)(m0101)(m0102)", false, {{0, 100}, {0, 101}, {0, 102}}, {}, {}},
        {"servo 0, then the line is quiet", "(m0123)", true, {{0, 123}}, {}, {}},
        {"between batches", kGood + "(m3120)(m0050)" + kGood, false, {{3, 120}, {0, 50}}, {kGoodValues, kGoodValues}, {}},
        {"out of range is still said", "(m4250)", false, {{4, 250}}, {}, {Kind::ValueOutOfRange}},
        {"a batch cut short is still an error", "(m0100)(m1100)" + kGood, false, {}, {kGoodValues},
         {Kind::IncompleteBatch}},
    };
    for (const auto& c : cases) {
        CServoBatchDecoder decoder;
        decoder.Feed(c.stream.data(), c.stream.size());
        if (c.bQuiet) {
            decoder.LineQuiet();
        } else {
            decoder.Flush();
        }
        std::vector<Command> commands;
        for (const servoCommand& command : decoder.TakeCommands())
            commands.emplace_back(command.nServo, command.nValue);
        std::vector<Values> batches;
        for (const servoBatch& batch : decoder.TakeBatches())
            batches.push_back(batch.values);
        std::vector<Kind> errors;
        for (const decodeError& error : decoder.TakeErrors())
            errors.push_back(error.kind);
        EXPECT_EQ(commands, c.commands) << c.name;
        EXPECT_EQ(batches, c.batches) << c.name;
        EXPECT_EQ(errors, c.errors) << c.name;
    }
}

TEST(ServoBatchDecoder, BatchSplitAnywhereAcrossReadsDecodesTheSame)
{
    for (std::size_t cut = 1; cut < kGood.size(); ++cut) {
        const Decoded decoded = Decode({kGood.substr(0, cut), kGood.substr(cut)});
        EXPECT_EQ(decoded.batches, std::vector<Values>{kGoodValues}) << "cut at " << cut;
        EXPECT_TRUE(decoded.errors.empty()) << "cut at " << cut;
    }
    std::vector<std::string> bytes;
    for (const char c : kGood)
        bytes.emplace_back(1, c);
    EXPECT_EQ(Decode(bytes).batches, std::vector<Values>{kGoodValues});
}

TEST(ServoBatchDecoder, ErrorsCarryOffsetAndReadableText)
{
    CServoBatchDecoder decoder;
    const std::string stream = "\x01(m0100)(m1(m0100)";
    decoder.Feed(stream.data(), stream.size());
    const std::vector<decodeError> errors = decoder.TakeErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].offset, 0u);
    EXPECT_EQ(errors[0].text, "stray bytes \"\\x01\"");
    EXPECT_EQ(errors[1].offset, 8u);
    EXPECT_EQ(errors[1].text, "malformed command \"(m1\"");
    EXPECT_EQ(decoder.CurrentValues()[0], 100);
    EXPECT_EQ(decoder.CurrentValues()[1], -1);
}

TEST(ServoBatchDecoder, BatchesAreNumberedFromOne)
{
    CServoBatchDecoder decoder;
    const std::string stream = kGood + kGood;
    decoder.Feed(stream.data(), stream.size());
    const std::vector<servoBatch> batches = decoder.TakeBatches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].number, 1u);
    EXPECT_EQ(batches[1].number, 2u);
    EXPECT_TRUE(decoder.TakeBatches().empty());
}
