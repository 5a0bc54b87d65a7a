// The example sessions of docs/network.md, run against the real server on
// the loopback address, with the demo hexapod, its limits and its ramps, and
// the virtual controller on a real pseudo-terminal: the page shows what the
// program says, so it cannot drift from it. A counter that depends on timing
// is written there as <n> and matches any number.

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <array>
#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "link/linkmotionoutput.h"
#include "link/serialcom.h"
#include "link/servocommands.h"
#include "link/shaperrates.h"
#include "model/hexapod.h"
#include "model/motioncore.h"
#include "model/motionlimits.h"
#include "model/servo.h"
#include "net/networkserver.h"
#include "support/democonfiguration.h"
#include "support/loopbacksocket.h"
#include "support/polluntil.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace {

// One command of a session and the lines that came for it.
struct exchange {
    std::string command;
    std::vector<std::string> lines;
};
using session = std::vector<exchange>;

std::string ReadPage()
{
    std::ifstream in(KELMARIND_DOCS_DIR "/network.md");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fenced blocks of the page's section "Example session" that are
// sessions: every line "> command" or "< line".
std::vector<session> PageSessions(const std::string& page)
{
    std::vector<session> sessions;
    const std::size_t start = page.find("\n## Example session\n");
    if (start == std::string::npos)
        return sessions;
    std::istringstream in(page.substr(start + 1, page.find("\n## ", start + 1) - start));
    std::string line;
    bool bInBlock = false;
    bool bSession = true;
    session block;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            if (bInBlock && bSession && !block.empty())
                sessions.push_back(block);
            bInBlock = !bInBlock;
            bSession = true;
            block.clear();
        } else if (bInBlock && line.rfind("> ", 0) == 0) {
            block.push_back({line.substr(2), {}});
        } else if (bInBlock && line.rfind("< ", 0) == 0 && !block.empty()) {
            block.back().lines.push_back(line.substr(2));
        } else if (bInBlock) {
            bSession = false;
        }
    }
    return sessions;
}

// Whether a line the program sent is the one the page shows, where <n>
// stands for any whole number and any other <name> for one word.
bool AsShown(std::string_view shown, std::string_view sent)
{
    while (!shown.empty()) {
        const std::size_t close = shown.find('>');
        if (shown.front() == '<' && close != std::string_view::npos) {
            const bool bNumber = shown.substr(0, close + 1) == "<n>";
            std::size_t length = 0;
            while (length < sent.size()
                   && (bNumber ? std::isdigit(static_cast<unsigned char>(sent[length])) != 0 : sent[length] != ' '))
                ++length;
            if (length == 0)
                return false;
            shown.remove_prefix(close + 1);
            sent.remove_prefix(length);
            continue;
        }
        if (sent.empty() || sent.front() != shown.front())
            return false;
        shown.remove_prefix(1);
        sent.remove_prefix(1);
    }
    return sent.empty();
}

// The replies of the page's table of errors, as in its first column.
std::vector<std::string> PageErrors(const std::string& page)
{
    std::vector<std::string> errors;
    const std::size_t start = page.find("\n### Errors\n");
    if (start == std::string::npos)
        return errors;
    std::istringstream in(page.substr(start + 1, page.find("\n### ", start + 1) - start));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| `ERR ", 0) == 0)
            errors.push_back(line.substr(3, line.find('`', 3) - 3));
    }
    return errors;
}

bool IsPushed(const std::string& line)
{
    return line.rfind("SENT ", 0) == 0;
}

// The lines of one kind, in their order: the replies, or the pushed lines.
std::vector<std::string> OfKind(const std::vector<std::string>& lines, bool bPushed)
{
    std::vector<std::string> kind;
    for (const std::string& line : lines) {
        if (IsPushed(line) == bPushed)
            kind.push_back(line);
    }
    return kind;
}

bool AllAsShown(const std::vector<std::string>& shown, const std::vector<std::string>& sent)
{
    if (shown.size() != sent.size())
        return false;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (!AsShown(shown[i], sent[i]))
            return false;
    }
    return true;
}

// The session as the page writes it, to paste there.
std::string PageForm(const session& lines)
{
    std::string text;
    for (const exchange& e : lines) {
        text += "> " + e.command + "\n";
        for (const std::string& line : e.lines)
            text += "< " + line + "\n";
    }
    return text;
}

class NetworkPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ReadDemoConfiguration(m_ini));
        CreateHexapod();
        std::vector<std::string> problems;
        const motionLimits limits = ReadMotionLimits(m_ini, problems);
        ASSERT_TRUE(problems.empty());
        m_core.SetLimits(limits);

        ASSERT_TRUE(m_controller.Start());
        m_ini.SetString("COM", "device1", m_controller.SlavePath(), true);
        ASSERT_TRUE(m_link.OpenPort(1));
        std::array<float, 6> angleFactors{};
        for (int number = 1; number <= 6; ++number)
            angleFactors[static_cast<std::size_t>(number - 1)] = FindServo(number)->m_fAngleFactor;
        m_link.SetShaping(ShaperRates(limits, angleFactors));
        // As the program does at start: the machine on the home pose.
        ASSERT_EQ(m_core.MoveCommand(ID_MOVE_CENTER, 1.0f).result, moveOutcome::Result::Sent);
        std::array<int, 6> home{};
        m_core.Read([&] {
            for (int number = 1; number <= 6; ++number)
                home[static_cast<std::size_t>(number - 1)] = CommandValue(*FindServo(number));
            return 0;
        });
        ASSERT_TRUE(PollUntil([&] { return m_controller.CurrentValues() == home; }));

        m_settings.strUdpPort = std::to_string(FreeLoopbackPort(SOCK_DGRAM));
        m_settings.strTcpPort = std::to_string(FreeLoopbackPort(SOCK_STREAM));
        std::string problem;
        ASSERT_TRUE(m_server.Start(m_settings, problem)) << problem;
    }
    void TearDown() override
    {
        m_server.Stop();
        m_link.ClosePort();
        m_controller.Stop();
        DestroyHexapod();
    }

    // Runs the session on a connection of its own: each command waits for
    // as many lines as the page shows for it. Pushed lines may come before a
    // reply or after it, so each kind is held to the page in its own order.
    void Run(const session& shown)
    {
        CLineClient client;
        ASSERT_TRUE(client.Connect(m_settings.TcpPort()));
        session ran;
        bool bAsShown = true;
        for (const exchange& e : shown) {
            ran.push_back({e.command, {}});
            ASSERT_TRUE(client.Send(e.command + "\n"));
            std::string line;
            while (ran.back().lines.size() < e.lines.size() && client.ReadLine(line))
                ran.back().lines.push_back(line);
            for (const bool bPushed : {false, true})
                bAsShown = bAsShown && AllAsShown(OfKind(e.lines, bPushed), OfKind(ran.back().lines, bPushed));
            if (!bAsShown)
                break;
        }
        EXPECT_TRUE(bAsShown) << "the page shows:\n" << PageForm(shown) << "the program said:\n" << PageForm(ran);
    }

    CFakeMessageBox m_messages;
    CIniFile m_ini;
    CVirtualController m_controller;
    CSerialCom m_link;
    CLinkMotionOutput m_output{m_link};
    CMotionCore m_core{&m_output};
    CNetworkServer m_server{m_core, &m_link, nullptr};
    networkSettings m_settings;
};

}  // namespace

TEST(NetworkPage, APlaceholderStandsForAWholeNumberOnly)
{
    struct row {
        const char* shown;
        const char* sent;
        bool bAsShown;
    };
    const row rows[] = {
        {"OK STATUS batches=<n> stop=0", "OK STATUS batches=23 stop=0", true},
        {"OK STATUS batches=<n> stop=0", "OK STATUS batches= stop=0", false},
        {"OK STATUS batches=<n> stop=0", "OK STATUS batches=2x stop=0", false},
        {"OK STATUS batches=<n> stop=0", "OK STATUS batches=23 stop=1", false},
        {"OK STATUS stop=0", "OK STATUS stop=0 refused=0", false},
        {"OK MOVE", "OK MOVE", true},
        {"ERR <VERB> takes 6 numbers", "ERR MOVEREL takes 6 numbers", true},
        {"ERR <VERB> takes 6 numbers", "ERR takes 6 numbers", false},
        {"ERR not a number: <tok>", "ERR not a number: 21,5", true},
    };
    for (const row& r : rows)
        EXPECT_EQ(AsShown(r.shown, r.sent), r.bAsShown) << r.shown << " / " << r.sent;
}

TEST_F(NetworkPageTest, TheExampleSessionsHappenAsThePageShowsThem)
{
    const std::vector<session> sessions = PageSessions(ReadPage());
    // The session, the one that watches, and the start with a token.
    ASSERT_EQ(sessions.size(), 3u);
    for (const session& shown : sessions)
        Run(shown);
}

// Every refusal a script can meet names its cause in the page's table.
TEST_F(NetworkPageTest, EveryRefusalIsInThePagesTable)
{
    const std::vector<std::string> errors = PageErrors(ReadPage());
    ASSERT_FALSE(errors.empty());
    std::vector<std::string> refusals;
    std::vector<std::unique_ptr<CLineClient>> clients;
    clients.push_back(std::make_unique<CLineClient>());
    ASSERT_TRUE(clients.back()->Connect(m_settings.TcpPort()));
    const std::string lines[] = {
        "STATUS? now", "home 1", "AUTH", "WATCH maybe", "MOVE 0 21", "MOVE 0 21,5 0 0 0 0", "JUMP 1",
        "MOVE 0 40 0 0 0 0", "MOVEREL 0 0 0 90 0 0", std::string(300, 'x'), "STOP", "HOME",
    };
    for (const std::string& line : lines)
        refusals.push_back(clients.back()->Ask(line));
    // The ninth client at once.
    while (clients.size() < CNetworkServer::kMaxClients) {
        clients.push_back(std::make_unique<CLineClient>());
        ASSERT_TRUE(clients.back()->Connect(m_settings.TcpPort()));
        ASSERT_EQ(clients.back()->Ask("POSE?").rfind("OK POSE ", 0), 0u);
    }
    CLineClient ninth;
    ASSERT_TRUE(ninth.Connect(m_settings.TcpPort()));
    refusals.emplace_back();
    ASSERT_TRUE(ninth.ReadLine(refusals.back()));

    for (const std::string& refusal : refusals) {
        if (refusal == "OK STOP")
            continue;
        bool bListed = false;
        for (const std::string& error : errors)
            bListed = bListed || (refusal.rfind("ERR ", 0) == 0 && AsShown(error, refusal));
        EXPECT_TRUE(bListed) << refusal;
    }
}
