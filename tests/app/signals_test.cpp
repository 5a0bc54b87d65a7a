#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "programprocess.h"
#include "support/polluntil.h"
#include "support/runtool.h"
#include "tempdir.h"

using namespace std::chrono_literals;

namespace {

// A configuration the program rewrites in its own form at exit.
const std::string kConfiguration = "[COM]\nport=0\nconnect=0\n\n\n[3D]\ninit=0\n";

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
        ASSERT_TRUE(PollUntil([&] {
            return RunTool("xdotool search --onlyvisible --pid " + std::to_string(program.Pid()));
        })) << "the main window did not appear";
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
        ASSERT_TRUE(PollUntil([&] {
            return RunTool("xdotool search --onlyvisible --pid " + std::to_string(program.Pid()));
        })) << "the start-up box did not appear";
        program.Signal(sig);
        EXPECT_EQ(program.WaitForExit(30s), 0) << "signal " << sig;
        EXPECT_FALSE(std::filesystem::exists(dir.File("Kelmarind.ini"))) << "signal " << sig;
    }
}
