// The store finds names through an index beside its ordered lists; these
// cases change the lists where the index must follow (deletions in the
// middle, names coming back, a cleared store read again) and check both the
// bytes written and that every name written is found with its value.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "tempdir.h"

namespace {

// Every entry the store lists is found by its names, with the value listed.
void ExpectEveryEntryFound(const CIniFile& ini, const std::string& caseName)
{
    for (std::size_t s = 0; s < ini.Sections().size(); ++s) {
        const std::string& section = ini.Sections()[s];
        EXPECT_TRUE(ini.SectionExists(section)) << caseName << ": [" << section << "]";
        const CIniFile::key& entries = ini.Keys()[s];
        for (std::size_t k = 0; k < entries.name.size(); ++k) {
            EXPECT_TRUE(ini.KeyExists(section, entries.name[k])) << caseName << ": " << entries.name[k];
            EXPECT_EQ(ini.GetString(section, entries.name[k]), entries.value[k]) << caseName << ": " << entries.name[k];
        }
    }
}

}  // namespace

TEST(IniFileIndex, NamesAreFoundAndWrittenInOrderAfterEveryChange)
{
    const std::string file = "[a]\nx=1\ny=2\nz=3\n[b]\nk=4\n[c]\nk=5 ;five\nm=6\n";
    struct Case {
        const char* name;
        std::function<void(CIniFile&)> change;
        const char* written;
    } cases[] = {
        {"a key in the middle deleted",
         [](CIniFile& ini) { EXPECT_TRUE(ini.DeleteKey("a", "y")); },
         "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\nk=4\r\n\r\n[c]\r\nk=5\t;five\r\nm=6\r\n\r\n"},
        {"a deleted key set again goes to the end of its section",
         [](CIniFile& ini) {
             ini.DeleteKey("a", "x");
             ini.SetString("a", "x", "7", true);
             ini.SetString("a", "z", "8", false);
         },
         "[a]\r\ny=2\r\nz=8\r\nx=7\r\n\r\n[b]\r\nk=4\r\n\r\n[c]\r\nk=5\t;five\r\nm=6\r\n\r\n"},
        {"a section in the middle deleted",
         [](CIniFile& ini) {
             EXPECT_TRUE(ini.DeleteSection("b"));
             EXPECT_FALSE(ini.KeyExists("b", "k"));
             ini.SetComment("c", "m", "six");
         },
         "[a]\r\nx=1\r\ny=2\r\nz=3\r\n\r\n[c]\r\nk=5\t;five\r\nm=6\t;six\r\n\r\n"},
        {"the first section deleted and made again goes last",
         [](CIniFile& ini) {
             ini.DeleteSection("a");
             ini.SetString("a", "y", "9", true);
             ini.SetString("c", "k", "10", false);
         },
         "[b]\r\nk=4\r\n\r\n[c]\r\nk=10\t;five\r\nm=6\r\n\r\n[a]\r\ny=9\r\n\r\n"},
        {"a section emptied keeps its place for a new key",
         [](CIniFile& ini) {
             ini.DeleteKey("b", "k");
             ini.SetString("b", "n", "11", true);
         },
         "[a]\r\nx=1\r\ny=2\r\nz=3\r\n\r\n[b]\r\nn=11\r\n\r\n[c]\r\nk=5\t;five\r\nm=6\r\n\r\n"},
        {"every key of a section deleted from the front",
         [](CIniFile& ini) {
             for (const char* key : {"x", "y", "z"}) {
                 EXPECT_TRUE(ini.DeleteKey("a", key));
                 EXPECT_FALSE(ini.DeleteKey("a", key));
             }
         },
         "[b]\r\nk=4\r\n\r\n[c]\r\nk=5\t;five\r\nm=6\r\n\r\n"},
        {"cleared and read again: only the file",
         [](CIniFile& ini) {
             ini.SetString("d", "only", "memory", true);
             ini.Clear();
             EXPECT_FALSE(ini.SectionExists("a"));
             EXPECT_FALSE(ini.KeyExists("d", "only"));
             EXPECT_TRUE(ini.ReadFile());
         },
         "[a]\r\nx=1\r\ny=2\r\nz=3\r\n\r\n[b]\r\nk=4\r\n\r\n[c]\r\nk=5\t;five\r\nm=6\r\n\r\n"},
    };
    for (const Case& c : cases) {
        CTempDir dir;
        CFakeMessageBox messages;
        CIniFile ini;
        ini.SetFileName(dir.File("Kelmarind.ini"));
        WriteTextFile(ini.GetFileName(), file);
        ASSERT_TRUE(ini.ReadFile()) << c.name;
        c.change(ini);
        ExpectEveryEntryFound(ini, c.name);
        ini.WriteFile();
        EXPECT_EQ(ReadTextFile(ini.GetFileName()), c.written) << c.name;
        EXPECT_TRUE(messages.Messages().empty()) << c.name;
    }
}

TEST(IniFileIndex, ALongFileKeepsItsOrderAndEveryValue)
{
    // Names that collide in no way a list would notice, in an order no
    // sorted or hashed listing would give back: only the file's order.
    CTempDir dir;
    std::string file;
    std::string written;
    for (int s = 0; s < 50; ++s) {
        const std::string section = std::to_string((s * 37) % 50);
        file += "[" + section + "]\n";
        written += "[" + section + "]\r\n";
        for (int k = 0; k < 200; ++k) {
            const std::string key = "k" + std::to_string((k * 71) % 200);
            file += key + "=" + section + "/" + key + "\n";
            written += key + "=" + section + "/" + key + "\r\n";
        }
        written += "\r\n";
    }
    CFakeMessageBox messages;
    CIniFile ini;
    ini.SetFileName(dir.File("Kelmarind.ini"));
    WriteTextFile(ini.GetFileName(), file);
    ASSERT_TRUE(ini.ReadFile());
    EXPECT_EQ(ini.GetString("13", "k170"), "13/k170");
    ExpectEveryEntryFound(ini, "long file");
    ini.WriteFile();
    EXPECT_EQ(ReadTextFile(ini.GetFileName()), written);
}

TEST(IniFileIndex, AReadThatGivesUpStopsBetweenLinesWithoutAWord)
{
    CTempDir dir;
    std::string file = "[s]\n";
    for (int k = 0; k < 100000; ++k)
        file += "k" + std::to_string(k) + "=" + std::to_string(k) + "\n";
    const std::string path = dir.File("recordfile.txt");
    WriteTextFile(path, file);

    struct Case {
        const char* name;
        long nAnswersBeforeGivingUp;  // -1: never gives up
        bool bRead;
    } cases[] = {
        {"gives up at the first question", 0, false},
        {"gives up later", 3, false},
        {"never gives up", -1, true},
    };
    for (const Case& c : cases) {
        CFakeMessageBox messages;
        CIniFile ini;
        ini.SetFileName(path);
        long nAsked = 0;
        const bool bRead = ini.ReadFile([&] { return nAsked++ == c.nAnswersBeforeGivingUp; });
        EXPECT_EQ(bRead, c.bRead) << c.name;
        EXPECT_GT(nAsked, c.nAnswersBeforeGivingUp) << c.name;
        EXPECT_EQ(ini.KeyExists("s", "k99999"), c.bRead) << c.name;
        EXPECT_EQ(ini.GetString("s", "k0"), "0") << c.name;  // what came before stays
        EXPECT_TRUE(messages.Messages().empty()) << c.name;
        ini.SetFileName("");
    }
}

TEST(IniFileIndex, ALongSectionKeepsItsNamesThroughDeletions)
{
    // 40 keys: past the few a section searches in order. Deleted from both
    // ends and the middle, down to fewer than that, and grown again.
    CTempDir dir;
    CFakeMessageBox messages;
    CIniFile ini;
    ini.SetFileName(dir.File("Kelmarind.ini"));
    std::vector<std::string> kept;
    for (int k = 0; k < 40; ++k) {
        kept.push_back("k" + std::to_string(k));
        ini.SetString("s", kept.back(), kept.back(), true);
    }
    const auto remove = [&](std::string name) {
        EXPECT_TRUE(ini.DeleteKey("s", name)) << name;
        kept.erase(std::find(kept.begin(), kept.end(), name));
        ExpectEveryEntryFound(ini, "after deleting " + name);
        EXPECT_FALSE(ini.KeyExists("s", name)) << name;
    };
    for (const char* name : {"k0", "k39", "k20"})
        remove(name);
    ini.SetString("s", "k20", "k20", true);
    kept.push_back("k20");
    while (kept.size() > 5)
        remove(kept[kept.size() / 2]);  // a copy: the entry goes
    for (int k = 40; k < 60; ++k) {
        kept.push_back("k" + std::to_string(k));
        ini.SetString("s", kept.back(), kept.back(), true);
    }
    ExpectEveryEntryFound(ini, "grown again");

    std::string written = "[s]\r\n";
    for (const std::string& name : kept)
        written += name + "=" + name + "\r\n";
    ini.WriteFile();
    EXPECT_EQ(ReadTextFile(ini.GetFileName()), written + "\r\n");
}
