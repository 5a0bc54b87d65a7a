// One program at a time in a working folder: a second one learns who holds
// it and decides through the callback; a holder that dies frees the folder.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "config/folderlock.h"
#include "support/lockingchild.h"
#include "tempdir.h"

namespace {

std::string HostName()
{
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

// Another process that holds the folder's lock. The test's process has no
// other threads, so the child may allocate.
class CHoldingProcess : public CHoldingChild {
public:
    explicit CHoldingProcess(const std::string& folder)
        : CHoldingChild([&folder] {
              // Kept by the child until it ends.
              static CFolderLock lock;
              return lock.Acquire(folder, nullptr) == CFolderLock::Result::Held;
          })
    {
    }
};

}  // namespace

TEST(FolderLock, ASecondProgramIsToldWhoHoldsTheFolderAndDecides)
{
    const struct {
        bool bGoOn;
        CFolderLock::Result expected;
    } cases[] = {
        {true, CFolderLock::Result::ReadOnly},
        {false, CFolderLock::Result::Refused},
    };
    for (const auto& c : cases) {
        CTempDir dir;
        CHoldingProcess first(dir.Path().string());
        ASSERT_TRUE(first.Holds());

        std::vector<folderLockHolder> asked;
        CFolderLock second;
        EXPECT_EQ(second.Acquire(dir.Path().string(),
                                 [&](const folderLockHolder& holder) {
                                     asked.push_back(holder);
                                     return c.bGoOn;
                                 }),
                  c.expected);
        EXPECT_FALSE(second.Held());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].nPid, first.Pid());
        EXPECT_EQ(asked[0].strHost, HostName());
        // The holder's file is left as it was.
        EXPECT_EQ(ParseFolderLockHolder(ReadTextFile(dir.File(CFolderLock::kFileName))).nPid, first.Pid());
    }
}

TEST(FolderLock, AHolderThatIsKilledFreesTheFolder)
{
    CTempDir dir;
    CHoldingProcess first(dir.Path().string());
    ASSERT_TRUE(first.Holds());
    first.Kill();

    int nAsked = 0;
    CFolderLock next;
    EXPECT_EQ(next.Acquire(dir.Path().string(), [&](const folderLockHolder&) { return ++nAsked, false; }),
              CFolderLock::Result::Held);
    EXPECT_EQ(nAsked, 0);
    EXPECT_EQ(ParseFolderLockHolder(ReadTextFile(dir.File(CFolderLock::kFileName))).nPid, ::getpid());
}

TEST(FolderLock, TwoLocksInOneProcessExcludeEachOtherUntilTheFirstIsReleased)
{
    CTempDir dir;
    const std::string folder = dir.Path().string();
    CFolderLock first;
    ASSERT_EQ(first.Acquire(folder, nullptr), CFolderLock::Result::Held);
    CFolderLock second;
    EXPECT_EQ(second.Acquire(folder, nullptr), CFolderLock::Result::Refused);

    first.Release();
    EXPECT_FALSE(std::filesystem::exists(dir.File(CFolderLock::kFileName)));
    EXPECT_EQ(second.Acquire(folder, nullptr), CFolderLock::Result::Held);
    EXPECT_EQ(first.Acquire(folder, [](const folderLockHolder&) { return true; }), CFolderLock::Result::ReadOnly);
}

TEST(FolderLock, AFolderThatCannotHoldALockFileFailsWithoutAQuestion)
{
    CTempDir dir;
    int nAsked = 0;
    CFolderLock lock;
    EXPECT_EQ(lock.Acquire(dir.File("missing"), [&](const folderLockHolder&) { return ++nAsked, true; }),
              CFolderLock::Result::Failed);
    EXPECT_EQ(lock.Error(), ENOENT);
    EXPECT_EQ(nAsked, 0);
}

TEST(FolderLockHolder, IsReadFromTheLockFileText)
{
    const struct {
        std::string text;
        long nPid;
        std::string host;
    } cases[] = {
        {"1234 werkstatt\n", 1234, "werkstatt"},
        {"42\n", 42, ""},
        {"42", 42, ""},
        {"77  pc\r\n", 77, "pc"},
        {"", 0, ""},  // locked a moment ago, not written yet
        {"hexapod 12\n", 0, ""},
        {"-5 pc\n", 0, ""},
        {"99999999999999999999 pc\n", 0, ""},
    };
    for (const auto& c : cases) {
        const folderLockHolder holder = ParseFolderLockHolder(c.text);
        EXPECT_EQ(holder.nPid, c.nPid) << c.text;
        EXPECT_EQ(holder.strHost, c.host) << c.text;
    }
}
