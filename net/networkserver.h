#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/authpenalty.h"
#include "net/networkcommands.h"
#include "net/networksettings.h"

class CMotionCore;
class CSerialCom;
class INetworkHost;

// What the network is doing, for the dialog "Netzwerk".
struct networkStatus {
    int nUdpPort = 0;                 // listening on it; 0: not
    int nTcpPort = 0;
    unsigned nClients = 0;            // command connections open now
    unsigned nPosesPerSecond = 0;     // stream poses taken during the last whole second
    unsigned long nPoses = 0;         // stream poses taken since the start
    unsigned long nRefused = 0;       // of those: refused (stop, out of reach, out of range)
    unsigned long nDropped = 0;       // datagrams that were no pose or had a wrong token
};

// How long the server waits and how much it holds for a client; a test
// shortens them.
struct networkLimits {
    // With a token set, a connection that has not authenticated by then is closed.
    std::chrono::milliseconds authTimeout{3000};
    // An address's wait after its first wrong token, doubling with each
    // further one up to maxPenalty.
    std::chrono::milliseconds firstPenalty{1000};
    std::chrono::milliseconds maxPenalty{60000};
    // Connections of one address that have not authenticated yet.
    unsigned nMaxUnauthenticatedPerAddress = 2;
    // Replies and pushed lines a client has not read (then it is cut off):
    // in our buffer, in our kernel's send queue, and what its kernel holds
    // as far as the window it offers shows it.
    std::size_t nMaxUnread = 64 * 1024;
};

// The pose stream (UDP) and the command connection (TCP), served by one
// thread of their own. A stream pose or a MOVE goes through the motion core
// like every other mover, so the emergency stop, the limits and the link
// writer's pacing apply; the writer keeps only the newest pose, so no rate
// of datagrams can put the machine behind.
//
// Bounds: command lines of 256 bytes, 8 clients, 64 KiB of replies a client
// has not read, counting what the kernels hold (then it is cut off). Nothing here ever waits for a client,
// and nothing is logged per packet.
//
// With a token set, nobody can guess it or keep others out: an address
// that gave a wrong token, over either door, waits before its next token is
// looked at (CAuthPenalties); a connection has 3 s to authenticate; an
// address holds at most 2 connections that have not (a new one closes the
// oldest), and the last of the 8 places is only for a client whose first
// line is the right AUTH.
//
// Threads: Start, Stop and Status belong to the owner (the user-interface
// thread); Status may be called from any thread.
class CNetworkServer {
public:
    static constexpr unsigned kMaxClients = 8;
    // How long a connection refused a token stays open, unread, to take its
    // reply along before it closes.
    static constexpr std::chrono::milliseconds kFailedAuthDelay{1000};

    // link and host may be null; all must outlive the server.
    CNetworkServer(CMotionCore& core, CSerialCom* pLink, INetworkHost* pHost, const networkLimits& limits = {});
    ~CNetworkServer();

    CNetworkServer(const CNetworkServer&) = delete;
    CNetworkServer& operator=(const CNetworkServer&) = delete;

    // Stops what runs, then listens as the settings say. False, with one
    // German message in problem, when the settings forbid it or a port cannot
    // be had; then nothing listens. Settings with both ports 0 give true and
    // listen on nothing.
    bool Start(const networkSettings& settings, std::string& problem);
    // Closes every socket and ends the thread.
    void Stop();

    networkStatus Status() const;
    // The settings of the last Start, whether it succeeded or not.
    const networkSettings& Settings() const { return m_settings; }

private:
    struct client {
        int fd = -1;
        std::string input;         // the line being received
        bool bDiscarding = false;  // the rest of a line that was too long
        std::string output;        // replies the socket did not take yet
        clientState state;
        bool bClose = false;
        std::chrono::steady_clock::time_point closeAt{};
        unsigned long nWatched = 0;  // the last batch a watcher was told of
        std::string address;         // the peer's, as PeerAddressKey gives it
        std::chrono::steady_clock::time_point authBy{};  // with a token set
        bool bKeptPlace = false;     // in the last place: must AUTH at once
        std::uint32_t nPeerWindow = 0;  // the widest receive window the peer offered
    };
    using Clock = std::chrono::steady_clock;

    void Run();
    void ReceiveDatagrams();
    void TakeDatagram(std::string_view datagram, const std::string& address);
    void AcceptClients();
    // Why a new connection from address may not have a place; empty when
    // it may (bKeptPlace: the last one).
    std::string Refusal(const std::string& address, Clock::time_point now, bool& bKeptPlace) const;
    // An address at its bound of connections without AUTH loses the oldest,
    // so a client that authenticates at once gets in even while another
    // program at the same address keeps connecting and saying nothing.
    void MakeRoomWithoutAuth(const std::string& address);
    unsigned OpenClients() const;
    bool TokenSet() const { return !m_commands.TokenHash().empty(); }
    bool Authenticated(const client& c) const { return !TokenSet() || c.state.bAuthed; }
    std::string PenaltyReply(const std::string& address, Clock::time_point now) const;
    void CloseLateAuthentications(Clock::time_point now);
    // What waits for the client, as far as this end can see it.
    std::size_t Unread(client& c) const;
    void ReadClient(client& c);
    void HandleLine(client& c, std::string_view line);
    void Send(client& c, const std::string& line);
    void Flush(client& c);
    void PushWatchLines();
    void CloseClient(client& c);
    void CountPose(bool bRefused);
    int PollTimeoutMs(Clock::time_point now) const;

    CMotionCore& m_core;
    CSerialCom* m_pLink;
    networkLimits m_limits;
    networkSettings m_settings;
    CNetworkCommands m_commands;

    int m_udp = -1;
    int m_listen = -1;
    int m_wake = -1;  // an eventfd: Stop wakes the thread with it
    std::atomic<bool> m_bStopping{false};
    std::thread m_thread;
    std::vector<client> m_clients;  // the thread's own
    CAuthPenalties m_penalties;     // the thread's own; kept over restarts

    std::atomic<int> m_nUdpPort{0};
    std::atomic<int> m_nTcpPort{0};
    std::atomic<unsigned> m_nClients{0};
    std::atomic<unsigned long> m_nPoses{0};
    std::atomic<unsigned long> m_nRefused{0};
    std::atomic<unsigned long> m_nDropped{0};
    mutable std::mutex m_rateMutex;  // guards the two below
    Clock::time_point m_rateSecond{};
    unsigned m_nThisSecond = 0;
    unsigned m_nLastSecond = 0;
};
