#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>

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

// A box of the program is shown: a window the window system knows as a
// dialog, which tells it from the main window.
bool BoxShown(const CProgram& program)
{
    std::istringstream windows(VisibleWindows(program));
    std::string id;
    while (windows >> id) {
        if (ToolOutput("xprop -id " + id + " _NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG")
            != std::string::npos)
            return true;
    }
    return false;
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
        EXPECT_NE(ReadTextFile(errors).find("kelmarind: Der Arbeitsordner " + missing + " kann nicht benutzt werden."),
                  std::string::npos)
            << "signal " << sig;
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
        ASSERT_TRUE(PollUntil([&] { return !VisibleWindows(program).empty(); })) << "the main window did not appear";

        // A folder in the file's place: replacing it fails, as the write
        // would on a full disk, and what it holds must stay.
        std::filesystem::remove(configuration);
        std::filesystem::create_directory(configuration);
        WriteTextFile(configuration + "/keep", kConfiguration);
        // Ended by the user ("&Beenden!"): a key is taken only once the
        // program runs, where a signal during the start would end it before
        // it ever got to the box.
        ASSERT_TRUE(PollUntil([&] {
            return RunTool("xdotool search --onlyvisible --pid " + std::to_string(program.Pid())
                           + " --name '^Kelmarind$' windowfocus --sync");
        })) << "the main window did not take the focus";
        ASSERT_TRUE(RunTool("xdotool key alt+b"));
        ASSERT_TRUE(PollUntil([&] { return BoxShown(program); })) << "the box at exit did not appear";

        program.Signal(sig);
        EXPECT_EQ(program.WaitForExit(30s), 0) << "signal " << sig;
        EXPECT_EQ(ReadTextFile(configuration + "/keep"), kConfiguration) << "signal " << sig;
    }
}
