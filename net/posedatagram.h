#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "values/vector3.h"

// One absolute pose per datagram of the pose stream, in either form:
//   text    "x y z A B C": cm and degrees, '.' as the decimal point,
//           separated by blanks, a line end allowed at the end;
//   binary  24 bytes: the same six numbers as little-endian IEEE floats.
// With a token set, the text starts with the token and a blank, and the
// binary form follows the token's bytes directly.

enum class datagramResult {
    Pose,      // pose holds the six numbers, all finite
    BadToken,  // a token was expected and this one is wrong or missing
    NotPose,   // not one of the two forms, or a number that is not finite
};

// Exactly six finite numbers separated by blanks.
bool ParsePoseText(std::string_view text, Pose& pose);
// Exactly 24 bytes of six finite little-endian floats.
bool ParsePoseBinary(std::string_view bytes, Pose& pose);

// tokenHash as stored in the settings; empty when no token is set.
datagramResult ParsePoseDatagram(std::string_view datagram, const std::string& tokenHash, Pose& pose);

// The six numbers "x y z A B C" of a pose (A about y, B about x, C about z),
// and back.
void PoseFromNumbers(const float numbers[6], Pose& pose);
