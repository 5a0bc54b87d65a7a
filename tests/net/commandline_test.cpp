// The command connection's lines: what each becomes, and the reason a
// client gets for each line that is no command.

#include <gtest/gtest.h>

#include <string>

#include "net/commandline.h"

namespace {

// One row of the table test: a line as a client would send it, without its newline, and what
// parsing it must give.
struct lineCase {
    const char* line;
    commandVerb verb;
    const char* error;  // "" when the line is a command (or blank)
};

}  // namespace

TEST(CommandLineTest, EveryLineBecomesACommandOrAReason)
{
    // Rows cover upper and lower case verbs, runs of spaces and tabs between words, and a trailing
    // carriage return. 1e39 is refused because it lies beyond the largest finite float, about
    // 3.4e38. In the last row each of the two unprintable bytes comes back as a question mark, so
    // a reply doesn't echo raw bytes.
    const lineCase cases[] = {
        {"MOVE 0 21 0 0 0 5", commandVerb::Move, ""},
        {"move 0 21 0 0 0 5\r", commandVerb::Move, ""},
        {"  MOVEREL\t0.5 0 0 0 0 -1e-1 ", commandVerb::MoveRel, ""},
        {"HOME", commandVerb::Home, ""},
        {"pose?", commandVerb::PoseQuery, ""},
        {"STATUS?", commandVerb::StatusQuery, ""},
        {"RANGE?", commandVerb::RangeQuery, ""},
        {"STOP", commandVerb::Stop, ""},
        {"RELEASE", commandVerb::Release, ""},
        {"PLAY", commandVerb::Play, ""},
        {"RECORD", commandVerb::Record, ""},
        {"STOPREC", commandVerb::StopRec, ""},
        {"WATCH off", commandVerb::Watch, ""},
        {"QUIT", commandVerb::Quit, ""},
        {"", commandVerb::None, ""},
        {" \t\r", commandVerb::None, ""},
        {"MOVE 1 2 3", commandVerb::None, "MOVE takes 6 numbers"},
        {"MOVEREL 1 2 3 4 5 6 7", commandVerb::None, "MOVEREL takes 6 numbers"},
        {"MOVE 1 2 3 4 5 x", commandVerb::None, "not a number: x"},
        {"MOVE 1,5 2 3 4 5 6", commandVerb::None, "not a number: 1,5"},
        {"MOVE nan 2 3 4 5 6", commandVerb::None, "not a number: nan"},
        {"MOVE 1 2 3 4 5 -inf", commandVerb::None, "not a number: -inf"},
        {"MOVE 1e39 2 3 4 5 6", commandVerb::None, "not a number: 1e39"},
        {"HOME now", commandVerb::None, "HOME takes no arguments"},
        {"WATCH maybe", commandVerb::None, "WATCH takes ON or OFF"},
        {"AUTH", commandVerb::None, "AUTH takes the token"},
        {"FLY 1 2", commandVerb::None, "unknown command FLY"},
        {"\x01\xff", commandVerb::None, "unknown command ??"},
    };
    for (const lineCase& c : cases) {
        // A reason always goes with the verb None here, while a blank line gives None with an
        // empty reason; the two checks together tell those cases apart.
        const commandLine command = ParseCommandLine(c.line);
        EXPECT_EQ(command.verb, c.verb) << c.line;
        EXPECT_EQ(command.strError, c.error) << c.line;
    }
}

TEST(CommandLineTest, ArgumentsArriveInTheirOrder)
{
    const commandLine move = ParseCommandLine("MOVE -1.5 21 0.25 10 20 30");
    // These values are all exact in binary floating point, so comparing the arrays with == needs
    // no tolerance.
    const std::array<float, 6> expected = {-1.5f, 21.0f, 0.25f, 10.0f, 20.0f, 30.0f};
    EXPECT_EQ(move.numbers, expected);
    EXPECT_EQ(ParseCommandLine("AUTH s3cr3t").strToken, "s3cr3t");
    EXPECT_TRUE(ParseCommandLine("watch ON").bOn);
}

TEST(CommandLineTest, ALineLongerThanTheBoundIsRefusedWhole)
{
    // The command is 17 characters long, so the padding brings the line to exactly
    // kMaxCommandLine, the longest that is accepted.
    const std::string longest = "MOVE 0 21 0 0 0 0" + std::string(kMaxCommandLine - 17, ' ');
    EXPECT_EQ(ParseCommandLine(longest).verb, commandVerb::Move);
    // A trailing carriage return does not count towards the bound, but a trailing space does, as
    // the next check shows.
    EXPECT_EQ(ParseCommandLine(longest + "\r").verb, commandVerb::Move);
    EXPECT_EQ(ParseCommandLine(longest + " ").strError, "line too long");
}
