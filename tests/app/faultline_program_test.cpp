// The real program loses its link while the platform moves: the box that
// says so is also a line on standard error, with the time, for the desktop
// session's journal.

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>

#include "programprocess.h"
#include "support/democonfiguration.h"
#include "support/loopbacksocket.h"
#include "support/polluntil.h"
#include "tempdir.h"
#include "tools/virtualcontroller/virtualcontroller.h"

using namespace std::chrono_literals;

TEST(FaultLineProgram, ALostLinkIsALineWithTheTimeOnStandardError)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    CVirtualController controller;
    ASSERT_TRUE(controller.Start());
    CTempDir dir;
    std::string config = DemoConfigurationOnLine(dir.Path(), controller.SlavePath());
    ASSERT_NE(config, "");
    const int tcp = FreeLoopbackPort(SOCK_STREAM);
    config += "[network]\r\ntcp_port=" + std::to_string(tcp) + "\r\n";
    WriteTextFile(dir.File("Kelmarind.ini"), config);

    const std::string errors = dir.File("stderr.txt");
    CProgram program(dir.Path(), {}, errors);
    ASSERT_TRUE(program.Started());
    CLineClient client;
    ASSERT_TRUE(PollUntil([&] { return client.Connect(tcp); }, 60s)) << ReadTextFile(errors);
    ASSERT_EQ(client.Ask("MOVE 0 21.5 0 0 0 0"), "OK MOVE");
    ASSERT_TRUE(controller.WaitForBatches(1, 20s));
    EXPECT_EQ(ReadTextFile(errors).find(" kelmarind: "), std::string::npos) << ReadTextFile(errors);

    // The cable pulled: the controller's end of the line is gone.
    controller.Stop();
    client.Ask("MOVE 0 21 0 0 0 0");
    const std::regex lostLink(R"((^|\n)\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d kelmarind: )"
                              R"(CSerialCom::WriteByte\(\) / Fehler beim Schreiben\.\n)");
    EXPECT_TRUE(PollUntil([&] { return std::regex_search(ReadTextFile(errors), lostLink); }, 60s))
        << ReadTextFile(errors);
}
