// The wait after wrong tokens: how it grows, for whom, and when it is over.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <string>

#include "net/authpenalty.h"

using namespace std::chrono_literals;

TEST(AuthPenaltiesTest, TheWaitDoublesWithEachFailureUpToTheLongest)
{
    CAuthPenalties penalties(1s, 60s);
    const CAuthPenalties::Clock::time_point start{};
    const std::string address = "address-a";
    const std::chrono::seconds waits[] = {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s};
    CAuthPenalties::Clock::time_point now = start;
    EXPECT_FALSE(penalties.Waiting(address, now));
    for (const std::chrono::seconds wait : waits) {
        penalties.Fail(address, now);
        EXPECT_EQ(penalties.WaitUntil(address, now) - now, wait);
        EXPECT_TRUE(penalties.Waiting(address, now + wait - 1ms));
        EXPECT_FALSE(penalties.Waiting(address, now + wait));
        now += wait;
    }
    EXPECT_FALSE(penalties.Waiting("address-b", start)) << "another address waits for nobody";

    // Quiet long enough, the address starts again at the first wait.
    now += CAuthPenalties::kForgetAfter;
    penalties.Fail(address, now);
    EXPECT_EQ(penalties.WaitUntil(address, now) - now, 1s);
}

TEST(AuthPenaltiesTest, ManyAddressesTakeBoundedMemoryAndTheNewestStillWaits)
{
    CAuthPenalties penalties(1s, 60s);
    const CAuthPenalties::Clock::time_point now{};
    for (std::size_t i = 0; i <= CAuthPenalties::kMaxAddresses; ++i)
        penalties.Fail("address-" + std::to_string(i), now + std::chrono::milliseconds(i));
    const std::string newest = "address-" + std::to_string(CAuthPenalties::kMaxAddresses);
    EXPECT_TRUE(penalties.Waiting(newest, now));
    EXPECT_FALSE(penalties.Waiting("address-0", now)) << "the one whose wait ends first made room";
}

TEST(AuthPenaltiesTest, AnIpv4AddressIsTheSameInItsIpv6Form)
{
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &v4.sin_addr);
    sockaddr_in6 mapped{};
    mapped.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr);
    sockaddr_in6 loopback6{};
    loopback6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::1", &loopback6.sin6_addr);
    const std::string key = PeerAddressKey(reinterpret_cast<const sockaddr*>(&v4));
    EXPECT_EQ(key.size(), 4u);
    EXPECT_EQ(PeerAddressKey(reinterpret_cast<const sockaddr*>(&mapped)), key);
    EXPECT_NE(PeerAddressKey(reinterpret_cast<const sockaddr*>(&loopback6)), key);
}
