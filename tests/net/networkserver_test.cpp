// The network end to end: real sockets on the loopback address, the demo
// hexapod moving through the motion core, and the virtual controller on a
// real pseudo-terminal at the other end of the link.

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <array>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "link/linkmotionoutput.h"
#include "link/serialcom.h"
#include "model/hexapod.h"
#include "model/motioncore.h"
#include "model/plattform.h"
#include "net/networkcommands.h"
#include "net/networkhost.h"
#include "net/networkserver.h"
#include "support/loopbacksocket.h"
#include "support/polluntil.h"
#include "tools/virtualcontroller/virtualcontroller.h"

using namespace std::chrono_literals;

namespace {

// The window's part, noted.
class CNotingHost : public INetworkHost {
public:
    void RecorderCommand(int nCommand) override { m_nLast.store(nCommand); }
    std::string ActiveMovers() const override { return "joystick"; }
    std::atomic<int> m_nLast{0};
};

// "servos=a,b,c,d,e,f" out of a reply.
std::array<int, 6> ServoValues(const std::string& reply)
{
    std::array<int, 6> values{};
    const std::size_t at = reply.find("servos=");
    std::istringstream in(at == std::string::npos ? std::string() : reply.substr(at + 7));
    char comma = 0;
    for (int& value : values)
        in >> value >> comma;
    return values;
}

class NetworkServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
        ASSERT_TRUE(m_ini.ReadFile());
        m_ini.SetFileName("");  // never write the example back
        CreateHexapod();
        ASSERT_NE(thePlattform, nullptr);
        ASSERT_TRUE(m_controller.Start());
        m_ini.SetString("COM", "device1", m_controller.SlavePath(), true);
        ASSERT_TRUE(m_link.OpenPort(1));
        m_server = std::make_unique<CNetworkServer>(m_core, &m_link, &m_host);
    }
    void TearDown() override
    {
        m_server.reset();
        m_link.ClosePort();
        m_controller.Stop();
        DestroyHexapod();
    }

    // Listens on fresh loopback ports, with a token when one is given.
    void Listen(const std::string& token = {}, const networkLimits& limits = {})
    {
        m_server = std::make_unique<CNetworkServer>(m_core, &m_link, &m_host, limits);
        m_settings.strUdpPort = std::to_string(FreeLoopbackPort(SOCK_DGRAM));
        m_settings.strTcpPort = std::to_string(FreeLoopbackPort(SOCK_STREAM));
        m_settings.strTokenHash = HashToken(token);
        std::string problem;
        ASSERT_TRUE(m_server->Start(m_settings, problem)) << problem;
        ASSERT_EQ(problem, "");
    }
    int TcpPort() const { return m_settings.TcpPort(); }
    int UdpPort() const { return m_settings.UdpPort(); }

    // The machine holds the values the program says it sent.
    bool MachineHolds(const std::array<int, 6>& values)
    {
        return PollUntil([&] { return m_controller.CurrentValues() == values; });
    }

    CFakeMessageBox m_messages;
    CIniFile m_ini;
    CVirtualController m_controller;
    CSerialCom m_link;
    CLinkMotionOutput m_output{m_link};
    CMotionCore m_core{&m_output};
    CNotingHost m_host;
    networkSettings m_settings;
    std::unique_ptr<CNetworkServer> m_server;
};

}  // namespace

TEST_F(NetworkServerTest, AMoveRepliesOnceItsBatchIsOnTheWayToTheMachine)
{
    Listen();
    CLineClient client;
    ASSERT_TRUE(client.Connect(TcpPort()));
    EXPECT_EQ(client.Ask("MOVE 0.5 21.5 0 0 0 5"), "OK MOVE");
    const std::string pose = client.Ask("POSE?");
    EXPECT_EQ(pose.rfind("OK POSE x=0.500 y=21.500 z=0.000 A=0.000 B=0.000 C=5.000 reachable=1 servos=", 0), 0u)
        << pose;
    EXPECT_TRUE(MachineHolds(ServoValues(pose)));

    EXPECT_EQ(client.Ask("MOVEREL -0.5 -0.5 0 0 0 -5"), "OK MOVEREL");
    EXPECT_EQ(client.Ask("HOME"), "OK HOME");
    const std::string home = client.Ask("POSE?");
    EXPECT_NE(home.find("x=0.000 y=21.000 z=0.000 A=0.000 B=0.000 C=0.000"), std::string::npos) << home;
    EXPECT_TRUE(MachineHolds(ServoValues(home)));

    const std::string range = client.Ask("RANGE?");
    EXPECT_EQ(range.rfind("OK RANGE x=-", 0), 0u) << range;
    const std::string status = client.Ask("STATUS?");
    EXPECT_EQ(status.rfind("OK STATUS link=open ", 0), 0u) << status;
    EXPECT_NE(status.find(" stop=0 "), std::string::npos) << status;
    EXPECT_NE(status.find("movers=joystick,network"), std::string::npos) << status;

    EXPECT_EQ(client.Ask("PLAY"), "OK PLAY");
    EXPECT_EQ(m_host.m_nLast.load(), ID_RECORD_PLAY);
    EXPECT_EQ(client.Ask("STOPREC"), "OK STOPREC");
    EXPECT_EQ(m_host.m_nLast.load(), ID_RECORD_STOP);
    EXPECT_EQ(client.Ask("QUIT"), "OK BYE");
    EXPECT_TRUE(client.WaitForClose());
}

TEST_F(NetworkServerTest, ARefusedMoveSaysWhy)
{
    Listen();
    CLineClient client;
    ASSERT_TRUE(client.Connect(TcpPort()));
    EXPECT_EQ(client.Ask("MOVE 0 40 0 0 0 0").rfind("ERR unreachable servo ", 0), 0u);
    EXPECT_NE(client.Ask("POSE?").find(" y=40.000 z=0.000 A=0.000 B=0.000 C=0.000 reachable=0 failed="), std::string::npos);

    motionLimits limits;
    limits.bounds[1] = {true, true, 20.0f, 22.0f};
    m_core.SetLimits(limits);
    EXPECT_EQ(client.Ask("MOVE 0 22.5 0 0 0 0"), "ERR axis y out of range");
    EXPECT_EQ(client.Ask("MOVE 0 21.5 0 0 0 0"), "OK MOVE");

    EXPECT_EQ(client.Ask("STOP"), "OK STOP");
    EXPECT_EQ(client.Ask("MOVE 0 21 0 0 0 0"), "ERR stopped");
    EXPECT_EQ(client.Ask("HOME"), "ERR stopped");
    EXPECT_NE(client.Ask("STATUS?").find(" stop=1 refused=2 "), std::string::npos);
    EXPECT_EQ(client.Ask("RELEASE"), "OK RELEASE");
    EXPECT_EQ(client.Ask("HOME"), "OK HOME");

    m_link.ClosePort();
    EXPECT_EQ(client.Ask("MOVE 0 21.5 0 0 0 0"), "ERR link closed");
}

TEST_F(NetworkServerTest, BadLinesGetAReasonAndKeepTheConnection)
{
    Listen();
    CLineClient client;
    ASSERT_TRUE(client.Connect(TcpPort()));
    const std::pair<std::string, std::string> cases[] = {
        {"FLY", "ERR unknown command FLY"},
        {"MOVE 1 2", "ERR MOVE takes 6 numbers"},
        {"MOVE inf 21 0 0 0 0", "ERR not a number: inf"},
        {"WATCH", "ERR WATCH takes ON or OFF"},
        {std::string(300, 'x'), "ERR line too long"},
        {std::string(5000, 'M'), "ERR line too long"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(client.Ask(line), reply) << line.substr(0, 20);
    // A blank line is no command and gets no reply: the next reply is the next command's.
    EXPECT_EQ(client.Ask("\r\n\nHOME"), "OK HOME");
    // A line in two pieces is one line.
    ASSERT_TRUE(client.Send("MOVE 0 21.5"));
    EXPECT_EQ(client.Ask(" 0 0 0 0"), "OK MOVE");
}

TEST_F(NetworkServerTest, ATokenGuardsTheConnectionAndTheStream)
{
    Listen("s3cr3t");
    CLineClient client;
    ASSERT_TRUE(client.Connect(TcpPort()));
    EXPECT_EQ(client.Ask("MOVE 0 21.5 0 0 0 0"), "ERR auth required");
    EXPECT_EQ(client.Ask("AUTH s3cr3t"), "OK AUTH");
    EXPECT_EQ(client.Ask("MOVE 0 21.5 0 0 0 0"), "OK MOVE");

    ASSERT_TRUE(SendLoopbackDatagram(UdpPort(), "0 22 0 0 0 0"));
    ASSERT_TRUE(SendLoopbackDatagram(UdpPort(), "s3cr3t 0 21 0 0 0 0"));
    ASSERT_TRUE(PollUntil([&] { return m_server->Status().nPoses == 1; }));
    EXPECT_TRUE(PollUntil([&] { return m_server->Status().nDropped == 1; }));
    EXPECT_NE(client.Ask("POSE?").find(" y=21.000 "), std::string::npos);

    // A wrong token closes the connection; what follows it, see networkguard_test.
    CLineClient guesser;
    ASSERT_TRUE(guesser.Connect(TcpPort()));
    EXPECT_EQ(guesser.Ask("AUTH guess"), "ERR bad token");
    EXPECT_TRUE(guesser.WaitForClose());
    EXPECT_EQ(client.Ask("HOME"), "OK HOME");
}

TEST_F(NetworkServerTest, TheStreamMovesTheMachineUntilTheStop)
{
    Listen();
    for (int i = 0; i <= 100; ++i) {
        const float y = 21.0f + 0.01f * static_cast<float>(i);
        ASSERT_TRUE(SendLoopbackDatagram(UdpPort(), "0 " + FixedText(y, 2) + " 0 0 0 0"));
    }
    ASSERT_TRUE(PollUntil([&] { return m_server->Status().nPoses == 101; }));
    CLineClient client;
    ASSERT_TRUE(client.Connect(TcpPort()));
    const std::string pose = client.Ask("POSE?");
    EXPECT_NE(pose.find(" y=22.000 "), std::string::npos) << pose;
    EXPECT_TRUE(MachineHolds(ServoValues(pose)));  // the last pose always reaches the machine

    EXPECT_EQ(client.Ask("STOP"), "OK STOP");
    const std::size_t batches = m_controller.BatchCount();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(SendLoopbackDatagram(UdpPort(), "0 21 0 0 0 0"));
    ASSERT_TRUE(PollUntil([&] { return m_server->Status().nRefused == 20; }));
    EXPECT_EQ(m_controller.BatchCount(), batches);
    EXPECT_NE(client.Ask("POSE?").find(" y=22.000 "), std::string::npos);
}

TEST_F(NetworkServerTest, WatchersHearOfEveryBatchWritten)
{
    Listen();
    CLineClient watcher;
    CLineClient mover;
    ASSERT_TRUE(watcher.Connect(TcpPort()));
    ASSERT_TRUE(mover.Connect(TcpPort()));
    EXPECT_EQ(watcher.Ask("WATCH ON"), "OK WATCH ON");
    EXPECT_EQ(mover.Ask("MOVE 0 21.5 0 0 0 0"), "OK MOVE");
    const std::string pose = mover.Ask("POSE?");
    std::string line;
    ASSERT_TRUE(watcher.ReadLine(line));
    EXPECT_EQ(line.rfind("SENT servos=", 0), 0u) << line;
    EXPECT_EQ(ServoValues(line), ServoValues(pose));
    EXPECT_NE(line.find(" y=21.500 "), std::string::npos) << line;
    EXPECT_EQ(watcher.Ask("WATCH OFF"), "OK WATCH OFF");
}

TEST_F(NetworkServerTest, AWatcherThatNeverReadsIsCutOffAndOneThatReadsIsNot)
{
    // The kernels on both ends hold more than 100 KiB for a watcher that
    // does not read, a minute of SENT lines: they count too. With a small
    // receive buffer at the sleeper and a small bound, a few seconds of
    // them show it here.
    networkLimits limits;
    limits.nMaxUnread = 4 * 1024;
    Listen({}, limits);
    CLineClient sleeper;
    CLineClient reader;
    CLineClient mover;
    ASSERT_TRUE(sleeper.Connect(TcpPort(), 32 * 1024));
    ASSERT_TRUE(reader.Connect(TcpPort()));
    ASSERT_TRUE(mover.Connect(TcpPort()));
    ASSERT_EQ(sleeper.Ask("WATCH ON"), "OK WATCH ON");
    ASSERT_EQ(reader.Ask("WATCH ON"), "OK WATCH ON");
    std::size_t nReadBytes = 0;
    int nMoves = 0;
    // Keeps the machine moving, so batches go out, and the reader reading.
    const auto moveAndRead = [&] {
        if (nMoves < 100000) {
            ASSERT_EQ(mover.Ask(nMoves++ % 2 ? "MOVE 0 21.5 0 0 0 0" : "MOVE 0 21 0 0 0 0").rfind("OK", 0), 0u);
        }
        std::string line;
        while (reader.ReadLine(line, 10ms))
            nReadBytes += line.size() + 1;
    };
    ASSERT_TRUE(PollUntil([&] { return m_server->Status().nClients == 2; }, kHangTimeout, moveAndRead));
    // The reader goes on, taking several times the bound.
    ASSERT_TRUE(PollUntil([&] { return nReadBytes > 4 * limits.nMaxUnread; }, kHangTimeout, moveAndRead));
    ASSERT_TRUE(reader.Send("WATCH OFF\n"));
    std::string line;
    for (int i = 0; i < 1000 && line != "OK WATCH OFF" && reader.ReadLine(line);)
        ++i;
    EXPECT_EQ(line, "OK WATCH OFF");
}

TEST_F(NetworkServerTest, ClientsAreBoundedAndNoneCanHoldTheServer)
{
    Listen();
    std::vector<std::unique_ptr<CLineClient>> clients;
    for (unsigned i = 0; i < CNetworkServer::kMaxClients; ++i) {
        clients.push_back(std::make_unique<CLineClient>());
        ASSERT_TRUE(clients.back()->Connect(TcpPort()));
        ASSERT_EQ(clients.back()->Ask("HOME"), "OK HOME");
    }
    CLineClient ninth;
    ASSERT_TRUE(ninth.Connect(TcpPort()));
    std::string refusal;
    ASSERT_TRUE(ninth.ReadLine(refusal));
    EXPECT_EQ(refusal.rfind("ERR too many clients", 0), 0u);
    EXPECT_TRUE(ninth.WaitForClose());

    // One leaves in the middle of a line, one sends without ever reading:
    // the others are served all along, and both places come free.
    ASSERT_TRUE(clients[0]->Send("MOVE 0 21"));
    clients[0]->Close();
    const std::string flood = [] {
        std::string lines;
        for (int i = 0; i < 200; ++i)
            lines += "POSE?\n";
        return lines;
    }();
    bool bCutOff = false;
    for (int round = 0; round < 2000 && !bCutOff; ++round) {
        bCutOff = !clients[1]->Send(flood);
        if (round % 50 == 0) {
            ASSERT_EQ(clients[2]->Ask("HOME"), "OK HOME");
        }
    }
    EXPECT_TRUE(bCutOff || clients[1]->WaitForClose());
    EXPECT_TRUE(PollUntil([&] { return m_server->Status().nClients == CNetworkServer::kMaxClients - 2; }));
    CLineClient late;
    ASSERT_TRUE(late.Connect(TcpPort()));
    EXPECT_EQ(late.Ask("HOME"), "OK HOME");
}

TEST_F(NetworkServerTest, APortInUseIsSaidAndNothingListens)
{
    CLineClient holder;
    const int port = FreeLoopbackPort(SOCK_STREAM);
    networkSettings taken;
    taken.strTcpPort = std::to_string(port);
    CNetworkServer first(m_core, &m_link, &m_host);
    std::string problem;
    ASSERT_TRUE(first.Start(taken, problem)) << problem;

    networkSettings settings = taken;
    settings.strUdpPort = std::to_string(FreeLoopbackPort(SOCK_DGRAM));
    EXPECT_FALSE(m_server->Start(settings, problem));
    EXPECT_EQ(problem, "Netzwerk: Port " + std::to_string(port)
                           + " (TCP) ist schon belegt. Die Netzwerkschnittstelle bleibt aus; das Programm läuft "
                             "ohne sie weiter.");
    EXPECT_EQ(m_server->Status().nUdpPort, 0);
    EXPECT_EQ(m_server->Status().nTcpPort, 0);

    settings.strBind = "0.0.0.0";
    EXPECT_FALSE(m_server->Start(settings, problem));
    EXPECT_NE(problem.find("ist ein Token nötig"), std::string::npos) << problem;
}

// The network's thread moves while this thread moves and draws: every batch
// at the machine stays whole. ThreadSanitizer watches this one in the test
// command.
TEST_F(NetworkServerTest, StreamAndLocalMovesShareTheCore)
{
    Listen();
    std::atomic<bool> bDone{false};
    std::thread sender([&] {
        for (int i = 0; i < 2000; ++i) {
            const float y = 21.0f + 0.001f * static_cast<float>(i % 500);
            SendLoopbackDatagram(UdpPort(), "0 " + FixedText(y, 3) + " 0 0 0 0");
        }
        bDone.store(true);
    });
    CLineClient client;
    ASSERT_TRUE(client.Connect(TcpPort()));
    int nMoves = 0;
    while (!bDone.load() || nMoves < 50) {
        m_core.MoveCommand(nMoves % 2 ? ID_MOVE_LEFT : ID_MOVE_RIGHT, 1.0f);
        EXPECT_TRUE(m_core.Snapshot().bPlattform);
        if (nMoves % 10 == 0) {
            EXPECT_EQ(client.Ask("MOVEREL 0 0 0 0 0 0"), "OK MOVEREL");
        }
        ++nMoves;
    }
    sender.join();
    EXPECT_EQ(client.Ask("HOME"), "OK HOME");
    const std::string home = client.Ask("POSE?");
    EXPECT_TRUE(MachineHolds(ServoValues(home)));
    EXPECT_TRUE(m_controller.Errors().empty());
}
