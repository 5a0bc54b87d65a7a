#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/remotekeypad.h"

namespace {

class RemoteKeypadTest : public ::testing::Test {
protected:
    RemoteKeypadTest()
    {
        m_keypad.SetHandler([this](const std::string& text) { m_messages.push_back(text); });
    }

    CRemoteKeypad m_keypad;
    std::vector<std::string> m_messages;
};

}  // namespace

TEST(RemoteKeypad, FramesMessagesByTheirBrackets)
{
    struct row {
        const char* bytes;
        std::vector<std::string> messages;
    };
    const row rows[] = {
        {"(KA0)", {"KA0"}},
        {"(KA0)(KA1)", {"KA0", "KA1"}},
        {"(KA0))", {"KA0", "KA0"}},    // a second ')' hands over the same text again
        {")", {""}},                   // a stray ')' hands over the empty text
        {"xy(KB0)zz", {"KB0"}},        // bytes outside a pair are ignored
        {"(KA(KC0)", {"KC0"}},         // '(' starts afresh
        {"()", {""}},
        {"(KA0", {}},                  // not finished yet
    };
    for (const row& r : rows) {
        CRemoteKeypad keypad;
        std::vector<std::string> got;
        keypad.SetHandler([&got](const std::string& text) { got.push_back(text); });
        keypad.Feed(r.bytes);
        EXPECT_EQ(got, r.messages) << r.bytes;
    }
}

TEST_F(RemoteKeypadTest, AMessageSplitAcrossReadsIsJoined)
{
    m_keypad.Feed("(K");
    m_keypad.Feed("A");
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(m_keypad.IsCollecting());
    EXPECT_EQ(m_keypad.Buffer(), "KA");
    m_keypad.Feed("0)");
    EXPECT_EQ(m_messages, std::vector<std::string>{"KA0"});
    // The buffer keeps the text until the next '('.
    EXPECT_EQ(m_keypad.Buffer(), "KA0");
    EXPECT_FALSE(m_keypad.IsCollecting());
}

TEST_F(RemoteKeypadTest, AnEndlessMessageIsDroppedAndTheLineRecovers)
{
    m_keypad.Feed("(");
    const std::string flood(1 << 20, 'x');
    m_keypad.Feed(flood);
    EXPECT_LE(m_keypad.Buffer().size(), CRemoteKeypad::kMaxMessage);
    EXPECT_FALSE(m_keypad.IsCollecting());

    m_keypad.Feed(")(KA0)");
    EXPECT_EQ(m_messages, (std::vector<std::string>{"", "KA0"}));
}

TEST_F(RemoteKeypadTest, AMessageOfExactlyTheLimitIsKept)
{
    const std::string longest(CRemoteKeypad::kMaxMessage, 'x');
    m_keypad.Feed("(" + longest + ")");
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], longest);

    m_keypad.Feed("(" + longest + "y)");
    EXPECT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[1], "");
}

TEST(RemoteKeypadDecode, PressesReleasesAndEverythingElse)
{
    using Kind = CRemoteKeypad::Kind;
    struct row {
        std::string text;
        Kind kind;
        int nCommand;
    };
    const row rows[] = {
        {"KA0", Kind::Press, 32778},
        {"KM0", Kind::Press, 32790},
        {"KN0", Kind::Press, 32791},                      // no command: only clears the button
        {"K@0", Kind::Press, 32777},
        {std::string("K\xC3" "0"), Kind::Press, 32713 - 61},  // taken as a signed byte
        {"KA1", Kind::Release, 0},
        {"KM1", Kind::Release, 0},
        {"KN1", Kind::None, 0},
        {"Ka1", Kind::None, 0},
        {"KA2", Kind::None, 0},
        {"kA0", Kind::None, 0},
        {"KA", Kind::None, 0},
        {"KA00", Kind::None, 0},
        {"", Kind::None, 0},
    };
    for (const row& r : rows) {
        const CRemoteKeypad::message m = CRemoteKeypad::Decode(r.text);
        EXPECT_EQ(m.kind, r.kind) << r.text;
        EXPECT_EQ(m.nCommand, r.nCommand) << r.text;
    }
}
