#include "net/networksettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/random.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <random>

#include <QByteArray>
#include <QCryptographicHash>

#include "config/inifile.h"

namespace {

constexpr const char* kSection = "network";
constexpr const char* kHashPrefix = "sha256:";

int PortNumber(const std::string& text)
{
    int port = -1;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, port);
    if (error != std::errc() || end != last || port < 0 || port > 65535)
        return -1;
    return port;
}

std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex().toStdString();
}

std::string Digest(const std::string& saltHex, const char* pToken, std::size_t nLength)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(saltHex.data(), static_cast<qsizetype>(saltHex.size())));
    hash.addData(QByteArrayView(pToken, static_cast<qsizetype>(nLength)));
    return Hex(hash.result());
}

std::string Default(const std::string& value, const char* fallback)
{
    return value.empty() ? std::string(fallback) : value;
}

}  // namespace

int networkSettings::UdpPort() const
{
    return PortNumber(strUdpPort);
}

int networkSettings::TcpPort() const
{
    return PortNumber(strTcpPort);
}

networkSettings ReadNetworkSettings(CIniFile& ini)
{
    networkSettings settings;
    settings.strUdpPort = Default(ini.GetString(kSection, "udp_port"), "0");
    settings.strTcpPort = Default(ini.GetString(kSection, "tcp_port"), "0");
    settings.strBind = Default(ini.GetString(kSection, "bind"), "127.0.0.1");
    std::string token = ini.GetString(kSection, "token");
    if (token.rfind(kHashPrefix, 0) == 0) {
        settings.strTokenHash = token;
    } else if (!token.empty()) {
        // Written by hand in clear: from now on only its hash is kept, in
        // the file as well, at once, so not even a kill leaves it there.
        settings.strTokenRefused = TokenProblem(token);
        if (settings.strTokenRefused.empty())
            settings.strTokenHash = HashToken(token);
        // The store's copy is overwritten where it lies before it goes.
        ini.SetString(kSection, "token", std::string(token.size(), '\0'), true);
        ini.SetString(kSection, "token", settings.strTokenHash, true);
        ForgetSecret(token);
        ini.WriteFile();
    }
    return settings;
}

void WriteNetworkSettings(CIniFile& ini, const networkSettings& settings)
{
    ini.SetString(kSection, "udp_port", settings.strUdpPort, true);
    ini.SetString(kSection, "tcp_port", settings.strTcpPort, true);
    ini.SetString(kSection, "bind", settings.strBind, true);
    ini.SetString(kSection, "token", settings.strTokenHash, true);
}

std::string NetworkSettingsProblem(const networkSettings& settings)
{
    if (settings.UdpPort() < 0)
        return "Netzwerk: \"udp_port=" + settings.strUdpPort
               + "\" ist keine Portnummer (0 bis 65535, 0 = aus). Die Netzwerkschnittstelle bleibt aus.";
    if (settings.TcpPort() < 0)
        return "Netzwerk: \"tcp_port=" + settings.strTcpPort
               + "\" ist keine Portnummer (0 bis 65535, 0 = aus). Die Netzwerkschnittstelle bleibt aus.";
    if (!settings.Enabled())
        return {};
    if (!settings.strTokenRefused.empty())
        return "Netzwerk: " + settings.strTokenRefused
               + " Es wurde aus der Konfiguration entfernt (Abschnitt network, Schlüssel token); ein neues "
                 "erzeugt der Dialog Einstellungen → Netzwerk … mit \"Token erzeugen\". "
                 "Die Netzwerkschnittstelle bleibt aus.";
    in6_addr address6;
    in_addr address4;
    if (inet_pton(AF_INET, settings.strBind.c_str(), &address4) != 1
        && inet_pton(AF_INET6, settings.strBind.c_str(), &address6) != 1)
        return "Netzwerk: \"bind=" + settings.strBind
               + "\" ist keine IP-Adresse. Die Netzwerkschnittstelle bleibt aus.";
    if (!IsLoopbackAddress(settings.strBind) && !settings.HasToken())
        return "Netzwerk: Für die Adresse " + settings.strBind
               + " ist ein Token nötig (Abschnitt network, Schlüssel token). "
                 "Die Netzwerkschnittstelle bleibt aus.";
    return {};
}

bool IsLoopbackAddress(const std::string& address)
{
    in_addr address4;
    if (inet_pton(AF_INET, address.c_str(), &address4) == 1)
        return (ntohl(address4.s_addr) >> 24) == 127;
    in6_addr address6;
    if (inet_pton(AF_INET6, address.c_str(), &address6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&address6))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&address6) && address6.s6_addr[12] == 127;
}

std::string TokenProblem(const std::string& text)
{
    if (text.find_first_of(" \t") != std::string::npos)
        return "Das Token darf keine Leerzeichen enthalten.";
    // Characters, not bytes: the continuation bytes of UTF-8 do not count.
    const auto nCharacters = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
    if (nCharacters < kMinTokenLength)
        return "Das Token muss mindestens " + std::to_string(kMinTokenLength) + " Zeichen lang sein.";
    return {};
}

std::string GenerateToken()
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t kLength = 32;
    constexpr unsigned kLetters = sizeof kAlphabet - 1;
    // Bytes from 248 on are skipped, so every letter is as likely.
    constexpr unsigned kUsable = 256 - 256 % kLetters;
    std::string token;
    unsigned char random[64];
    while (token.size() < kLength) {
        const ssize_t n = getrandom(random, sizeof random, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        for (ssize_t i = 0; i < n && token.size() < kLength; ++i) {
            if (random[i] < kUsable)
                token.push_back(kAlphabet[random[i] % kLetters]);
        }
    }
    explicit_bzero(random, sizeof random);
    return token;
}

void ForgetSecret(std::string& secret)
{
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

std::string HashToken(const std::string& token)
{
    if (token.empty())
        return {};
    std::random_device random;
    QByteArray salt(16, '\0');
    for (char& byte : salt)
        byte = static_cast<char>(random() & 0xff);
    const std::string saltHex = Hex(salt);
    return kHashPrefix + saltHex + ":" + Digest(saltHex, token.data(), token.size());
}

bool TokenMatches(const std::string& storedHash, const char* pToken, std::size_t nLength)
{
    if (storedHash.rfind(kHashPrefix, 0) != 0)
        return false;
    const std::string rest = storedHash.substr(std::strlen(kHashPrefix));
    const std::size_t colon = rest.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string expected = rest.substr(colon + 1);
    const std::string actual = Digest(rest.substr(0, colon), pToken, nLength);
    // Every byte compared, so the time says nothing about where they differ.
    if (expected.size() != actual.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < actual.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ actual[i]);
    return difference == 0;
}
