#pragma once

#include "model/servokinematics.h"
#include "values/vector3.h"

class CServo;

// The platform's pose solved for every servo at once, for the servos' own
// ComputeAngle. A move asks each of the six in turn; the first question
// solves all of them with the hexapod's solver, and the others find their
// answer in that solution. An answer holds exactly while the servo's
// geometry and its link point are the same to the bit, which is all the
// angle depends on.
//
// Threads: one solution for the process, read and written by whoever
// moves; the caller holds the motion core's lock, as for every move (the
// hexapod builds its servos, whose first angle asks here, under it too).

struct servoAnswer {
    ServoSolve result = ServoSolve::OutOfReach;
    float angle = 0.0f;  // degrees, when Reached
    Vector3 localLinkPoint;
};

// The answer for the servo at the link point the platform gives it. False
// when the platform's solution does not hold such a servo (one the
// numbering does not find); solve it alone then.
bool SolvedServo(const CServo& servo, const Vector3& linkPoint, servoAnswer& answer);
