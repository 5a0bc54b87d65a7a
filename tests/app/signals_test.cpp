#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "programprocess.h"
#include "support/polluntil.h"
#include "support/runtool.h"
#include "tempdir.h"

using namespace std::chrono_literals;

namespace {

// A configuration the program rewrites in its own form at exit.
const std::string kConfiguration = "[COM]\nport=0\nconnect=0\n\n\n[3D]\ninit=0\n";

// The program's windows that are shown, one number a line; empty when none.
std::string VisibleWindows(const CProgram& program)
{
    return ToolOutput("xdotool search --onlyvisible --pid " + std::to_string(program.Pid()));
}

// The program's shown top-level windows of one kind ("NORMAL" for the main
// window, "DIALOG" for a box), as the window system knows them.
std::vector<std::string> ShownWindowsOfType(const CProgram& program, const std::string& type)
{
    std::vector<std::string> found;
    std::istringstream windows(
        ToolOutput("xdotool search --maxdepth 1 --onlyvisible --pid " + std::to_string(program.Pid()) + " --name ."));
    std::string id;
    while (windows >> id) {
        // The kind named first; a box names "NORMAL" after it.
        if (ToolOutput("xprop -id " + id + " _NET_WM_WINDOW_TYPE").find("= _NET_WM_WINDOW_TYPE_" + type)
            != std::string::npos)
            found.push_back(id);
    }
    return found;
}

bool BoxShown(const CProgram& program)
{
    return !ShownWindowsOfType(program, "DIALOG").empty();
}

}  // namespace

TEST(Signals, EndTheProgramInOrderSoTheConfigurationIsSaved)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        CTempDir dir;
        WriteTextFile(dir.File("Kelmarind.ini"), kConfiguration);
        CProgram program(dir.Path());
        ASSERT_TRUE(program.Started());
        // A signal before main() installs its handlers would end the program
        // the default way: wait until its main window is shown, long after.
        ASSERT_TRUE(PollUntil([&] { return !VisibleWindows(program).empty(); })) << "the main window did not appear";
        program.Signal(sig);
        EXPECT_EQ(program.WaitForExit(30s), 0) << "signal " << sig;

        const std::string written = ReadTextFile(dir.File("Kelmarind.ini"));
        EXPECT_NE(written, kConfiguration) << "signal " << sig;
        EXPECT_NE(written.find("[COM]"), std::string::npos) << "signal " << sig;
        EXPECT_NE(written.find("port=0"), std::string::npos) << "signal " << sig;
    }
}

// Without a configuration the program starts with a message box that waits
// for the user; a logout or a service stop must still end it. Ended before
// it ever ran, it leaves no empty "Kelmarind.ini" behind, after which the
// next start would be silent and show an empty scene.
TEST(Signals, EndTheProgramWhileTheStartUpBoxWaits)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        CTempDir dir;
        CProgram program(dir.Path());
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(PollUntil([&] { return !VisibleWindows(program).empty(); })) << "the start-up box did not appear";
        program.Signal(sig);
        EXPECT_EQ(program.WaitForExit(30s), 0) << "signal " << sig;
        EXPECT_FALSE(std::filesystem::exists(dir.File("Kelmarind.ini"))) << "signal " << sig;
    }
}

// A working folder that cannot be used is told in a box before anything
// else happens; a signal ends the program there too, and whoever started it
// from a terminal or a service reads why it did not start.
TEST(Signals, EndTheProgramWhileTheWorkingFolderBoxWaits)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        CTempDir dir;
        const std::string missing = dir.File("nicht-da");
        const std::string errors = dir.File("stderr.txt");
        CProgram program(dir.Path(), {missing}, errors);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(PollUntil([&] { return BoxShown(program); })) << "the working folder's box did not appear";
        program.Signal(sig);
        EXPECT_EQ(program.WaitForExit(30s), 1) << "signal " << sig;
        // Once, as a fault line with the time.
        const std::string told = ReadTextFile(errors);
        const std::string failure = "Der Arbeitsordner " + missing + " kann nicht benutzt werden.";
        const std::size_t at = told.find(failure);
        EXPECT_NE(at, std::string::npos) << "signal " << sig;
        EXPECT_EQ(told.find(failure, at + 1), std::string::npos) << "told twice:\n" << told;
        EXPECT_NE(told.find(" kelmarind: "), std::string::npos) << told;
    }
}

// At exit a configuration that cannot be written (a full disk) is told in a
// box. A signal, of any of the three kinds, ends the program instead of
// waiting for a click; the file that was there is left as it was.
TEST(Signals, EndTheProgramWhileTheBoxAtExitWaits)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        CTempDir dir;
        const std::string configuration = dir.File("Kelmarind.ini");
        WriteTextFile(configuration, kConfiguration);
        CProgram program(dir.Path());
        ASSERT_TRUE(program.Started());
        std::string frame;
        ASSERT_TRUE(PollUntil([&] {
            const std::vector<std::string> shown = ShownWindowsOfType(program, "NORMAL");
            if (shown.empty())
                return false;
            frame = shown.front();
            return true;
        })) << "the main window did not appear";

        // A folder in the file's place: replacing it fails, as the write
        // would on a full disk, and what it holds must stay.
        std::filesystem::remove(configuration);
        std::filesystem::create_directory(configuration);
        WriteTextFile(configuration + "/keep", kConfiguration);
        // Ended by the user ("&Beenden!"): a key is taken only once the
        // program runs, where a signal during the start would end it before
        // it ever got to the box. The box at exit is the one shown once the
        // main window is gone.
        ASSERT_TRUE(PollUntil([&] {
            if (ShownWindowsOfType(program, "NORMAL").empty())
                return BoxShown(program);
            RunTool("xdotool windowfocus --sync " + frame + " key alt+b");
            return false;
        })) << "the box at exit did not appear";

        program.Signal(sig);
        EXPECT_EQ(program.WaitForExit(30s), 0) << "signal " << sig;
        EXPECT_EQ(ReadTextFile(configuration + "/keep"), kConfiguration) << "signal " << sig;
    }
}
