#pragma once

#include "model/posemath.h"
#include "values/vector3.h"

// The inverse kinematics of one servo as a pure function of its geometry and
// the platform link point it must reach. CServo::ComputeAngle is this plus
// the servo's own state (lever object, lever end, warning sound); the
// workspace computation calls it directly on a copy of the geometry, so
// "reachable" there means exactly what a move accepts.
//
// Threads: pure functions on values; safe from any thread.

// What one servo's angle depends on besides the link point.
struct servoGeometry {
    rotationTrig housingTrig;  // sines and cosines of the housing orientation
    Vector3 position;          // housing, cm
    float armLength = 0.0f;    // cm
    float linkLength = 0.0f;   // cm
    float startAngle = 0.0f;   // degrees
    int usedAngle = 1;         // 1 or 2
};

enum class ServoSolve {
    Reached,     // angle set
    OutOfReach,  // silently unreachable (strut too short for the plane, on an axis, not a number)
    CirclesMiss, // lever circle and strut circle do not meet: the move warns
};

// linkPoint in scene coordinates. localLinkPoint always receives the point
// in the housing frame; angle only when the result is Reached.
ServoSolve SolveServo(const servoGeometry& geometry, const Vector3& linkPoint, Vector3& localLinkPoint,
                      float& angle);

// Up to kServoLanes servos side by side, each lane to the bit what
// SolveServo gives for it: independent servos computed together keep the
// processor busy instead of waiting on each division and square root in
// turn. The platform's moves use it through CServo::ComputeAngle.
inline constexpr int kServoLanes = 6;
void SolveServos(int count, const servoGeometry* geometry, const Vector3* linkPoints, Vector3* localLinkPoints,
                 float* angles, ServoSolve* results);

// The same in two steps for many link points with one geometry (a pose
// after pose, a workspace grid): the geometry laid out side by side once,
// one array per quantity, and then solved for each set of link points.
inline constexpr int kServoLaneWidth = 8;
struct servoLanes {
    int count = 0;
    float tx[kServoLaneWidth], ty[kServoLaneWidth], tz[kServoLaneWidth];
    float sinA[kServoLaneWidth], cosA[kServoLaneWidth], sinB[kServoLaneWidth], cosB[kServoLaneWidth];
    float sinC[kServoLaneWidth], cosC[kServoLaneWidth];
    float link[kServoLaneWidth], arm[kServoLaneWidth], start[kServoLaneWidth];
    float second[kServoLaneWidth];  // 1 where usedAngle is 2
};
void PrepareServoLanes(int count, const servoGeometry* geometry, servoLanes& lanes);
// Widest: the widest registers the processor has (AVX where present);
// Baseline: what every x86-64 has. Both give the same bits.
enum class LaneSet { Widest, Baseline };
void SolveServos(const servoLanes& lanes, const Vector3* linkPoints, Vector3* localLinkPoints, float* angles,
                 ServoSolve* results, LaneSet set = LaneSet::Widest);

// Equal to the bit.
bool SameServoGeometry(const servoGeometry& a, const servoGeometry& b);

// The intersection of CServo::IntersectCircles without the sound: false on a
// miss or a mere touch.
bool IntersectCirclesQuiet(float px, float py, float armRadius, float linkRadius, Vector3& s1, Vector3& s2);

// CServo::PolarAngle: degrees 0 to 360 from the arcsine of y / radius.
float PolarAngleOf(float x, float y, float radius);
