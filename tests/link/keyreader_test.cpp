#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/virtualcontroller/keyreader.h"

namespace {

std::vector<int> Keys(const std::string& typed)
{
    CKeyReader reader;
    std::vector<int> keys;
    for (const char c : typed) {
        const int key = reader.Feed(c);
        if (key != CKeyReader::kNone)
            keys.push_back(key);
    }
    return keys;
}

}  // namespace

TEST(KeyReader, TypedKeysBecomeKeypadKeys)
{
    const struct {
        const char* name;
        std::string typed;
        std::vector<int> keys;
    } cases[] = {
        {"letters either case", "aMm", {'A', 'M', 'M'}},
        {"letters after m are not keys", "nz1", {}},
        {"cursor keys", "\x1b[D\x1b[C\x1b[A\x1b[B", {'A', 'B', 'C', 'D'}},
        {"application-mode cursor keys", "\x1bOD", {'A'}},
        {"page up, page down, home", "\x1b[5~\x1b[6~\x1b[H\x1b[1~", {'E', 'F', 'M', 'M'}},
        {"unknown sequence swallowed whole", "\x1b[15~a", {'A'}},
        {"escape then a letter", "\x1b" "b", {'B'}},
        {"space releases, q and Ctrl-D quit", " q\x04", {CKeyReader::kRelease, CKeyReader::kQuit, CKeyReader::kQuit}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Keys(c.typed), c.keys) << c.name;
}

TEST(KeyReader, LoneEscapeAtEndOfReadIsForgotten)
{
    CKeyReader reader;
    EXPECT_EQ(reader.Feed('\x1b'), CKeyReader::kNone);
    reader.EndOfRead();
    EXPECT_EQ(reader.Feed('['), CKeyReader::kNone);  // a plain '[' now, no sequence
    EXPECT_EQ(reader.Feed('D'), 'D');
}
