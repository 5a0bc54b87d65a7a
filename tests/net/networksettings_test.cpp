// Section "network": when the listeners may start, and the token that is
// never kept in clear.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "net/networksettings.h"
#include "support/messagetexts.h"
#include "tempdir.h"

namespace {

struct settingsCase {
    const char* udp;
    const char* tcp;
    const char* bind;
    bool bToken;
    const char* problem;  // a part of the message; "" when they may start
};

}  // namespace

TEST(NetworkSettingsTest, OnlyLoopbackGoesWithoutAToken)
{
    const settingsCase cases[] = {
        {"0", "0", "0.0.0.0", false, ""},
        {"7000", "7001", "127.0.0.1", false, ""},
        {"0", "7001", "127.0.0.2", false, ""},
        {"0", "7001", "::1", false, ""},
        {"0", "7001", "0.0.0.0", false, "Für die Adresse 0.0.0.0 ist ein Token nötig"},
        {"7000", "0", "192.168.1.20", false, "ist ein Token nötig"},
        {"0", "7001", "0.0.0.0", true, ""},
        {"0", "7001", "::", true, ""},
        {"abc", "7001", "127.0.0.1", false, "\"udp_port=abc\" ist keine Portnummer"},
        {"0", "70000", "127.0.0.1", false, "\"tcp_port=70000\" ist keine Portnummer"},
        {"0", "-1", "127.0.0.1", false, "keine Portnummer"},
        {"0", "7001", "localhost", false, "\"bind=localhost\" ist keine IP-Adresse"},
    };
    for (const settingsCase& c : cases) {
        networkSettings settings;
        settings.strUdpPort = c.udp;
        settings.strTcpPort = c.tcp;
        settings.strBind = c.bind;
        if (c.bToken)
            settings.strTokenHash = HashToken("secret");
        const std::string problem = NetworkSettingsProblem(settings);
        if (*c.problem == '\0')
            EXPECT_EQ(problem, "") << c.bind << " " << c.udp << " " << c.tcp;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

TEST(NetworkSettingsTest, ATokenWrittenInClearIsKeptOnlyAsItsHash)
{
    CTempDir dir;
    CFakeMessageBox messages;
    CIniFile ini;
    const std::string file = dir.File("Kelmarind.ini");
    WriteTextFile(file, "[network]\r\ntcp_port=7001\r\nbind=0.0.0.0\r\ntoken=s3cr3t\r\n");
    ini.SetFileName(file);
    ASSERT_TRUE(ini.ReadFile());

    const networkSettings settings = ReadNetworkSettings(ini);
    EXPECT_EQ(settings.TcpPort(), 7001);
    EXPECT_EQ(settings.UdpPort(), 0);
    EXPECT_TRUE(TokenMatches(settings.strTokenHash, "s3cr3t", 6));
    EXPECT_FALSE(TokenMatches(settings.strTokenHash, "s3cr3", 5));
    EXPECT_FALSE(TokenMatches(settings.strTokenHash, "s3cr3t ", 7));
    ini.WriteFile();
    const std::string written = ReadTextFile(file);
    EXPECT_EQ(written.find("s3cr3t"), std::string::npos) << written;
    EXPECT_NE(written.find("token=sha256:"), std::string::npos) << written;

    // Read again, the hash stays the same hash.
    CIniFile again;
    again.SetFileName(file);
    ASSERT_TRUE(again.ReadFile());
    EXPECT_EQ(ReadNetworkSettings(again).strTokenHash, settings.strTokenHash);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST(NetworkSettingsTest, TheSameTokenHashesDifferentlyEachTime)
{
    const std::string a = HashToken("secret");
    const std::string b = HashToken("secret");
    EXPECT_NE(a, b);  // salted: the file shows nobody that two tokens are the same
    EXPECT_TRUE(TokenMatches(a, "secret", 6));
    EXPECT_TRUE(TokenMatches(b, "secret", 6));
    EXPECT_EQ(HashToken(""), "");
    EXPECT_FALSE(TokenMatches("", "", 0));
    EXPECT_FALSE(TokenMatches("sha256:nocolon", "x", 1));
}
