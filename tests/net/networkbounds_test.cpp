// A pose from the network outside the demo's bounds, by datagram and by
// command, over real loopback sockets: refused, and the platform stays where
// it was, so the view keeps it and the exit does not save the far pose.

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <string>
#include <vector>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "model/hexapod.h"
#include "model/motioncore.h"
#include "model/motionlimits.h"
#include "model/plattform.h"
#include "net/networkserver.h"
#include "support/democonfiguration.h"
#include "support/loopbacksocket.h"
#include "support/polluntil.h"

namespace {

class NetworkBoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ReadDemoConfiguration(m_ini));
        CreateHexapod();
        ASSERT_NE(thePlattform, nullptr);
        std::vector<std::string> problems;
        m_core.SetLimits(ReadMotionLimits(m_ini, problems));
        ASSERT_TRUE(problems.empty());

        m_settings.strUdpPort = std::to_string(FreeLoopbackPort(SOCK_DGRAM));
        m_settings.strTcpPort = std::to_string(FreeLoopbackPort(SOCK_STREAM));
        std::string problem;
        ASSERT_TRUE(m_server.Start(m_settings, problem)) << problem;
        ASSERT_TRUE(m_client.Connect(m_settings.TcpPort()));
    }
    void TearDown() override
    {
        m_client.Close();
        m_server.Stop();
        DestroyHexapod();
    }

    std::string Pose() { return m_client.Ask("POSE?"); }

    CFakeMessageBox m_messages;
    CIniFile m_ini;
    CMotionCore m_core;
    CNetworkServer m_server{m_core, nullptr, nullptr};
    networkSettings m_settings;
    CLineClient m_client;
};

}  // namespace

TEST_F(NetworkBoundsTest, AFarPoseIsRefusedAndThePlatformStays)
{
    const std::string before = Pose();
    ASSERT_NE(before.find(" x=0.000 y=21.000 "), std::string::npos) << before;

    ASSERT_TRUE(SendLoopbackDatagram(m_settings.UdpPort(), "1e30 21 0 0 0 0"));
    // Counted once the core has answered it.
    ASSERT_TRUE(PollUntil([&] { return m_server.Status().nPoses == 1; }));
    EXPECT_EQ(Pose(), before);

    EXPECT_EQ(m_client.Ask("MOVEREL 1e30 0 0 0 0 0"), "ERR axis x out of range");
    EXPECT_EQ(Pose(), before);
    EXPECT_EQ(thePlattform->GetPosition(), (Vector3{0, 21, 0}));
}

// RANGE? keeps to the demo's bounds, which lie inside its reach, and says
// what ends each axis; at x = 8 (x_max) nothing is left that way. A pose
// outside the bounds has no room and names its axis, as a move would.
TEST_F(NetworkBoundsTest, RangeKeepsToTheBoundsAndSaysWhatEndsEachAxis)
{
    EXPECT_EQ(m_client.Ask("RANGE?"),
              "OK RANGE x=-8.00,8.00 y=-5.00,5.00 z=-8.00,9.00 A=-45,45 B=-35,35 C=-30,30 x_end=bound,bound "
              "y_end=bound,bound z_end=bound,bound A_end=bound,bound B_end=bound,bound C_end=bound,bound");

    m_client.Ask("MOVE 8 21 0 0 0 0");
    ASSERT_EQ(thePlattform->GetPosition(), (Vector3{8, 21, 0}));
    const std::string atBound = m_client.Ask("RANGE?");
    EXPECT_EQ(atBound.rfind("OK RANGE x=-16.00,0.00 ", 0), 0u) << atBound;
    EXPECT_NE(atBound.find(" x_end=bound,bound "), std::string::npos) << atBound;

    m_core.Edit([] { thePlattform->SetPosition({9, 21, 0}); });
    EXPECT_EQ(m_client.Ask("RANGE?"), "ERR axis x out of range");
}
