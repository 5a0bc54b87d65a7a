#pragma once

// The two value types every part of the system shares.
//
// Frame: right-handed; x to the right as the scene is seen from the front,
// y up, z to the front (toward the viewer of the front view). Positions are
// in centimetres.
//
// Orientation triples are (A, B, C) in degrees, stored as x = A, y = B, z = C:
// A turns about y, B about x, C about z. A body point p lies at
//     Ry(A) * Rx(-B) * Rz(C) * p + position
// so a positive B tips the front (+z) up, a positive C lifts the right (+x)
// side and a positive A turns the front toward +x (see posemath.h).
//
// Colours use the same type as (red, green, blue), each 0 to 1.
//
// All kinematics is single precision on purpose: the servo values sent to the
// machine must be the same on every build.

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    friend bool operator==(const Vector3&, const Vector3&) = default;
};

struct Pose {
    Vector3 position;     // cm
    Vector3 orientation;  // A, B, C in degrees
};
