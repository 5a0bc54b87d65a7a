// Where the real program works: started from the desktop menu it makes the
// user's own folder with the demo in it and reuses it; given a folder it
// works there.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/workingfolder.h"
#include "support/programrun.h"
#include "tempdir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program's own screenshot aid ends it once the scene is drawn, as the
// user would close it (the configuration is written back).
int StartProgram(const std::vector<std::string>& args, const std::string& home, const std::string& shot,
                 const std::string& workingDir)
{
    std::vector<std::string> argv{KELMARIND_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, workingDir,
                      {{"HOME", home.c_str()},
                       {"XDG_DATA_HOME", nullptr},
                       {"KELMARIND_SCREENSHOT", shot.c_str()},
                       {"KELMARIND_SCREENSHOT_DELAY", "300"}},
                      120s);
}

// The program wrote the file itself: a whole-line comment is gone and the
// file is newer than the geometry beside it.
void ExpectRewrittenByTheProgram(const fs::path& folder)
{
    const std::string text = ReadTextFile((folder / "Kelmarind.ini").string());
    EXPECT_EQ(text.find("; a comment the program drops"), std::string::npos);
    EXPECT_NE(text.find("[plattform]"), std::string::npos);
    EXPECT_GT(fs::last_write_time(folder / "Kelmarind.ini"), fs::last_write_time(folder / "Geometrie" / "servo.stl"));
}

}  // namespace

TEST(DesktopStart, MakesTheUsersFolderWithTheDemoAndReusesItNextTime)
{
    CTempDir home;
    const fs::path folder = home.Path() / ".local/share/kelmarind";
    const std::string shot = home.File("shot.png");

    ASSERT_EQ(StartProgram({"--desktop"}, home.Path().string(), shot, "/"), 0);
    EXPECT_TRUE(fs::exists(shot));
    for (const char* stl : {"grundplatte.stl", "hebel.stl", "plattform.stl", "servo.stl"})
        EXPECT_TRUE(fs::exists(folder / "Geometrie" / stl)) << stl;
    ExpectRewrittenByTheProgram(folder);

    // The user's own settings stay: the demo is not copied over them again.
    const std::string ini = (folder / "Kelmarind.ini").string();
    WriteTextFile(ini, "; a comment the program drops\r\n" + ReadTextFile(ini) + "[mine]\r\nkept=1\r\n\r\n");
    fs::remove(shot);
    ASSERT_EQ(StartProgram({"--desktop"}, home.Path().string(), shot, "/"), 0);
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_NE(ReadTextFile(ini).find("[mine]\r\nkept=1\r\n"), std::string::npos);
    ExpectRewrittenByTheProgram(folder);
}

TEST(DesktopStart, AFolderOnTheCommandLineIsWhereTheProgramWorks)
{
    CTempDir home;
    CTempDir work;
    fs::copy(KELMARIND_EXAMPLES_DIR, work.Path(), fs::copy_options::recursive);
    const std::string ini = work.File("Kelmarind.ini");
    WriteTextFile(ini, "; a comment the program drops\r\n" + ReadTextFile(ini));

    // Started elsewhere, and with --desktop too: the folder given wins.
    ASSERT_EQ(StartProgram({"--desktop", work.Path().string()}, home.Path().string(), home.File("shot.png"), "/"), 0);
    ExpectRewrittenByTheProgram(work.Path());
    EXPECT_FALSE(fs::exists(home.Path() / ".local/share/kelmarind"));
}

TEST(WorkingFolderArguments, AreReadAsDocumented)
{
    using Kind = workingFolderChoice::Kind;
    const struct {
        std::vector<std::string> args;
        Kind kind;
        std::string folder;
    } cases[] = {
        {{}, Kind::Current, ""},
        {{"--desktop"}, Kind::Desktop, ""},
        {{"/tmp/x"}, Kind::Folder, "/tmp/x"},
        {{"/tmp/x", "--desktop"}, Kind::Folder, "/tmp/x"},
        {{"--help"}, Kind::Help, ""},
        {{"--version"}, Kind::Version, ""},
        {{"--bogus"}, Kind::Error, ""},
        {{"a", "b"}, Kind::Error, ""},
    };
    for (const auto& c : cases) {
        const workingFolderChoice choice = ChooseWorkingFolder(c.args);
        EXPECT_EQ(choice.kind, c.kind) << testing::PrintToString(c.args);
        if (c.kind == Kind::Folder) {
            EXPECT_EQ(choice.folder, c.folder);
        }
    }
}
