#include "net/authpenalty.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

CAuthPenalties::CAuthPenalties(std::chrono::milliseconds first, std::chrono::milliseconds max)
    : m_first(first), m_max(std::max(first, max))
{
}

CAuthPenalties::Clock::time_point CAuthPenalties::WaitUntil(const std::string& address, Clock::time_point now) const
{
    const auto found = m_addresses.find(address);
    return found == m_addresses.end() ? now : found->second.waitUntil;
}

void CAuthPenalties::Fail(const std::string& address, Clock::time_point now)
{
    Forget(now);
    if (m_addresses.size() >= kMaxAddresses && m_addresses.find(address) == m_addresses.end()) {
        // Full of addresses that still wait: the one whose wait ends first goes.
        const auto first = std::min_element(m_addresses.begin(), m_addresses.end(), [](const auto& a, const auto& b) {
            return a.second.waitUntil < b.second.waitUntil;
        });
        m_addresses.erase(first);
    }
    entry& e = m_addresses[address];
    ++e.nFailures;
    std::chrono::milliseconds wait = m_first;
    for (unsigned i = 1; i < e.nFailures && wait < m_max; ++i)
        wait *= 2;
    e.waitUntil = now + std::min(wait, m_max);
}

void CAuthPenalties::Forget(Clock::time_point now)
{
    std::erase_if(m_addresses, [now](const auto& item) { return item.second.waitUntil + kForgetAfter <= now; });
}

std::string PeerAddressKey(const sockaddr* pAddress)
{
    if (pAddress->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(pAddress);
        return std::string(reinterpret_cast<const char*>(&v4->sin_addr), sizeof v4->sin_addr);
    }
    if (pAddress->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(pAddress);
        const char* bytes = reinterpret_cast<const char*>(&v6->sin6_addr);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
            return std::string(bytes + 12, 4);
        return std::string(bytes, sizeof v6->sin6_addr);
    }
    return {};
}
