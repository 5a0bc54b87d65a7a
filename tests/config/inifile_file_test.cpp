#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <iterator>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "support/messagetexts.h"
#include "tempdir.h"

TEST(IniFileOnDisk, MissingFileShowsTheStatusMessageOnceAndAnExitWritesANewFile)
{
    CTempDir dir;
    CFakeMessageBox messages;
    const std::string path = dir.File("Kelmarind.ini");
    {
        CIniFile ini;
        ini.SetFileName(path);
        EXPECT_FALSE(ini.ReadFile());
        ASSERT_EQ(messages.Count(), 1u);
        EXPECT_EQ(messages.Messages()[0].text, IniReadErrorText(".GetStatus()", path));
        EXPECT_EQ(messages.Messages()[0].icon, MessageIcon::Error);
        EXPECT_EQ(ini.GetString("plattform", "position"), "");
        ini.SetFloat("plattform", "incr_rotation", 1.0f, true);
    }
    EXPECT_EQ(messages.Count(), 1u);
    EXPECT_EQ(ReadTextFile(path), "[plattform]\r\nincr_rotation=1\r\n\r\n");
}

TEST(IniFileOnDisk, UnopenableFileShowsTheOpenMessage)
{
    CTempDir dir;
    CFakeMessageBox messages;
    CIniFile ini;
    ini.SetFileName(dir.Path().string());  // a folder exists but is no file to read
    EXPECT_FALSE(ini.ReadFile());
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, IniReadErrorText(".open()", dir.Path().string()));
    ini.SetFileName("");
}

TEST(IniFileOnDisk, WriteReplacesTheFileAtomicallyAndKeepsItsMode)
{
    CTempDir dir;
    const std::string path = dir.File("Kelmarind.ini");
    WriteTextFile(path, "[old]\nk=v\n");
    chmod(path.c_str(), 0600);
    struct stat before;
    stat(path.c_str(), &before);

    CIniFile ini;
    ini.SetFileName(path);
    ini.SetString("new", "k", "v", true);
    ini.WriteFile();

    struct stat after;
    stat(path.c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file was renamed over the old one
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadTextFile(path), "[new]\r\nk=v\r\n\r\n");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(IniFileOnDisk, AFullDiskLeavesTheOldFileWhole)
{
    CTempDir dir;
    const std::string path = dir.File("Kelmarind.ini");
    WriteTextFile(path, "[old]\nk=v\n");

    CIniFile ini;
    ini.SetFileName(path);
    ini.SetString("new", "k", std::string(100000, 'x'), true);

    // A file size limit makes the write fail as a full disk would, even for root.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    ini.WriteFile();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadTextFile(path), "[old]\nk=v\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    ini.SetFileName("");
}

TEST(IniFileOnDisk, WritingThroughASymbolicLinkKeepsTheLink)
{
    CTempDir dir;
    const std::string real = dir.File("real.ini");
    const std::string link = dir.File("Kelmarind.ini");
    WriteTextFile(real, "");
    std::filesystem::create_symlink(real, link);
    CIniFile ini;
    ini.SetFileName(link);
    ini.SetString("a", "k", "v", true);
    ini.WriteFile();
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadTextFile(real), "[a]\r\nk=v\r\n\r\n");
}

TEST(IniFileOnDisk, AFileThatIsMostlyNotConfigurationIsReadWithOneWarning)
{
    struct {
        const char* name;
        std::string bytes;
        bool bWarned;
    } const cases[] = {
        {"configuration", "; comment\r\n[COM]\r\nport=2\r\n\r\n[3D]\r\nenable=0\r\n", false},
        {"empty", "", false},
        {"one stray line among keys", "[COM]\r\nport=2\r\nbaud=9600\r\nhello\r\n", false},
        {"zero bytes", std::string("[COM]\r\nport=2\r\nx\0y=1\r\n", 22), true},
        {"prose", "[COM]\r\nport=2\r\nDies ist ein Brief.\r\nMit Zeilen.\r\nOhne Gleichheitszeichen.\r\n", true},
        {"keys before any section", "port=2\r\nbaud=9600\r\n[COM]\r\n", true},
    };
    for (const auto& c : cases) {
        CTempDir dir;
        const std::string path = dir.File("Kelmarind.ini");
        WriteTextFile(path, c.bytes);
        CFakeMessageBox messages;
        CIniFile ini;
        ini.SetFileName(path);
        EXPECT_TRUE(ini.ReadFile()) << c.name;
        ASSERT_EQ(messages.Count(), c.bWarned ? 1u : 0u) << c.name;
        if (c.bWarned) {
            EXPECT_EQ(messages.Messages()[0].text.rfind(
                          "CIniFile::ReadFile()\n\n" + path + " ist keine lesbare Konfigurationsdatei: ", 0),
                      0u)
                << c.name;
            EXPECT_EQ(messages.Messages()[0].icon, MessageIcon::Warning) << c.name;
        }
        // What can be read is read as ever.
        if (c.bytes.rfind("[COM]\r\nport=2", 0) == 0) {
            EXPECT_EQ(ini.GetInt("COM", "port"), 2) << c.name;
        }
        ini.SetFileName("");
    }
}

TEST(IniFileOnDisk, AFileThatIsMostlyNotConfigurationIsKeptBeforeTheFirstWrite)
{
    const std::string prose = "[COM]\r\nport=2\r\nDies ist ein Brief.\r\nMit Zeilen.\r\nOhne Gleichheitszeichen.\r\n";
    const struct {
        const char* what;
        std::vector<std::string> earlierCopies;  // .orig, .orig.2, ... already there
        std::string keptAs;
    } cases[] = {
        {"first time", {}, "Kelmarind.ini.orig"},
        {"an earlier copy is never replaced", {"earlier"}, "Kelmarind.ini.orig.2"},
        {"nor are two", {"earlier", "earlier 2"}, "Kelmarind.ini.orig.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        const std::string path = dir.File("Kelmarind.ini");
        WriteTextFile(path, prose);
        for (std::size_t i = 0; i < c.earlierCopies.size(); ++i)
            WriteTextFile(path + ".orig" + (i ? "." + std::to_string(i + 1) : ""), c.earlierCopies[i]);
        const std::string kept = dir.File(c.keptAs);
        {
            CFakeMessageBox messages;
            CIniFile ini;
            ini.SetFileName(path);
            ASSERT_TRUE(ini.ReadFile());
            ASSERT_EQ(messages.Count(), 1u);
            EXPECT_NE(messages.Messages()[0].text.find("Vor dem ersten Speichern wird die Datei unverändert als "
                                                       + kept + " aufbewahrt."),
                      std::string::npos)
                << messages.Messages()[0].text;
            EXPECT_FALSE(std::filesystem::exists(kept));  // not before a write
            ini.WriteFile();
            EXPECT_EQ(ReadTextFile(kept), prose);
            EXPECT_EQ(ReadTextFile(path).rfind("[COM]\r\nport=2\r\n", 0), 0u);
            // Later writes of the same run keep the copy as it is.
            ini.SetString("COM", "port", "3", true);
            ini.WriteFile();
            EXPECT_EQ(ReadTextFile(kept), prose);
            EXPECT_EQ(messages.Count(), 1u);
        }
        // A later start reads configuration, warns of nothing, copies nothing.
        CFakeMessageBox messages;
        CIniFile later;
        later.SetFileName(path);
        ASSERT_TRUE(later.ReadFile());
        later.WriteFile();
        later.SetFileName("");
        EXPECT_EQ(messages.Count(), 0u);
        EXPECT_EQ(ReadTextFile(kept), prose);
        for (std::size_t i = 0; i < c.earlierCopies.size(); ++i)
            EXPECT_EQ(ReadTextFile(path + ".orig" + (i ? "." + std::to_string(i + 1) : "")), c.earlierCopies[i]);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}),
                  static_cast<long>(c.earlierCopies.size()) + 2);
    }
}

TEST(IniFileOnDisk, AReadOnlyProcessWritesNoFile)
{
    CTempDir dir;
    const std::string existing = dir.File("Kelmarind.ini");
    WriteTextFile(existing, "[COM]\r\nport=2\r\n");
    CFakeMessageBox messages;
    CIniFile::SetReadOnly(true);
    {
        CIniFile ini;
        ini.SetFileName(existing);
        ASSERT_TRUE(ini.ReadFile());
        ini.SetInt("COM", "port", 5, true);
        ini.WriteFile();
        CIniFile script;
        script.SetFileName(dir.File("recordfile.txt"));
        script.SetString("1", "x", "0", true);
        script.WriteFile();
    }  // and the stores' own writes as they go
    CIniFile::SetReadOnly(false);
    EXPECT_EQ(ReadTextFile(existing), "[COM]\r\nport=2\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("recordfile.txt")));
    EXPECT_EQ(messages.Count(), 0u);
}
