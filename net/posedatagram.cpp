#include "net/posedatagram.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "net/networksettings.h"

namespace {

constexpr std::size_t kBinaryPoseSize = 24;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

void PoseFromNumbers(const float numbers[6], Pose& pose)
{
    pose.position = {numbers[0], numbers[1], numbers[2]};
    pose.orientation = {numbers[3], numbers[4], numbers[5]};
}

bool ParsePoseText(std::string_view text, Pose& pose)
{
    float numbers[6];
    const char* p = text.data();
    const char* end = p + text.size();
    for (float& number : numbers) {
        while (p < end && IsBlank(*p))
            ++p;
        const auto [next, error] = std::from_chars(p, end, number);
        if (error != std::errc() || next == p || !std::isfinite(number))
            return false;
        // A number must end at a blank or at the end, so "1x" is no number.
        if (next < end && !IsBlank(*next))
            return false;
        p = next;
    }
    while (p < end && IsBlank(*p))
        ++p;
    if (p != end)
        return false;
    PoseFromNumbers(numbers, pose);
    return true;
}

bool ParsePoseBinary(std::string_view bytes, Pose& pose)
{
    if (bytes.size() != kBinaryPoseSize)
        return false;
    float numbers[6];
    for (int i = 0; i < 6; ++i) {
        std::uint32_t bits = 0;
        for (int b = 3; b >= 0; --b)
            bits = (bits << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i * 4 + b)]);
        std::memcpy(&numbers[i], &bits, sizeof bits);
        if (!std::isfinite(numbers[i]))
            return false;
    }
    PoseFromNumbers(numbers, pose);
    return true;
}

datagramResult ParsePoseDatagram(std::string_view datagram, const std::string& tokenHash, Pose& pose)
{
    if (tokenHash.empty()) {
        if (ParsePoseText(datagram, pose) || ParsePoseBinary(datagram, pose))
            return datagramResult::Pose;
        return datagramResult::NotPose;
    }
    const std::size_t blank = datagram.find(' ');
    if (blank != std::string_view::npos && blank > 0 && ParsePoseText(datagram.substr(blank + 1), pose)) {
        return TokenMatches(tokenHash, datagram.data(), blank) ? datagramResult::Pose : datagramResult::BadToken;
    }
    if (datagram.size() > kBinaryPoseSize) {
        const std::size_t tokenLength = datagram.size() - kBinaryPoseSize;
        if (!ParsePoseBinary(datagram.substr(tokenLength), pose))
            return datagramResult::NotPose;
        return TokenMatches(tokenHash, datagram.data(), tokenLength) ? datagramResult::Pose
                                                                      : datagramResult::BadToken;
    }
    return datagramResult::NotPose;
}
