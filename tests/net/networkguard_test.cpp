// The command connection and the pose stream against someone who does not
// have the token: real sockets on the loopback address, with the server's
// waits shortened or lengthened so each test waits for an event only.

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "model/motioncore.h"
#include "net/networkserver.h"
#include "support/loopbacksocket.h"
#include "support/polluntil.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* kToken = "right-token-0123456789";
// Longer than any test: a wait that must not end while one runs.
constexpr std::chrono::milliseconds kForever = std::chrono::hours(1);

class NetworkGuardTest : public ::testing::Test {
protected:
    void Listen(const networkLimits& limits)
    {
        m_server = std::make_unique<CNetworkServer>(m_core, nullptr, nullptr, limits);
        m_settings.strUdpPort = std::to_string(FreeLoopbackPort(SOCK_DGRAM));
        m_settings.strTcpPort = std::to_string(FreeLoopbackPort(SOCK_STREAM));
        m_settings.strTokenHash = HashToken(kToken);
        std::string problem;
        ASSERT_TRUE(m_server->Start(m_settings, problem)) << problem;
    }
    int TcpPort() const { return m_settings.TcpPort(); }
    bool ClientsAre(unsigned n)
    {
        return PollUntil([&] { return m_server->Status().nClients == n; });
    }
    // The line the server sends a new connection unasked: why it refuses it.
    std::string Refusal()
    {
        CLineClient client;
        std::string line;
        if (!client.Connect(TcpPort()) || !client.ReadLine(line))
            return "(none)";
        return line;
    }
    // Connections that are accepted and then say nothing.
    void OpenSilent(std::vector<std::unique_ptr<CLineClient>>& clients, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            clients.push_back(std::make_unique<CLineClient>());
            ASSERT_TRUE(clients.back()->Connect(TcpPort()));
        }
        ASSERT_TRUE(ClientsAre(static_cast<unsigned>(clients.size())));
    }

    CMotionCore m_core;
    networkSettings m_settings;
    std::unique_ptr<CNetworkServer> m_server;
};

}  // namespace

TEST_F(NetworkGuardTest, AWrongTokenMakesTheAddressWaitHoweverItReconnects)
{
    networkLimits limits;
    limits.firstPenalty = kForever;
    Listen(limits);
    // A guesser that resets each connection instead of waiting for its close.
    int nChecked = 0;
    for (int i = 0; i < 50; ++i) {
        CLineClient guesser;
        ASSERT_TRUE(guesser.Connect(TcpPort()));
        ASSERT_TRUE(guesser.Send("AUTH guess-" + std::to_string(i) + "-0123456789abcdef\n"));
        std::string reply;
        if (guesser.ReadLine(reply) && reply == "ERR bad token")
            ++nChecked;
        guesser.Reset();
    }
    EXPECT_EQ(nChecked, 1);
    // The right token is not looked at either while the address waits.
    const std::string refusal = Refusal();
    EXPECT_EQ(refusal.rfind("ERR bad token, wait ", 0), 0u) << refusal;
}

TEST_F(NetworkGuardTest, AfterItsWaitTheAddressMayTryAgain)
{
    networkLimits limits;
    limits.firstPenalty = 1ms;
    limits.maxPenalty = 1ms;
    Listen(limits);
    CLineClient guesser;
    ASSERT_TRUE(guesser.Connect(TcpPort()));
    EXPECT_EQ(guesser.Ask("AUTH guess-0123456789abcdef"), "ERR bad token");
    std::string reply;
    int nTries = 0;
    EXPECT_TRUE(PollUntil([&] {
        CLineClient operatorClient;
        ++nTries;
        reply = operatorClient.Connect(TcpPort()) ? operatorClient.Ask(std::string("AUTH ") + kToken) : "";
        return reply == "OK AUTH" || nTries >= 1000;
    }));
    EXPECT_EQ(reply, "OK AUTH");
}

TEST_F(NetworkGuardTest, AWrongTokenOnTheStreamMakesTheSenderWait)
{
    networkLimits limits;
    limits.firstPenalty = kForever;
    Listen(limits);
    const int nGuesses = 20;
    for (int i = 0; i < nGuesses; ++i)
        ASSERT_TRUE(SendLoopbackDatagram(m_settings.UdpPort(), "guess-" + std::to_string(i) + "-0123456789 0 22 0 0 0 0"));
    ASSERT_TRUE(SendLoopbackDatagram(m_settings.UdpPort(), std::string(kToken) + " 0 22 0 0 0 0"));
    ASSERT_TRUE(PollUntil([&] { return m_server->Status().nDropped == nGuesses + 1; }));
    EXPECT_EQ(m_server->Status().nPoses, 0u);

    // One wait for both doors.
    const std::string refusal = Refusal();
    EXPECT_EQ(refusal.rfind("ERR bad token, wait ", 0), 0u) << refusal;
}

TEST_F(NetworkGuardTest, AConnectionThatDoesNotAuthenticateInTimeIsClosed)
{
    networkLimits limits;
    limits.authTimeout = 2s;
    Listen(limits);
    CLineClient operatorClient;
    ASSERT_TRUE(operatorClient.Connect(TcpPort()));
    ASSERT_EQ(operatorClient.Ask(std::string("AUTH ") + kToken), "OK AUTH");
    CLineClient silent;
    ASSERT_TRUE(silent.Connect(TcpPort()));
    std::string reply;
    ASSERT_TRUE(silent.ReadLine(reply));
    EXPECT_EQ(reply, "ERR auth timeout");
    EXPECT_TRUE(silent.WaitForClose());
    EXPECT_EQ(operatorClient.Ask("STOP"), "OK STOP");
}

TEST_F(NetworkGuardTest, AnAddressHasAtMostTwoConnectionsWithoutAuthAndTheNewestWins)
{
    // Another program at the operator's address keeps two connections open
    // that say nothing: the operator still gets in, and the oldest goes.
    networkLimits limits;
    limits.authTimeout = kForever;
    Listen(limits);
    std::vector<std::unique_ptr<CLineClient>> silent;
    OpenSilent(silent, 2);
    CLineClient operatorClient;
    ASSERT_TRUE(operatorClient.Connect(TcpPort()));
    EXPECT_EQ(operatorClient.Ask(std::string("AUTH ") + kToken), "OK AUTH");
    EXPECT_EQ(operatorClient.Ask("STOP"), "OK STOP");
    std::string reply;
    ASSERT_TRUE(silent[0]->ReadLine(reply));
    EXPECT_EQ(reply, "ERR too many connections without AUTH from this address (at most 2)");
    EXPECT_TRUE(silent[0]->WaitForClose());
    EXPECT_EQ(silent[1]->Ask(std::string("AUTH ") + kToken), "OK AUTH");
    ASSERT_TRUE(ClientsAre(2));
}

TEST_F(NetworkGuardTest, TheLastPlaceIsKeptForAClientThatAuthenticatesAtOnce)
{
    // Many addresses cannot be had on the loopback address: one stands for
    // them all here.
    networkLimits limits;
    limits.authTimeout = kForever;
    limits.nMaxUnauthenticatedPerAddress = CNetworkServer::kMaxClients;
    Listen(limits);
    std::vector<std::unique_ptr<CLineClient>> silent;
    OpenSilent(silent, CNetworkServer::kMaxClients - 1);

    CLineClient other;
    ASSERT_TRUE(other.Connect(TcpPort()));
    EXPECT_EQ(other.Ask("STATUS?"), "ERR auth required");
    EXPECT_TRUE(other.WaitForClose());

    ASSERT_TRUE(ClientsAre(CNetworkServer::kMaxClients - 1));
    CLineClient operatorClient;
    ASSERT_TRUE(operatorClient.Connect(TcpPort()));
    EXPECT_EQ(operatorClient.Ask(std::string("AUTH ") + kToken), "OK AUTH");
    EXPECT_EQ(operatorClient.Ask("STOP"), "OK STOP");

    EXPECT_EQ(Refusal(), "ERR too many clients (at most 8)");
}
