// Reads arbitrary bytes as one datagram of the pose stream, once with no
// token and once with the stored hash of the token "secret"; and the same
// again with the bytes behind "secret " and behind "secret", so the token
// path sees every input too. A pose that comes out must hold six finite
// numbers. With the token set, a pose comes only from a datagram that starts
// with the token, and it is the pose the rest of the datagram gives on its
// own: the text after "secret ", or the 24 bytes after "secret". A text pose
// behind "secret " is always taken. Nothing may crash, hang or leak.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "net/networksettings.h"
#include "net/posedatagram.h"

namespace {

constexpr std::string_view kToken = "secret";
constexpr std::size_t kBinaryPoseSize = 24;

const std::string& StoredHash()
{
    static const std::string hash = [] {
        std::string made = HashToken(std::string(kToken));
        if (made.empty())
            abort();  // every run would test the tokenless path twice
        return made;
    }();
    return hash;
}

bool Finite(const Pose& pose)
{
    const float numbers[] = {pose.position.x,    pose.position.y,    pose.position.z,
                             pose.orientation.x, pose.orientation.y, pose.orientation.z};
    for (float number : numbers) {
        if (!std::isfinite(number))
            return false;
    }
    return true;
}

bool SameBits(const Pose& a, const Pose& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether the pose taken with the token is the one the bytes behind the
// token give on their own.
bool FromBehindToken(std::string_view datagram, const Pose& pose)
{
    if (datagram.substr(0, kToken.size()) != kToken)
        return false;
    const std::string_view rest = datagram.substr(kToken.size());
    Pose own;
    if (rest.size() > 0 && rest[0] == ' ' && ParsePoseText(rest.substr(1), own) && SameBits(own, pose))
        return true;
    return rest.size() == kBinaryPoseSize && ParsePoseBinary(rest, own) && SameBits(own, pose);
}

// The result with the token set.
datagramResult Check(std::string_view datagram)
{
    Pose pose;
    if (ParsePoseDatagram(datagram, std::string(), pose) == datagramResult::Pose && !Finite(pose))
        __builtin_trap();

    Pose tokened;
    const datagramResult result = ParsePoseDatagram(datagram, StoredHash(), tokened);
    if (result == datagramResult::Pose && (!Finite(tokened) || !FromBehindToken(datagram, tokened)))
        __builtin_trap();
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes);
    Check(std::string(kToken) + std::string(bytes));

    const std::string textForm = std::string(kToken) + " " + std::string(bytes);
    Pose pose;
    if (Check(textForm) != datagramResult::Pose && ParsePoseText(bytes, pose))
        __builtin_trap();
    return 0;
}
