#include <gtest/gtest.h>

#include "config/inifile.h"
#include "input/keybindings.h"
#include "tempdir.h"

namespace {

class KeyBindings : public ::testing::Test {
protected:
    void SetUp() override { theKeyBindings.fill(-1); }
    void TearDown() override { theKeyBindings.fill(0); }

    CTempDir dir;
};

}  // namespace

TEST_F(KeyBindings, WithoutSectionKeyboardEveryEntryIsZero)
{
    {
        CIniFile ini;
        ini.SetString("plattform", "incr_translation", "1", true);
        LoadKeyBindings();
        for (int nKey : theKeyBindings)
            EXPECT_EQ(nKey, 0);
    }
    // No store at all: the same.
    theKeyBindings.fill(-1);
    LoadKeyBindings();
    for (int nKey : theKeyBindings)
        EXPECT_EQ(nKey, 0);
}

TEST_F(KeyBindings, EachKeyLandsInItsEntryAndMissingKeysAreZero)
{
    const std::string path = dir.File("Kelmarind.ini");
    WriteTextFile(path,
                  "[keyboard]\r\n"
                  "zeroposition=96\r\n"
                  "left=37\r\n"
                  "rightback=188\r\n"
                  "leftback=190\r\n"
                  "up=116\r\n");
    CIniFile ini;
    ini.SetFileName(path);
    ASSERT_TRUE(ini.ReadFile());
    LoadKeyBindings();
    const std::array<int, KEY_BINDING_COUNT> expected = {37, 0, 116, 0, 0, 0, 190, 188, 0, 0, 0, 0, 96};
    EXPECT_EQ(theKeyBindings, expected);
    ini.SetFileName("");
}

TEST_F(KeyBindings, SaveWritesTheFileAtOnceAndALaterStartLoadsTheSameKeys)
{
    const std::string path = dir.File("Kelmarind.ini");
    const std::array<int, KEY_BINDING_COUNT> keys = {37, 39, 38, 40, 33, 34, 65, 68, 87, 83, 186, 222, 116};
    {
        CIniFile ini;
        ini.SetFileName(path);
        theKeyBindings = keys;
        SaveKeyBindings();
        EXPECT_EQ(ReadTextFile(path),
                  "[keyboard]\r\n"
                  "left=37\r\nright=39\r\nup=38\r\ndown=40\r\nfront=33\r\nback=34\r\n"
                  "leftback=65\r\nrightback=68\r\nbackdown=87\r\nfrontdown=83\r\n"
                  "leftdown=186\r\nrightdown=222\r\nzeroposition=116\r\n\r\n");
        ini.SetFileName("");
    }
    theKeyBindings.fill(0);
    CIniFile restarted;
    restarted.SetFileName(path);
    ASSERT_TRUE(restarted.ReadFile());
    LoadKeyBindings();
    EXPECT_EQ(theKeyBindings, keys);
    restarted.SetFileName("");
}
