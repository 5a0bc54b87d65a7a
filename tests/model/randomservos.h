#pragma once

#include <cmath>
#include <random>

#include "model/posemath.h"
#include "model/servokinematics.h"
#include "values/vector3.h"

// Random single servos anywhere in the scene, in any orientation, each with
// a link point whose strut circle crosses the lever circle: for comparing
// the solver with a double-precision solution
// (tests/model/intersection_conditioning_test.cpp,
// bench/intersection_accuracy_bench.cpp).
struct randomServo {
    servoGeometry geometry;
    Vector3 orientation;  // the housing's, degrees; geometry holds its sines and cosines
    Vector3 linkPoint;    // scene coordinates
};

class randomServos {
public:
    explicit randomServos(unsigned seed)
        : m_random(seed)
    {
    }

    // nearPlane 0: the link point in any direction from the lever axis;
    // otherwise close to the housing's y-z plane, |x / y| in the housing
    // frame between 1e-7 and nearPlane (before the scene coordinates round).
    randomServo Next(float nearPlane)
    {
        randomServo s;
        servoGeometry& g = s.geometry;
        s.orientation = {Uniform(0.0f, 360.0f), Uniform(0.0f, 360.0f), Uniform(0.0f, 360.0f)};
        g.housingTrig = ComputeRotationTrig(s.orientation);
        g.position = {Uniform(-10.0f, 10.0f), Uniform(-10.0f, 10.0f), Uniform(-10.0f, 10.0f)};
        g.armLength = Uniform(1.0f, 8.0f);
        g.linkLength = Uniform(5.0f, 30.0f);
        g.startAngle = Uniform(-180.0f, 180.0f);
        g.usedAngle = Uniform(0.0f, 1.0f) < 0.5f ? 1 : 2;

        const float z = Uniform(-0.9f, 0.9f) * g.linkLength;
        const float r = std::sqrt(g.linkLength * g.linkLength - z * z);
        const float distance = Uniform(std::fabs(r - g.armLength), r + g.armLength);
        float direction = Uniform(0.0f, 6.2831853f);
        if (nearPlane > 0.0f) {
            const float off = std::atan(std::pow(10.0f, Uniform(-7.0f, std::log10(nearPlane))));
            const float axis = Uniform(0.0f, 1.0f) < 0.5f ? 1.5707963f : -1.5707963f;
            direction = axis + (Uniform(0.0f, 1.0f) < 0.5f ? off : -off);
        }
        const Vector3 local{distance * std::cos(direction), distance * std::sin(direction), z};
        s.linkPoint = TransformPoint(s.orientation, local, g.position);
        return s;
    }

private:
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_random); }

    std::mt19937 m_random;
};
