#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "programprocess.h"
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
        // The handlers are installed first thing in main(); give the process
        // time to get there (a signal before that ends it the default way).
        std::this_thread::sleep_for(1500ms);
        program.Signal(sig);
        EXPECT_EQ(program.WaitForExit(30s), 0) << "signal " << sig;

        const std::string written = ReadTextFile(dir.File("Kelmarind.ini"));
        EXPECT_NE(written, kConfiguration) << "signal " << sig;
        EXPECT_NE(written.find("[COM]"), std::string::npos) << "signal " << sig;
        EXPECT_NE(written.find("port=0"), std::string::npos) << "signal " << sig;
    }
}
