// Two programs in one working folder: the second is told which process holds
// it and either ends or runs read-only, writing nothing of the folder.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/workingfolder.h"
#include "appfixture.h"
#include "config/folderlock.h"
#include "config/inifile.h"
#include "programprocess.h"
#include "support/polluntil.h"
#include "support/runtool.h"

namespace {

using namespace std::chrono_literals;

class WorkingFolderLock : public CAppFixture {
protected:
    ~WorkingFolderLock() override { CIniFile::SetReadOnly(false); }

    // The question the second program asked; it must be the only message.
    std::string Question()
    {
        EXPECT_EQ(m_box.Count(), 1u);
        if (m_box.Count() == 0)
            return {};
        const CFakeMessageBox::Shown shown = m_box.Messages()[0];
        EXPECT_EQ(shown.icon, MessageIcon::Question);
        EXPECT_EQ(shown.buttons, MessageButtons::YesNoDefaultNo);
        return shown.text;
    }

    // The first program in this folder; another lock object is another
    // holder, as another process would be.
    CFolderLock m_first;
};

}  // namespace

TEST_F(WorkingFolderLock, TheFirstProgramTakesTheFolderWithoutAQuestion)
{
    CFolderLock lock;
    EXPECT_TRUE(LockWorkingFolder(lock));
    EXPECT_TRUE(lock.Held());
    EXPECT_FALSE(CIniFile::ReadOnly());
    EXPECT_EQ(m_box.Count(), 0u);
}

TEST_F(WorkingFolderLock, TheSecondProgramSaysWhoHoldsTheFolderAndEndsOnNo)
{
    ASSERT_EQ(m_first.Acquire(m_dir.Path().string(), nullptr), CFolderLock::Result::Held);
    m_box.ScriptAnswer(MessageAnswer::No);
    CFolderLock second;
    EXPECT_FALSE(LockWorkingFolder(second));
    const std::string text = Question();
    EXPECT_NE(text.find("Im Arbeitsordner " + std::filesystem::current_path().string() + " arbeitet schon Kelmarind (Prozess "
                        + std::to_string(::getpid()) + " auf "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Trotzdem schreibgeschützt starten?"), std::string::npos) << text;
    EXPECT_FALSE(CIniFile::ReadOnly());
}

TEST_F(WorkingFolderLock, ASecondProgramRunReadOnlyWritesNothingOfTheFolder)
{
    CopyDemo();
    const std::string before = ReadTextFile(Ini());
    ASSERT_EQ(m_first.Acquire(m_dir.Path().string(), nullptr), CFolderLock::Result::Held);
    m_box.ScriptAnswer(MessageAnswer::Yes);
    CFolderLock second;
    ASSERT_TRUE(LockWorkingFolder(second));
    Question();

    ASSERT_TRUE(Start());
    // What the user changes is not saved: neither at exit nor by a recording.
    m_app->m_iniFile.SetInt("COM", "port", 7, true);
    Frame().OnCommand(32940);  // record
    Frame().OnCommand(32778);  // a move to the left
    Frame().OnCommand(32942);  // stop
    Stop();
    EXPECT_EQ(ReadTextFile(Ini()), before);
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("recordfile.txt")));
}

TEST_F(WorkingFolderLock, TheRealProgramAsTheSecondEndsWhenTheUserSaysNo)
{
    CopyDemo();
    const std::string before = ReadTextFile(Ini());
    ASSERT_EQ(m_first.Acquire(m_dir.Path().string(), nullptr), CFolderLock::Result::Held);
    CProgram second(m_dir.Path());
    ASSERT_TRUE(second.Started());
    // Its only window is the question; Enter takes its default, No.
    std::string question;
    ASSERT_TRUE(PollUntil([&] {
        question = ToolOutput("xdotool search --onlyvisible --pid " + std::to_string(second.Pid()));
        return !question.empty();
    })) << "the question did not appear";
    question = question.substr(0, question.find('\n'));
    ASSERT_TRUE(PollUntil([&] { return RunTool("xdotool windowfocus --sync " + question); }))
        << "the question did not take the focus";
    ASSERT_TRUE(RunTool("xdotool key Return"));
    EXPECT_EQ(second.WaitForExit(30s), 1);
    EXPECT_EQ(ReadTextFile(Ini()), before);
    EXPECT_EQ(ParseFolderLockHolder(ReadTextFile(m_dir.File(CFolderLock::kFileName))).nPid, ::getpid());
}
