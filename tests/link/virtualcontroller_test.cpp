#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "tools/virtualcontroller/virtualcontroller.h"

using namespace std::chrono_literals;

namespace {

const std::string kGood = "(m0105)(m1098)(m2102)(m3100)(m4097)(m5101)";

// The program's side of the line, opened as the link opens it.
int OpenSlave(const CVirtualController& controller)
{
    return ::open(controller.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

std::string ReadFor(int fd, std::size_t count)
{
    std::string out;
    char buffer[64];
    for (int i = 0; i < 50 && out.size() < count; ++i) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 20) == 1) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                out.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return out;
}

}  // namespace

TEST(VirtualController, KeypadMessagesHaveThePressAndReleaseForms)
{
    EXPECT_EQ(CVirtualController::KeypadMessage('A', true), "(KA0)");
    EXPECT_EQ(CVirtualController::KeypadMessage('M', false), "(KM1)");
}

TEST(VirtualController, SendsKeysAndDecodesWhatItReceives)
{
    CVirtualController controller;
    ASSERT_TRUE(controller.Start());
    const int fd = OpenSlave(controller);
    ASSERT_GE(fd, 0);

    ASSERT_TRUE(controller.SendKey('C', true));
    ASSERT_TRUE(controller.SendKey('C', false));
    EXPECT_EQ(ReadFor(fd, 10), "(KC0)(KC1)");  // raw: no echo, nothing added

    ASSERT_EQ(::write(fd, kGood.data(), kGood.size()), static_cast<ssize_t>(kGood.size()));
    ASSERT_TRUE(controller.WaitForBatches(1, 5s));
    EXPECT_EQ(controller.Received(), kGood);
    EXPECT_EQ(controller.Batches().at(0).values, (std::array<int, 6>{105, 98, 102, 100, 97, 101}));
    EXPECT_TRUE(controller.Errors().empty());
    ::close(fd);
}

TEST(VirtualController, SurvivesTheProgramClosingAndReopeningItsPort)
{
    CVirtualController controller;
    ASSERT_TRUE(controller.Start());
    for (int round = 0; round < 3; ++round) {
        const int fd = OpenSlave(controller);
        ASSERT_GE(fd, 0) << "round " << round;
        ASSERT_EQ(::write(fd, kGood.data(), kGood.size()), static_cast<ssize_t>(kGood.size()));
        ::close(fd);
        EXPECT_TRUE(controller.WaitForBatches(static_cast<std::size_t>(round) + 1, 5s)) << "round " << round;
    }
    EXPECT_TRUE(controller.Errors().empty());
}

TEST(VirtualController, StopReportsWhatWasLeftHalfDoneAndEndsSending)
{
    CVirtualController controller;
    ASSERT_TRUE(controller.Start());
    const int fd = OpenSlave(controller);
    ASSERT_GE(fd, 0);
    const std::string cut = kGood.substr(0, 10);
    ASSERT_EQ(::write(fd, cut.data(), cut.size()), static_cast<ssize_t>(cut.size()));
    ASSERT_TRUE(controller.WaitForReceived(cut.size(), 5s));

    controller.Stop();
    controller.Stop();
    ASSERT_EQ(controller.Errors().size(), 1u);
    EXPECT_EQ(controller.Errors()[0].kind, decodeError::Kind::IncompleteCommand);
    EXPECT_FALSE(controller.IsRunning());
    EXPECT_FALSE(controller.SendKey('A', true));
    ::close(fd);
}

TEST(VirtualController, HandlersSeeBatchesAndErrorsInStreamOrderWithoutHistory)
{
    CVirtualController controller;
    controller.SetKeepHistory(false);
    std::string events;  // touched by the reader thread only until Stop
    controller.SetBatchHandler([&](const servoBatch& batch) { events += "b" + std::to_string(batch.number) + " "; });
    controller.SetErrorHandler([&](const decodeError&) { events += "e "; });
    ASSERT_TRUE(controller.Start());
    const int fd = OpenSlave(controller);
    ASSERT_GE(fd, 0);
    const std::string stream = kGood + "!" + kGood + "!";
    ASSERT_EQ(::write(fd, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    ASSERT_TRUE(controller.WaitForReceived(stream.size(), 5s));
    controller.Stop();  // reports the stray byte at the end
    EXPECT_EQ(events, "b1 e b2 e ");
    EXPECT_TRUE(controller.Batches().empty());
    EXPECT_TRUE(controller.Errors().empty());
    EXPECT_EQ(controller.BatchCount(), 2u);
    ::close(fd);
}
