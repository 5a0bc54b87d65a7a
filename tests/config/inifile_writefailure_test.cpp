// A configuration that cannot be written is reported, and the file that was
// there stays whole.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "config/failurecause.h"
#include "config/inifile.h"
#include "fakemessagebox.h"
#include "tempdir.h"

TEST(IniFileWriteFailure, AFolderThatIsNotThereIsReportedWithTheCause)
{
    CTempDir dir;
    // The folder "gone" is never created, so no file can be made at this path.
    const std::string path = dir.File("gone/Kelmarind.ini");
    CFakeMessageBox messages;
    {
        CIniFile ini;
        ini.SetFileName(path);
        ini.SetString("COM", "port", "1", true);
        ini.WriteFile();
        ASSERT_EQ(messages.Count(), 1u);
        EXPECT_EQ(messages.Messages()[0].text,
                  "CIniFile::WriteFile()\n\nFehler beim Schreiben von " + path
                      + ".\nDie bisherige Datei bleibt unverändert.\nUrsache: " + path
                      + " ist nicht vorhanden. Abhilfe: Pfad prüfen.");
        EXPECT_EQ(messages.Messages()[0].icon, MessageIcon::Error);
        // Changes the name before the destructor runs, which would otherwise aim its write at the
        // missing folder again.
        ini.SetFileName("");
    }
    // Writing must report the missing folder, not create it.
    EXPECT_FALSE(std::filesystem::exists(dir.File("gone")));
}

TEST(IniFileWriteFailure, ARenameThatFailsKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    // A folder where the file should be: the rename over it fails.
    CTempDir dir;
    const std::string path = dir.File("Kelmarind.ini");
    std::filesystem::create_directory(path);
    // The file inside shows afterwards that the folder in the way kept its contents.
    WriteTextFile(dir.File("Kelmarind.ini/keep"), "old");
    CFakeMessageBox messages;
    {
        CIniFile ini;
        ini.SetFileName(path);
        ini.SetString("COM", "port", "1", true);
        ini.WriteFile();
        ini.SetFileName("");
    }
    // Counted after the store is gone, so the destructor must not have added a second report.
    ASSERT_EQ(messages.Count(), 1u);
    // Compares only the beginning; the cause that follows is left open.
    EXPECT_EQ(messages.Messages()[0].text.rfind("CIniFile::WriteFile()\n\nFehler beim Schreiben von " + path, 0), 0u);
    EXPECT_EQ(ReadTextFile(dir.File("Kelmarind.ini/keep")), "old");
    int entries = 0;
    // The iterator does not descend: the folder itself is the one entry, and a leftover temporary
    // file would make two.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(IniFileWriteFailure, TheCauseNamesTheWholeFolderOfARelativeName)
{
    // The store's file is usually "Kelmarind.ini" in the working folder;
    // "der Datenträger mit . ist voll" tells the user nothing.
    CTempDir dir;
    std::filesystem::create_directory(dir.File("sub"));
    // The working folder belongs to the whole process, so it is kept here and restored at the end,
    // before dir is removed.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    // Resolves symbolic links in the temporary path, so that it matches the name the system
    // reports for the working folder.
    const std::string folder = std::filesystem::canonical(dir.Path()).string();
    struct {
        // The error number is passed in directly, so no full or read-only disk is needed.
        int error;
        const char* name;
        std::string expected;
    } const cases[] = {
        {ENOSPC, "Kelmarind.ini",
         "Ursache: der Datenträger mit " + folder + " ist voll. Abhilfe: Platz schaffen (df -h " + folder
             + " zeigt ihn)."},
        {EROFS, "sub/recordfile.txt",
         "Ursache: " + folder + "/sub ist schreibgeschützt. Abhilfe: in einem beschreibbaren Ordner arbeiten."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileFailureCause(c.error, c.name), c.expected) << c.name;
    std::filesystem::current_path(before);
}
