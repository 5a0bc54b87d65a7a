#pragma once

#include <array>
#include <vector>

#include "values/vector3.h"

class COpenGLObject;

// What the drawing shows of the moving hexapod, copied in one piece under the
// motion core's lock: the drawing never reads the live fields that a worker
// thread may be changing at that moment.

// One servo as drawn: housing, lever and the strut to its link point.
struct servoSnapshot {
    int nNumber = 0;
    bool bReachable = false;
    float fAngle = 0.0f;        // degrees
    float fStartAngle = 0.0f;   // degrees
    float fArmLength = 0.0f;    // cm
    Vector3 position;           // housing, cm
    Vector3 orientation;        // housing A, B, C
    Vector3 linkPoint;          // scene coordinates
    Vector3 leverEnd;           // scene coordinates
    Vector3 localLeverEnd;      // housing frame
};

// Where a scene object stood; the moves place the platform's and the
// servos' objects.
struct objectPlacement {
    const COpenGLObject* pObject = nullptr;
    Vector3 position;
    Vector3 orientation;
};

struct motionSnapshot {
    bool bPlattform = false;
    Pose pose;
    std::array<Vector3, 6> linkPoints{};   // scene coordinates
    std::vector<servoSnapshot> servos;     // servos 1, 2, ... up to the first missing number
    std::vector<objectPlacement> objects;  // every scene object, in drawing order
    unsigned long nGeneration = 0;         // grows with every change the core made
    bool bStopped = false;                 // the emergency stop holds
};

// Copies the live model. The caller holds the motion core's lock (or no
// other thread moves the platform).
motionSnapshot CaptureMotionSnapshot();

// The placement of object in the snapshot; null when it has none.
const objectPlacement* FindPlacement(const motionSnapshot& snapshot, const COpenGLObject* pObject);
