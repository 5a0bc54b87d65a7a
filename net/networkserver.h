#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// The pose stream (UDP) and the command connection (TCP), served by one
// thread of their own. A stream pose or a MOVE goes through the motion core
// like every other mover, so the emergency stop, the limits and the link
// writer's pacing apply; the writer keeps only the newest pose, so no rate
// of datagrams can put the machine behind.
//
// Bounds: command lines of 256 bytes, 8 clients, 64 KiB of replies a client
// has not read (then it is cut off). Nothing here ever waits for a client,
// and nothing is logged per packet.
//
// Threads: Start, Stop and Status belong to the owner (the user-interface
// thread); Status may be called from any thread.
class CNetworkServer {
public:
    static constexpr unsigned kMaxClients = 8;
    static constexpr std::size_t kMaxUnreadReplies = 64 * 1024;
    // How long a client that gave a wrong token waits for its connection to close.
    static constexpr std::chrono::milliseconds kFailedAuthDelay{1000};

    // link and host may be null; all must outlive the server.
    CNetworkServer(CMotionCore& core, CSerialCom* pLink, INetworkHost* pHost);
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
    };
    using Clock = std::chrono::steady_clock;

    void Run();
    void ReceiveDatagrams();
    void TakeDatagram(std::string_view datagram);
    void AcceptClients();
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
    networkSettings m_settings;
    CNetworkCommands m_commands;

    int m_udp = -1;
    int m_listen = -1;
    int m_wake = -1;  // an eventfd: Stop wakes the thread with it
    std::atomic<bool> m_bStopping{false};
    std::thread m_thread;
    std::vector<client> m_clients;  // the thread's own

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
