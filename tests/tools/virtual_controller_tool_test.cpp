#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "childprocess.h"
#include "tempdir.h"

namespace {

// Waits for the controller to be ready and opens its line as the program
// would; greeting gets what it said until then.
int OpenItsLine(CChildProcess& controller, std::string& greeting)
{
    greeting = controller.ReadOutputUntil("q quits", 5000);
    if (greeting.find("q quits") == std::string::npos)
        return -1;
    return open(greeting.substr(0, greeting.find('\n')).c_str(), O_RDWR | O_NOCTTY);
}

}  // namespace

TEST(VirtualControllerTool, PrintsItsPathShowsBatchesAndKeepsTheLink)
{
    CTempDir dir;
    const std::string link = dir.File("servo-controller");
    CChildProcess controller({KELMARIND_VIRTUAL_CONTROLLER, "--link", link});
    ASSERT_TRUE(controller.Started());
    const std::string first = controller.ReadOutputUntil("\n", 5000);
    ASSERT_NE(first.find('\n'), std::string::npos);
    const std::string path = first.substr(0, first.find('\n'));
    EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    controller.ReadOutputUntil("linked ", 5000);
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    const int fd = open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    const std::string batch = "(m0105)(m1098)(m2102)(m3100)(m4097)(m5101)";
    ASSERT_EQ(write(fd, batch.data(), batch.size()), static_cast<ssize_t>(batch.size()));
    const std::string shown = controller.ReadOutputUntil("105 098 102 100 097 101", 5000);
    EXPECT_NE(shown.find("105 098 102 100 097 101"), std::string::npos) << shown;

    const std::string garbage = "(m0105)xx" + batch;
    ASSERT_EQ(write(fd, garbage.data(), garbage.size()), static_cast<ssize_t>(garbage.size()));
    const std::string reported = controller.ReadOutputUntil("error at byte", 5000);
    EXPECT_NE(reported.find("error at byte"), std::string::npos) << reported;

    // The servo tester's commands, each on its own: shown with their values,
    // servo 0's too once the line is quiet.
    const std::string tester = "(m2123)(m0150)";
    ASSERT_EQ(write(fd, tester.data(), tester.size()), static_cast<ssize_t>(tester.size()));
    const std::string commands = controller.ReadOutputUntil("servo 0: 150 (single command)", 5000);
    EXPECT_NE(commands.find("servo 2: 123 (single command)\n"), std::string::npos) << commands;
    EXPECT_NE(commands.find("servo 0: 150 (single command)"), std::string::npos) << commands;
    EXPECT_EQ(commands.find("incomplete batch"), std::string::npos) << commands;

    // Keys typed on its input become keypad messages on the line.
    controller.Write("a");
    char message[5] = {};
    size_t got = 0;
    for (int tries = 0; tries < 500 && got < sizeof message; ++tries) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) > 0) {
            ssize_t n = read(fd, message + got, sizeof message - got);
            if (n > 0)
                got += static_cast<size_t>(n);
        }
    }
    EXPECT_EQ(std::string(message, got), "(KA0)");
    close(fd);

    kill(controller.Pid(), SIGTERM);
    EXPECT_EQ(controller.Wait(5000), 0);
    EXPECT_FALSE(std::filesystem::exists(link)) << "the link is removed at exit";
    EXPECT_FALSE(controller.Output().empty());
}

TEST(VirtualControllerTool, ALinkItCannotMakeIsReportedWithTheCause)
{
    CTempDir dir;
    const std::string link = dir.File("no-such-folder/servo-controller");
    CChildProcess controller({KELMARIND_VIRTUAL_CONTROLLER, "--link", link});
    ASSERT_TRUE(controller.Started());
    EXPECT_EQ(controller.Wait(10000), 1);
    const std::string error = controller.Error();
    EXPECT_NE(error.find("cannot link " + link), std::string::npos) << error;
    EXPECT_NE(error.find("Ursache: " + link + " ist nicht vorhanden."), std::string::npos) << error;
}

TEST(VirtualControllerTool, ShowsAnSsc32LinesPulseWidthsAndTAtItsBaudRate)
{
    CChildProcess controller({KELMARIND_VIRTUAL_CONTROLLER, "--protocol", "ssc32", "--channels", "5,4,3,2,1,0",
                              "--baud", "115200", "--line-speed"});
    ASSERT_TRUE(controller.Started());
    std::string first;
    const int fd = OpenItsLine(controller, first);
    ASSERT_GE(fd, 0) << first;
    EXPECT_NE(first.find("protocol ssc32, servos 0..5 on channels 5,4,3,2,1,0, pulse widths in µs\n"), std::string::npos)
        << first;
    EXPECT_NE(first.find("reading at 11520 bytes/s;"), std::string::npos) << first;
    const std::string lines = "#5P1500#4P1620#3P1480#2P1500#1P1390#0P1500T45\r#9P1500\r#1P1234\r";
    ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    const std::string shown = controller.ReadOutputUntil("(single command)", 5000);
    EXPECT_NE(shown.find("batch 1: 1500 1620 1480 1500 1390 1500 T45\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("error at byte 46: channel 9 drives none of the six servos\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("servo 4: 1234 (single command)"), std::string::npos) << shown;
    close(fd);

    kill(controller.Pid(), SIGTERM);
    EXPECT_EQ(controller.Wait(5000), 0);
}

TEST(VirtualControllerTool, ShowsMaestroTargetsInMicroseconds)
{
    CChildProcess controller({KELMARIND_VIRTUAL_CONTROLLER, "--protocol", "maestro"});
    ASSERT_TRUE(controller.Started());
    std::string first;
    const int fd = OpenItsLine(controller, first);
    ASSERT_GE(fd, 0) << first;
    // Set Multiple Targets, six from channel 0: 1500, 1620.25, 1480, 1500, 1390, 1500 µs.
    const std::string pose("\x9F\x06\x00\x70\x2E\x51\x32\x20\x2E\x70\x2E\x38\x2B\x70\x2E", 15);
    ASSERT_EQ(write(fd, pose.data(), pose.size()), static_cast<ssize_t>(pose.size()));
    const std::string shown = controller.ReadOutputUntil("1500.00\n", 5000);
    EXPECT_NE(shown.find("batch 1: 1500.00 1620.25 1480.00 1500.00 1390.00 1500.00\n"), std::string::npos) << shown;
    close(fd);

    kill(controller.Pid(), SIGTERM);
    EXPECT_EQ(controller.Wait(5000), 0);
}

TEST(VirtualControllerTool, ReadsATemplatesLinesAsTheKeyWritesThem)
{
    CChildProcess controller(
        {KELMARIND_VIRTUAL_CONTROLLER, "--protocol", "template", "--template", "{p1},{p2},{p3},{p4},{p5},{p6}\\n"});
    ASSERT_TRUE(controller.Started());
    std::string first;
    const int fd = OpenItsLine(controller, first);
    ASSERT_GE(fd, 0) << first;
    EXPECT_NE(first.find("protocol template {p1},{p2},{p3},{p4},{p5},{p6}\\n at 16 bits"), std::string::npos) << first;
    const std::string lines = "1500,1620,1480,1500,1390,1500\n1500;1620\n";
    ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    const std::string shown = controller.ReadOutputUntil("error at byte", 5000);
    EXPECT_NE(shown.find("batch 1: 1500 1620 1480 1500 1390 1500\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("error at byte 34: \";\" where the template has \",\""), std::string::npos) << shown;
    close(fd);

    kill(controller.Pid(), SIGTERM);
    EXPECT_EQ(controller.Wait(5000), 0);
}
