#include "net/networkserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "link/serialcom.h"
#include "model/motioncore.h"
#include "net/posedatagram.h"
#include "net/socketbacklog.h"

namespace {

// Work per turn of the loop, so a datagram storm cannot starve the command
// connections, nor one client the others.
constexpr int kDatagramsPerTurn = 256;
constexpr std::size_t kBytesPerClientTurn = 16 * 1024;
constexpr int kAcceptsPerTurn = 16;
// Watchers learn of a batch this soon; a batch takes 43.75 ms on the line.
constexpr int kWatchPeriodMs = 10;
// The kernel's own send buffer per client stays small, so replies a client
// does not read show up in our own bound soon.
constexpr int kClientSendBuffer = 16 * 1024;
// A datagram longer than this is no pose in either form.
constexpr std::size_t kMaxDatagram = 512;

union socketAddress {
    sockaddr any;
    sockaddr_in v4;
    sockaddr_in6 v6;
};

bool MakeAddress(const std::string& text, int port, socketAddress& address, socklen_t& length)
{
    std::memset(&address, 0, sizeof address);
    if (inet_pton(AF_INET, text.c_str(), &address.v4.sin_addr) == 1) {
        address.v4.sin_family = AF_INET;
        address.v4.sin_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof address.v4;
        return true;
    }
    if (inet_pton(AF_INET6, text.c_str(), &address.v6.sin6_addr) == 1) {
        address.v6.sin6_family = AF_INET6;
        address.v6.sin6_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof address.v6;
        return true;
    }
    return false;
}

std::string BindProblem(int port, const char* protocol, int error)
{
    std::string reason;
    if (error == EADDRINUSE)
        reason = "ist schon belegt";
    else if (error == EACCES)
        reason = "darf dieses Programm nicht benutzen (Ports unter 1024 brauchen Rechte)";
    else if (error == EADDRNOTAVAIL)
        reason = "gibt es auf dieser Adresse nicht (die Adresse gehört keinem Netzwerkgerät dieses Rechners)";
    else
        reason = "lässt sich nicht öffnen (" + std::string(std::strerror(error)) + ")";
    return "Netzwerk: Port " + std::to_string(port) + " (" + protocol + ") " + reason
           + ". Die Netzwerkschnittstelle bleibt aus; das Programm läuft ohne sie weiter.";
}

// A bound, non-blocking socket, or -1 with the reason in problem.
int OpenSocket(const networkSettings& settings, int type, int port, std::string& problem)
{
    socketAddress address;
    socklen_t length = 0;
    if (!MakeAddress(settings.strBind, port, address, length)) {
        problem = NetworkSettingsProblem(settings);
        return -1;
    }
    const int fd = socket(address.any.sa_family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        problem = BindProblem(port, type == SOCK_STREAM ? "TCP" : "UDP", errno);
        return -1;
    }
    if (type == SOCK_STREAM) {
        // A restart finds the port free while old connections linger.
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    if (bind(fd, &address.any, length) != 0 || (type == SOCK_STREAM && listen(fd, 16) != 0)) {
        problem = BindProblem(port, type == SOCK_STREAM ? "TCP" : "UDP", errno);
        close(fd);
        return -1;
    }
    return fd;
}

int BoundPort(int fd)
{
    socketAddress address;
    socklen_t length = sizeof address;
    if (getsockname(fd, &address.any, &length) != 0)
        return 0;
    return ntohs(address.any.sa_family == AF_INET6 ? address.v6.sin6_port : address.v4.sin_port);
}

}  // namespace

CNetworkServer::CNetworkServer(CMotionCore& core, CSerialCom* pLink, INetworkHost* pHost,
                               const networkLimits& limits)
    : m_core(core),
      m_pLink(pLink),
      m_limits(limits),
      m_commands(core, pLink, pHost),
      m_penalties(limits.firstPenalty, limits.maxPenalty)
{
}

CNetworkServer::~CNetworkServer()
{
    Stop();
}

bool CNetworkServer::Start(const networkSettings& settings, std::string& problem)
{
    Stop();
    m_settings = settings;
    problem = NetworkSettingsProblem(settings);
    if (!problem.empty())
        return false;
    if (settings.UdpPort() != 0 && (m_udp = OpenSocket(settings, SOCK_DGRAM, settings.UdpPort(), problem)) < 0)
        return false;
    if (settings.TcpPort() != 0 && (m_listen = OpenSocket(settings, SOCK_STREAM, settings.TcpPort(), problem)) < 0) {
        Stop();
        return false;
    }
    if (m_udp < 0 && m_listen < 0)
        return true;
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake < 0) {
        problem = "Netzwerk: " + std::string(std::strerror(errno)) + ". Die Netzwerkschnittstelle bleibt aus.";
        Stop();
        return false;
    }
    m_commands.SetTokenHash(settings.strTokenHash);
    m_nUdpPort.store(m_udp >= 0 ? BoundPort(m_udp) : 0);
    m_nTcpPort.store(m_listen >= 0 ? BoundPort(m_listen) : 0);
    m_bStopping.store(false);
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CNetworkServer::Stop()
{
    if (m_thread.joinable()) {
        m_bStopping.store(true);
        const std::uint64_t one = 1;
        if (write(m_wake, &one, sizeof one) < 0) {
            // The counter is full only when woken already.
        }
        m_thread.join();
    }
    for (client& c : m_clients)
        close(c.fd);
    m_clients.clear();
    for (int* fd : {&m_udp, &m_listen, &m_wake}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    m_nUdpPort.store(0);
    m_nTcpPort.store(0);
    m_nClients.store(0);
}

networkStatus CNetworkServer::Status() const
{
    networkStatus status;
    status.nUdpPort = m_nUdpPort.load();
    status.nTcpPort = m_nTcpPort.load();
    status.nClients = m_nClients.load();
    status.nPoses = m_nPoses.load();
    status.nRefused = m_nRefused.load();
    status.nDropped = m_nDropped.load();
    std::lock_guard<std::mutex> lock(m_rateMutex);
    const Clock::duration age = Clock::now() - m_rateSecond;
    status.nPosesPerSecond = age >= std::chrono::seconds(2)   ? 0
                             : age >= std::chrono::seconds(1) ? m_nThisSecond
                                                              : m_nLastSecond;
    return status;
}

void CNetworkServer::Run()
{
    std::vector<pollfd> fds;
    while (!m_bStopping.load()) {
        fds.clear();
        fds.push_back({m_wake, POLLIN, 0});
        fds.push_back({m_udp, POLLIN, 0});      // -1 is ignored by poll
        fds.push_back({m_listen, POLLIN, 0});
        for (const client& c : m_clients) {
            short events = c.state.bFailedAuth ? 0 : POLLIN;
            if (!c.output.empty())
                events |= POLLOUT;
            fds.push_back({c.fd, events, 0});
        }
        if (poll(fds.data(), fds.size(), PollTimeoutMs(Clock::now())) < 0 && errno != EINTR)
            break;
        if (m_bStopping.load())
            break;

        if (fds[1].revents & POLLIN)
            ReceiveDatagrams();
        for (std::size_t i = 0; i < m_clients.size(); ++i) {
            client& c = m_clients[i];
            const short revents = fds[3 + i].revents;
            if (revents & POLLOUT)
                Flush(c);
            if (c.fd >= 0 && (revents & (POLLIN | POLLHUP | POLLERR)) && !c.state.bFailedAuth)
                ReadClient(c);
            else if (c.fd >= 0 && (revents & (POLLHUP | POLLERR)))
                CloseClient(c);
        }
        PushWatchLines();
        const Clock::time_point now = Clock::now();
        CloseLateAuthentications(now);
        for (client& c : m_clients) {
            if (c.fd >= 0 && c.bClose && (now >= c.closeAt || (c.output.empty() && !c.state.bFailedAuth)))
                CloseClient(c);
        }
        m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(), [](const client& c) { return c.fd < 0; }),
                        m_clients.end());
        if (fds[2].revents & POLLIN)
            AcceptClients();
        m_nClients.store(OpenClients());
    }
}

int CNetworkServer::PollTimeoutMs(Clock::time_point now) const
{
    int timeout = -1;
    auto until = [&](Clock::time_point at) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at - now).count();
        const int wait = static_cast<int>(std::clamp<long long>(left + 1, 0, 1000));
        timeout = timeout < 0 ? wait : std::min(timeout, wait);
    };
    for (const client& c : m_clients) {
        if (c.state.bWatch)
            timeout = kWatchPeriodMs;
        if (c.bClose)
            until(c.closeAt);
        else if (!Authenticated(c))
            until(c.authBy);
    }
    return timeout;
}

void CNetworkServer::CloseLateAuthentications(Clock::time_point now)
{
    for (client& c : m_clients) {
        if (c.fd >= 0 && !c.bClose && !Authenticated(c) && now >= c.authBy) {
            Send(c, "ERR auth timeout");
            CloseClient(c);
        }
    }
}

void CNetworkServer::ReceiveDatagrams()
{
    char buffer[kMaxDatagram + 1];
    for (int i = 0; i < kDatagramsPerTurn; ++i) {
        socketAddress sender;
        socklen_t length = sizeof sender;
        const ssize_t n = recvfrom(m_udp, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC, &sender.any, &length);
        if (n < 0)
            return;
        if (static_cast<std::size_t>(n) > kMaxDatagram) {
            ++m_nDropped;
            continue;
        }
        TakeDatagram(std::string_view(buffer, static_cast<std::size_t>(n)), PeerAddressKey(&sender.any));
    }
}

void CNetworkServer::TakeDatagram(std::string_view datagram, const std::string& address)
{
    const Clock::time_point now = Clock::now();
    // While the sender waits after a wrong token, its tokens are not even looked at.
    if (TokenSet() && m_penalties.Waiting(address, now)) {
        ++m_nDropped;
        return;
    }
    Pose pose;
    const datagramResult result = ParsePoseDatagram(datagram, m_commands.TokenHash(), pose);
    if (result == datagramResult::BadToken)
        m_penalties.Fail(address, now);
    if (result != datagramResult::Pose) {
        ++m_nDropped;
        return;
    }
    const moveOutcome outcome = m_core.MoveToPose(pose);
    CountPose(outcome.result != moveOutcome::Result::Sent && outcome.result != moveOutcome::Result::NotSent);
}

void CNetworkServer::CountPose(bool bRefused)
{
    ++m_nPoses;
    if (bRefused)
        ++m_nRefused;
    std::lock_guard<std::mutex> lock(m_rateMutex);
    const Clock::time_point now = Clock::now();
    const Clock::duration age = now - m_rateSecond;
    if (age >= std::chrono::seconds(1)) {
        m_nLastSecond = age < std::chrono::seconds(2) ? m_nThisSecond : 0;
        m_rateSecond = now;
        m_nThisSecond = 0;
    }
    ++m_nThisSecond;
}

void CNetworkServer::AcceptClients()
{
    for (int i = 0; i < kAcceptsPerTurn; ++i) {
        socketAddress peer;
        socklen_t length = sizeof peer;
        const int fd = accept4(m_listen, &peer.any, &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const Clock::time_point now = Clock::now();
        const std::string address = PeerAddressKey(&peer.any);
        if (TokenSet() && !m_penalties.Waiting(address, now))
            MakeRoomWithoutAuth(address);
        bool bKeptPlace = false;
        const std::string refusal = Refusal(address, now, bKeptPlace);
        if (!refusal.empty()) {
            const std::string line = refusal + "\n";
            if (send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
                // The client is gone already; nothing to tell.
            }
            // What it sent already is dropped, so the close does not reset
            // the connection before the reason is read.
            char unread[kMaxCommandLine + 2];
            if (recv(fd, unread, sizeof unread, MSG_DONTWAIT) < 0) {
                // Nothing sent yet.
            }
            close(fd);
            continue;
        }
        const int size = kClientSendBuffer;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        client c;
        c.fd = fd;
        c.address = address;
        c.authBy = now + m_limits.authTimeout;
        c.bKeptPlace = bKeptPlace;
        m_clients.push_back(std::move(c));
    }
}

std::string CNetworkServer::Refusal(const std::string& address, Clock::time_point now, bool& bKeptPlace) const
{
    if (OpenClients() >= kMaxClients)
        return "ERR too many clients (at most 8)";
    if (!TokenSet())
        return {};
    if (m_penalties.Waiting(address, now))
        return PenaltyReply(address, now);
    const auto nUnauthenticated = std::count_if(m_clients.begin(), m_clients.end(), [this](const client& c) {
        return c.fd >= 0 && !Authenticated(c);
    });
    bKeptPlace = static_cast<unsigned>(nUnauthenticated) + 1 >= kMaxClients;
    return {};
}

void CNetworkServer::MakeRoomWithoutAuth(const std::string& address)
{
    unsigned nFromAddress = 0;
    for (const client& c : m_clients) {
        if (c.fd >= 0 && !Authenticated(c) && c.address == address)
            ++nFromAddress;
    }
    // The oldest come first.
    for (client& c : m_clients) {
        if (nFromAddress < m_limits.nMaxUnauthenticatedPerAddress)
            return;
        if (c.fd >= 0 && !Authenticated(c) && c.address == address) {
            Send(c, "ERR too many connections without AUTH from this address (at most 2)");
            CloseClient(c);
            --nFromAddress;
        }
    }
}

unsigned CNetworkServer::OpenClients() const
{
    return static_cast<unsigned>(
        std::count_if(m_clients.begin(), m_clients.end(), [](const client& c) { return c.fd >= 0; }));
}

std::string CNetworkServer::PenaltyReply(const std::string& address, Clock::time_point now) const
{
    const auto left = std::chrono::ceil<std::chrono::seconds>(m_penalties.WaitUntil(address, now) - now);
    return "ERR bad token, wait " + std::to_string(std::max<long long>(left.count(), 1)) + " s";
}

void CNetworkServer::ReadClient(client& c)
{
    char buffer[4096];
    std::size_t nTaken = 0;
    while (c.fd >= 0 && !c.bClose && nTaken < kBytesPerClientTurn) {
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            CloseClient(c);  // gone, in the middle of a line or not
            return;
        }
        if (n < 0)
            return;
        nTaken += static_cast<std::size_t>(n);
        for (ssize_t i = 0; i < n && c.fd >= 0 && !c.bClose; ++i) {
            const char byte = buffer[i];
            if (byte == '\n') {
                if (!c.bDiscarding)
                    HandleLine(c, c.input);
                c.bDiscarding = false;
                c.input.clear();
            } else if (!c.bDiscarding) {
                c.input.push_back(byte);
                // One more for a '\r' before the line end.
                if (c.input.size() > kMaxCommandLine + 1) {
                    Send(c, "ERR line too long");
                    c.input.clear();
                    c.bDiscarding = true;
                }
            }
        }
    }
}

void CNetworkServer::HandleLine(client& c, std::string_view line)
{
    const commandLine command = ParseCommandLine(line);
    const Clock::time_point now = Clock::now();
    if (command.verb == commandVerb::Auth && TokenSet() && !c.state.bAuthed && m_penalties.Waiting(c.address, now)) {
        Send(c, PenaltyReply(c.address, now));
        c.state.bFailedAuth = true;
        c.bClose = true;
        c.closeAt = now + kFailedAuthDelay;
        return;
    }
    const bool bWatching = c.state.bWatch;
    const std::string reply = m_commands.Run(command, c.state, static_cast<unsigned>(m_clients.size()));
    if (!bWatching && c.state.bWatch && m_pLink)
        c.nWatched = m_pLink->LastWrittenPose().nWritten;
    if (!reply.empty())
        Send(c, reply);
    if (c.fd < 0)
        return;
    if (c.state.bFailedAuth) {
        m_penalties.Fail(c.address, now);
        c.bClose = true;
        c.closeAt = now + kFailedAuthDelay;
    } else if (c.state.bQuit || (c.bKeptPlace && command.verb != commandVerb::None && !Authenticated(c))) {
        c.bClose = true;
        c.closeAt = now + std::chrono::seconds(1);
    }
}

void CNetworkServer::Send(client& c, const std::string& line)
{
    if (c.fd < 0)
        return;
    c.output += line;
    c.output += '\n';
    Flush(c);
    if (c.fd >= 0 && Unread(c) > m_limits.nMaxUnread)
        CloseClient(c);  // does not read: cut off
}

std::size_t CNetworkServer::Unread(client& c) const
{
    const socketBacklog backlog = SocketBacklog(c.fd);
    // A peer that does not read offers the same window until its kernel
    // has taken all it takes unasked; from then on the window shrinks by
    // what arrives, and at 0 our own kernel's queue fills.
    std::size_t nPeerHolds = 0;
    if (backlog.bPeerWindowKnown) {
        c.nPeerWindow = std::max(c.nPeerWindow, backlog.nPeerWindow);
        nPeerHolds = c.nPeerWindow - backlog.nPeerWindow;
    }
    return c.output.size() + backlog.nQueued + nPeerHolds;
}

void CNetworkServer::Flush(client& c)
{
    while (c.fd >= 0 && !c.output.empty()) {
        const ssize_t n = send(c.fd, c.output.data(), c.output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                CloseClient(c);
            return;
        }
        c.output.erase(0, static_cast<std::size_t>(n));
    }
}

void CNetworkServer::PushWatchLines()
{
    if (!m_pLink)
        return;
    const bool bAnyWatcher = std::any_of(m_clients.begin(), m_clients.end(),
                                         [](const client& c) { return c.fd >= 0 && c.state.bWatch; });
    if (!bAnyWatcher)
        return;
    const writtenPose written = m_pLink->LastWrittenPose();
    if (!written.bValid)
        return;
    std::string line;
    for (client& c : m_clients) {
        if (c.fd < 0 || !c.state.bWatch || c.nWatched == written.nWritten)
            continue;
        c.nWatched = written.nWritten;
        if (line.empty())
            line = m_commands.WatchLine(written);
        Send(c, line);
    }
}

void CNetworkServer::CloseClient(client& c)
{
    if (c.fd >= 0)
        close(c.fd);
    c.fd = -1;
    c.output.clear();
}
