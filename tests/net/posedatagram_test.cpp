// The pose stream's datagrams: both forms, with and without a token, and
// everything that is no pose.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "net/networksettings.h"
#include "net/posedatagram.h"

namespace {

std::string Binary(const float (&numbers)[6])
{
    std::string bytes;
    for (float number : numbers) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        for (int b = 0; b < 4; ++b)
            bytes += static_cast<char>((bits >> (8 * b)) & 0xff);
    }
    return bytes;
}

struct datagramCase {
    std::string datagram;
    datagramResult result;
};

}  // namespace

TEST(PoseDatagramTest, TextAndBinaryGiveThePoseInTheToolsOrder)
{
    Pose pose;
    ASSERT_EQ(ParsePoseDatagram("0.5 21 -1 10 20 30\n", "", pose), datagramResult::Pose);
    EXPECT_EQ(pose.position, Vector3(0.5f, 21.0f, -1.0f));
    EXPECT_EQ(pose.orientation, Vector3(10.0f, 20.0f, 30.0f));  // A, B, C

    Pose binary;
    ASSERT_EQ(ParsePoseDatagram(Binary({0.5f, 21.0f, -1.0f, 10.0f, 20.0f, 30.0f}), "", binary), datagramResult::Pose);
    EXPECT_EQ(binary.position, pose.position);
    EXPECT_EQ(binary.orientation, pose.orientation);
}

TEST(PoseDatagramTest, WhatIsNoPoseIsSaidSo)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::string token = HashToken("secret");
    const datagramCase withoutToken[] = {
        {"1 2 3 4 5", datagramResult::NotPose},
        {"1 2 3 4 5 6 7", datagramResult::NotPose},
        {"1,5 2 3 4 5 6", datagramResult::NotPose},
        {"1 2 3 4 5 6x", datagramResult::NotPose},
        {"nan 2 3 4 5 6", datagramResult::NotPose},
        {"1 2 3 4 5 inf", datagramResult::NotPose},
        {"", datagramResult::NotPose},
        {Binary({1, 2, 3, 4, 5, nan}), datagramResult::NotPose},
        {Binary({1, 2, 3, 4, 5, 6}).substr(1), datagramResult::NotPose},
        {std::string(24, '\0'), datagramResult::Pose},
    };
    for (const datagramCase& c : withoutToken) {
        Pose pose;
        EXPECT_EQ(ParsePoseDatagram(c.datagram, "", pose), c.result) << c.datagram;
    }
    const datagramCase withToken[] = {
        {"secret 0 21 0 0 0 0", datagramResult::Pose},
        {"secret " + Binary({0, 21, 0, 0, 0, 0}), datagramResult::BadToken},  // the blank is part of the token then
        {"secret" + Binary({0, 21, 0, 0, 0, 0}), datagramResult::Pose},
        {"Secret 0 21 0 0 0 0", datagramResult::BadToken},
        {"secrets" + Binary({0, 21, 0, 0, 0, 0}), datagramResult::BadToken},
        {"0 21 0 0 0 0", datagramResult::NotPose},
        {Binary({0, 21, 0, 0, 0, 0}), datagramResult::NotPose},
        {"secret 0 21 0 0 0 nan", datagramResult::NotPose},
    };
    for (const datagramCase& c : withToken) {
        Pose pose;
        EXPECT_EQ(ParsePoseDatagram(c.datagram, token, pose), c.result) << c.datagram;
    }
}
