// Replacing a file whole, and what is left of a write killed in the short
// moment its temporary file has a name.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/inifile.h"
#include "config/replacefile.h"
#include "fakemessagebox.h"
#include "tempdir.h"

namespace {

std::set<std::string> Names(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A pid that no process has: a child that has ended and been reaped.
pid_t PidOfAnEndedProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

}  // namespace

TEST(ReplaceFile, ReplacesTheContentsKeepsTheModeAndLeavesNothingElse)
{
    CTempDir dir;
    const std::string path = dir.File("Kelmarind.ini");
    WriteTextFile(path, "old");
    chmod(path.c_str(), 0640);
    EXPECT_EQ(ReplaceFileContents(path, "new contents"), 0);
    EXPECT_EQ(ReadTextFile(path), "new contents");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Kelmarind.ini"});
}

// Read-only, or not even readable: a file the user may not write to keeps
// its bytes, although the folder would let a rename replace it. Root may
// write to any file, so there the write runs as an ordinary user.
TEST(ReplaceFile, AFileTheUserMayNotWriteToStaysAsItIs)
{
    for (const mode_t mode : {0444, 0000}) {
        SCOPED_TRACE(mode);
        CTempDir dir;
        const std::string path = dir.File("Kelmarind.ini");
        WriteTextFile(path, "[COM]\r\nport=1\r\n");
        chmod(path.c_str(), mode);
        const bool bRoot = geteuid() == 0;
        constexpr uid_t kNobody = 65534;
        if (bRoot) {
            ASSERT_EQ(chown(dir.Path().c_str(), kNobody, kNobody), 0);
        }
        const pid_t child = fork();
        if (child == 0) {
            if (bRoot && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
                _exit(100);
            _exit(ReplaceFileContents(path, "[COM]\r\nport=2\r\n"));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), EACCES);
        chmod(path.c_str(), 0644);
        EXPECT_EQ(ReadTextFile(path), "[COM]\r\nport=1\r\n");
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Kelmarind.ini"});
    }
}

TEST(ReplaceFile, OnlyTheTemporaryFilesOfEndedProcessesAreRemoved)
{
    CTempDir dir;
    const std::string dead = std::to_string(PidOfAnEndedProcess());
    const std::string alive = std::to_string(getppid());
    const std::set<std::string> kept = {
        "Kelmarind.ini",
        "Kelmarind.ini." + alive + "-0.tmp",    // another program writing now
        "Kelmarind.ini.bak",                    // the user's
        "Kelmarind.ini.12-x.tmp",               // not one of ours
        "recordfile.txt." + dead + "-0.tmp",    // another file's: its own write removes it
        "Kelmarind.ini.a1B2c3",                 // a named temporary file looks like a user's
    };
    for (const std::string& name : kept)
        WriteTextFile(dir.File(name), "[COM]\r\nport=1\r\n");
    WriteTextFile(dir.File("Kelmarind.ini." + dead + "-7.tmp"), "stale");
    WriteTextFile(dir.File("Kelmarind.ini." + std::to_string(getpid()) + "-99.tmp"), "stale, an earlier same pid");

    CFakeMessageBox messages;
    CIniFile ini;
    ini.SetFileName(dir.File("Kelmarind.ini"));
    EXPECT_TRUE(ini.ReadFile());  // the next start
    ini.SetFileName("");
    EXPECT_EQ(Names(dir.Path()), kept);
    EXPECT_EQ(messages.Count(), 0u);
}
