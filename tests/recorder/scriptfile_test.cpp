// The script file through the configuration store: its exact format, the
// reader's rules, and the store's switch to the script file and back.

#include <gtest/gtest.h>

#include <filesystem>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "recorder/script.h"
#include "tempdir.h"

namespace {

// A configuration on disk and in the store, and a script file beside it.
class ScriptFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strConfig = m_dir.File("Kelmarind.ini");
        m_strScript = m_dir.File("recordfile.txt");
        WriteTextFile(m_strConfig, "[plattform]\r\nincr_translation=0.5\t; cm\r\n\r\n");
        m_ini.SetFileName(m_strConfig);
        ASSERT_TRUE(m_ini.ReadFile());
    }

    std::vector<scriptPartForHexapod> Load()
    {
        CScript script(m_strScript, false);
        script.LoadScript();
        std::vector<scriptPartForHexapod> parts = script.GetParts();
        script.DropRecording();
        return parts;
    }

    CTempDir m_dir;
    CFakeMessageBox m_messages;
    CIniFile m_ini;
    std::string m_strConfig;
    std::string m_strScript;
};

}  // namespace

TEST_F(ScriptFileTest, RecordedPartsAreWrittenExactlyAndReadBack)
{
    {
        CScript script(m_strScript, false);
        script.AddPart(1.5f, 21.0f, 0.0f, 10.0f, 355.0f, 0.0f, 1830);
        script.AddPart(0.1f, -2.5f, 12.345678f, 0.0f, 1e-7f, 359.5f, 2000);
        EXPECT_EQ(script.PartCount(), 2u);
    }
    EXPECT_EQ(ReadTextFile(m_strScript),
              "[1]\r\nx=1.5\r\ny=21\r\nz=0\r\nrx=10\r\nry=355\r\nrz=0\r\n"
              "starttime=1830\r\nendtime=0\r\nmovement_type=0\r\n\r\n"
              "[2]\r\nx=0.1\r\ny=-2.5\r\nz=12.3457\r\nrx=0\r\nry=1e-07\r\nrz=359.5\r\n"
              "starttime=2000\r\nendtime=0\r\nmovement_type=0\r\n\r\n");

    const std::vector<scriptPartForHexapod> parts = Load();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].x, 1.5f);
    EXPECT_EQ(parts[0].rx, 10.0f);
    EXPECT_EQ(parts[0].ry, 355.0f);
    EXPECT_EQ(parts[0].starttime, 1830);
    EXPECT_EQ(parts[1].z, 12.3457f);
    EXPECT_EQ(parts[1].ry, 1e-7f);
    EXPECT_EQ(parts[1].rz, 359.5f);
    EXPECT_EQ(parts[1].fuction, "");

    // The store is the configuration again, comment and all, and it was
    // saved before the switch.
    EXPECT_EQ(m_ini.GetFileName(), m_strConfig);
    EXPECT_EQ(m_ini.GetString("plattform", "incr_translation"), "0.5");
    EXPECT_FALSE(m_ini.SectionExists("1"));
    EXPECT_EQ(ReadTextFile(m_strConfig), "[plattform]\r\nincr_translation=0.5\t; cm\r\n\r\n");
    EXPECT_EQ(m_messages.Count(), 0u);
}

TEST_F(ScriptFileTest, TheReaderStopsAtTheFirstGapAndTakesWhatIsThere)
{
    WriteTextFile(m_strScript,
                  "[2]\n"
                  "y=2\n"
                  "fuction=wave ; hand-written\n"
                  "[1]\n"
                  "x=1.25\n"
                  "movement_type=10\n"
                  "endtime=300\n"
                  "colour=red\n"
                  "[notes]\n"
                  "x=99\n"
                  "[4]\n"
                  "x=4\n");
    const std::vector<scriptPartForHexapod> parts = Load();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].x, 1.25f);
    EXPECT_EQ(parts[0].movement_type, 10);
    EXPECT_EQ(parts[0].endtime, 300);
    EXPECT_EQ(parts[0].starttime, 0);
    EXPECT_EQ(parts[1].x, 0.0f);
    EXPECT_EQ(parts[1].y, 2.0f);
    EXPECT_EQ(parts[1].fuction, "wave");
    // Reading leaves the script file as it was.
    EXPECT_NE(ReadTextFile(m_strScript).find("colour=red"), std::string::npos);
}

TEST_F(ScriptFileTest, AMissingScriptFileIsReportedOnceAndGivesNoParts)
{
    EXPECT_TRUE(Load().empty());
    ASSERT_EQ(m_messages.Count(), 1u);
    EXPECT_NE(m_messages.Messages()[0].text.find(".GetStatus() von " + m_strScript), std::string::npos);
    EXPECT_EQ(m_ini.GetString("plattform", "incr_translation"), "0.5");
}

TEST_F(ScriptFileTest, TheConfigurationStaysInMemoryWhenItCannotBeReadBack)
{
    // A configuration "file" that is a folder: it can be neither written nor
    // read back, and reading it back would have left the store empty.
    const std::string folder = m_dir.File("config-folder");
    std::filesystem::create_directory(folder);
    m_ini.SetFileName(folder);
    m_ini.SetString("COM", "connect", "3", true);
    {
        CScript script(m_strScript, false);
        script.AddPart(1, 2, 3, 0, 0, 0, 10);
    }
    // The failed write of the configuration is told, then the store's "open" message.
    ASSERT_EQ(m_messages.Count(), 2u);
    EXPECT_EQ(m_messages.Messages()[0].text.rfind("CIniFile::WriteFile()\n\nFehler beim Schreiben von " + folder, 0), 0u);
    EXPECT_NE(m_messages.Messages()[1].text.find(".open() von " + folder), std::string::npos);
    EXPECT_EQ(m_ini.GetFileName(), folder);
    EXPECT_EQ(m_ini.GetString("plattform", "incr_translation"), "0.5");
    EXPECT_EQ(m_ini.GetString("COM", "connect"), "3");
    EXPECT_NE(ReadTextFile(m_strScript).find("x=1\r\n"), std::string::npos);
}

TEST_F(ScriptFileTest, WithoutAConfigurationFileNameNothingIsReadBackAndNothingLost)
{
    m_ini.SetFileName("");
    {
        CScript script(m_strScript, false);
        script.AddPart(1, 2, 3, 0, 0, 0, 10);
    }
    EXPECT_EQ(m_messages.Count(), 0u);
    EXPECT_EQ(m_ini.GetString("plattform", "incr_translation"), "0.5");
    EXPECT_EQ(m_ini.GetFileName(), "");
}
