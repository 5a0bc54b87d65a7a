#pragma once

#include <cstddef>
#include <string>

class CIniFile;

// Section "network" of the configuration: where other programs may reach
// the platform. Both listeners are off unless a port is set.
//
//   udp_port   the pose stream; 0 = off
//   tcp_port   the command connection; 0 = off
//   bind       the address to listen on, 127.0.0.1 unless set
//   token      the shared secret, kept as a salted hash ("sha256:salt:hash");
//              a secret written there by hand is replaced by its hash as
//              soon as it is read, in the file too, so it never stays there
//              in clear; one too short to be a token is removed
struct networkSettings {
    std::string strUdpPort = "0";  // as written, so a bad value can be named
    std::string strTcpPort = "0";
    std::string strBind = "127.0.0.1";
    std::string strTokenHash;      // empty: no token
    // Why the token written in clear was removed, in German; empty: it was not.
    std::string strTokenRefused;

    int UdpPort() const;           // -1 when not a port number
    int TcpPort() const;
    bool HasToken() const { return !strTokenHash.empty(); }
    bool Enabled() const { return UdpPort() != 0 || TcpPort() != 0; }
    bool operator==(const networkSettings&) const = default;
};

// Writes the file at once when it held a token in clear.
networkSettings ReadNetworkSettings(CIniFile& ini);
void WriteNetworkSettings(CIniFile& ini, const networkSettings& settings);

// Why the listeners must stay off with these settings, as one German
// message; empty when they may start.
std::string NetworkSettingsProblem(const networkSettings& settings);

// 127.0.0.0/8 or ::1 (also as ::ffff:127.x.y.z).
bool IsLoopbackAddress(const std::string& address);

// A token has at least this many characters, so it cannot be guessed.
constexpr std::size_t kMinTokenLength = 16;
// Why text cannot be a token, as one German message; empty when it can.
std::string TokenProblem(const std::string& text);
// A new token of 32 letters and digits from the system's random source;
// empty when the system has none to give.
std::string GenerateToken();
// Overwrites a secret's bytes in place, so no copy of it is left behind in
// memory the string gives back, and empties it.
void ForgetSecret(std::string& secret);

// The stored form of a token: a fresh random salt and the SHA-256 of salt
// and token. Empty for an empty token.
std::string HashToken(const std::string& token);
// Whether the bytes a client sent are the token behind storedHash.
bool TokenMatches(const std::string& storedHash, const char* pToken, std::size_t nLength);
