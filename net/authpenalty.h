#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>

struct sockaddr;

// The wait after a wrong token, kept per source address so that neither a
// new connection nor a reset one nor a new datagram starts afresh: after
// the n-th failure of an address its tokens are not looked at for
// first * 2^(n-1), at most max. An address that stayed quiet for
// kForgetAfter after its wait starts at first again.
//
// Threads: the network's thread only.
class CAuthPenalties {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes kForgetAfter{10};
    // Bounds the memory one sender of many addresses can take.
    static constexpr std::size_t kMaxAddresses = 4096;

    CAuthPenalties(std::chrono::milliseconds first, std::chrono::milliseconds max);

    // Until when the address must wait; a time not after now when it may try.
    Clock::time_point WaitUntil(const std::string& address, Clock::time_point now) const;
    bool Waiting(const std::string& address, Clock::time_point now) const { return WaitUntil(address, now) > now; }
    // A wrong token from the address, now.
    void Fail(const std::string& address, Clock::time_point now);

private:
    struct entry {
        unsigned nFailures = 0;
        Clock::time_point waitUntil{};
    };
    void Forget(Clock::time_point now);

    std::chrono::milliseconds m_first;
    std::chrono::milliseconds m_max;
    std::map<std::string, entry> m_addresses;
};

// The address part of a peer's socket address as bytes, the same for an
// IPv4 address and its IPv6-mapped form; empty for another family.
std::string PeerAddressKey(const sockaddr* pAddress);
