// Section "network": when the listeners may start, and the token that is
// never kept in clear.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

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

TEST(NetworkSettingsTest, ATokenWrittenInClearIsReplacedInTheFileAsSoonAsItIsRead)
{
    CTempDir dir;
    CFakeMessageBox messages;
    CIniFile ini;
    const std::string file = dir.File("Kelmarind.ini");
    const std::string token = "s3cr3t-s3cr3t-s3cr3t";
    WriteTextFile(file, "[COM]\r\ndevice1=/dev/ttyS0\r\n[network]\r\ntcp_port=7001\r\nbind=0.0.0.0\r\ntoken=" + token
                            + "\r\n");
    ini.SetFileName(file);
    ASSERT_TRUE(ini.ReadFile());

    const networkSettings settings = ReadNetworkSettings(ini);
    EXPECT_EQ(settings.TcpPort(), 7001);
    EXPECT_EQ(settings.UdpPort(), 0);
    EXPECT_TRUE(TokenMatches(settings.strTokenHash, token.data(), token.size()));
    EXPECT_FALSE(TokenMatches(settings.strTokenHash, token.data(), token.size() - 1));
    EXPECT_EQ(NetworkSettingsProblem(settings), "");
    // On disk before the program ends (a kill would leave it so), the
    // whole configuration with it.
    const std::string written = ReadTextFile(file);
    EXPECT_EQ(written.find(token), std::string::npos) << written;
    EXPECT_NE(written.find("token=sha256:"), std::string::npos) << written;
    EXPECT_NE(written.find("device1=/dev/ttyS0"), std::string::npos) << written;

    // Read again, the hash stays the same hash, and the file is not touched.
    const auto stamp = std::filesystem::last_write_time(file);
    CIniFile again;
    again.SetFileName(file);
    ASSERT_TRUE(again.ReadFile());
    EXPECT_EQ(ReadNetworkSettings(again).strTokenHash, settings.strTokenHash);
    EXPECT_EQ(std::filesystem::last_write_time(file), stamp);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST(NetworkSettingsTest, ATokenTooShortInTheFileIsRemovedAndTheListenersStayOff)
{
    CTempDir dir;
    CFakeMessageBox messages;
    CIniFile ini;
    const std::string file = dir.File("Kelmarind.ini");
    WriteTextFile(file, "[network]\ntcp_port=7001\ntoken=abc\n");
    ini.SetFileName(file);
    ASSERT_TRUE(ini.ReadFile());

    const networkSettings settings = ReadNetworkSettings(ini);
    EXPECT_FALSE(settings.HasToken());
    const std::string problem = NetworkSettingsProblem(settings);
    EXPECT_NE(problem.find("Das Token muss mindestens 16 Zeichen lang sein."), std::string::npos) << problem;
    EXPECT_NE(problem.find("Die Netzwerkschnittstelle bleibt aus."), std::string::npos) << problem;
    const std::string written = ReadTextFile(file);
    EXPECT_EQ(written.find("abc"), std::string::npos) << written;
    EXPECT_NE(written.find("tcp_port=7001"), std::string::npos) << written;
}

TEST(NetworkSettingsTest, ATokenHasSixteenCharactersAndNoBlanks)
{
    const std::pair<std::string, const char*> cases[] = {
        {std::string(16, 'x'), ""},
        {std::string(15, 'x'), "Das Token muss mindestens 16 Zeichen lang sein."},
        {"\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4", ""},  // 16 characters, 32 bytes
        {"\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4x", "Das Token muss mindestens 16 Zeichen lang sein."},  // 9 characters, 17 bytes
        {"eight-an eight-and", "Das Token darf keine Leerzeichen enthalten."},
        {"eight-an\teight-and", "Das Token darf keine Leerzeichen enthalten."},
    };
    for (const auto& [token, problem] : cases)
        EXPECT_EQ(TokenProblem(token), problem) << token;
}

TEST(NetworkSettingsTest, AGeneratedTokenIsLongAndNewEachTime)
{
    const std::string a = GenerateToken();
    const std::string b = GenerateToken();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(TokenProblem(a), "");
    EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
    EXPECT_NE(a, b);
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
