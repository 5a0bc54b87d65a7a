#pragma once

#include <string>
#include <vector>

#include "model/posemath.h"
#include "model/servokinematics.h"
#include "values/vector3.h"
#include "sceneobjects/objectref.h"

// One rotary actuator of the hexapod. The housing sits fixed in the scene; the
// lever ("armlength") turns in the housing's x-y plane about its z axis, and a
// strut ("linklength") joins the lever's end to the platform's link point with
// the servo's number. ComputeAngle gives the servo the lever angle at which
// the strut reaches the link point for the platform's current pose: it asks
// the hexapod's solver (posesolution.h, hexapodsolver.h) and sounds the
// warning when the lever circle misses the strut's circle.
//
// Angles: the lever's polar angle phi (degrees, from +x toward +y in the
// housing plane) and the servo angle are tied by
//     m_fAngle = 180 - phi - m_fStartAngle   (brought into 0 to 360).
//
// Each servo shows itself through two scene objects, "servo<n>_housing" and
// "servo<n>_angle", and deletes them when it goes.
//
// The fields are read and written directly by the servo dialog and by the
// scene's saving; after changing the housing pose call PlaceObjects and then
// SetAngle(m_fAngle) or ComputeAngle.
//
// Threads: no lock of its own. Whoever moves the platform holds the motion
// core's lock for the whole move (pose, servo angles, sending); ComputeAngle
// also renews the solution the other servos answer from, so it needs that
// lock like a move.
class CServo {
public:
    // Takes the next number (its place in theServos), reads section
    // "servo<n>" and computes the angle for the platform's start pose.
    CServo();
    ~CServo();

    CServo(const CServo&) = delete;
    CServo& operator=(const CServo&) = delete;

    std::string GetName() const { return m_strName; }

    // Sets m_fAngle for the current platform pose. False when there is no
    // platform or the pose is out of reach; then the angle, the lever and
    // its end keep their values. Only a lever circle that misses the strut's
    // circle sounds the warning; the other cases are silent.
    bool ComputeAngle();
    void SetAngle(float angle);
    void UpdateLeverEnd();
    void PlaceObjects();

    // Where the lever circle (centre 0, radius armRadius) meets the circle
    // around (px, py) with radius linkRadius; px must not be 0. On a miss or
    // a mere touch: warning sound, 440 Hz tone, false.
    static bool IntersectCircles(float px, float py, float armRadius, float linkRadius,
                                 Vector3& s1, Vector3& s2);
    // The polar angle of (x, y) in degrees, 0 to 360, from the arcsine of y / radius.
    static float PolarAngle(float x, float y, float radius);

    // What the angle depends on besides the link point, from the fields as
    // they are now: for computations that must not touch the servo itself.
    servoGeometry Geometry();

    bool m_bReachable = false;      // the last ComputeAngle found a solution
    Vector3 m_linkPoint;            // platform link point, scene coordinates
    Vector3 m_localLinkPoint;       // the same in the housing frame
    int m_nUsedAngle = 1;           // 1 or 2: which of the two solutions
    Vector3 m_leverEnd;             // lever end, scene coordinates
    Vector3 m_localLeverEnd;        // lever end, housing frame (z = 0)
    float m_fArmLength = 0.0f;      // cm
    float m_fLinkLength = 0.0f;     // cm
    float m_fAngleFactor = 0.0f;    // command units per 90 degrees
    float m_fMinValue = 0.0f;       // lowest command value
    float m_fMaxValue = 0.0f;       // highest command value
    float m_fStartAngle = 0.0f;     // degrees
    float m_fAngle = 0.0f;          // degrees
    Vector3 m_orientation;          // housing A, B, C, degrees
    Vector3 m_position;             // housing, cm
    int m_nNumber = 0;              // 1, 2, ...; also the link point's number
    std::string m_strName;          // "servo<n>"; also the configuration section

private:
    // Remembered lookups of the two objects, exact while theObjects is unchanged.
    CObjectRef m_housingObject;
    CObjectRef m_angleObject;

    // Sines and cosines of the housing orientation, kept while it is
    // unchanged: most moves do not change it.
    rotationTrig m_trig;
    Vector3 m_trigOrientation;
    bool m_bTrigValid = false;

    const rotationTrig& HousingTrig();

    // What the lever end was computed from.
    struct leverCache {
        bool bValid = false;
        float fTurn = 0.0f;  // whole degrees
        float fArmLength = 0.0f;
        Vector3 position;
        Vector3 orientation;
    };
    leverCache m_leverCache;
};

// All servos in creation order; a servo adds itself in its constructor and
// removes itself in its destructor. The hexapod (hexapod.h) owns them.
extern std::vector<CServo*> theServos;

// The first servo with that number, or null.
CServo* FindServo(int number);
// Servo n as the numbering places it: theServos[n - 1] when that one has
// the number, as it has unless a servo was taken out in between; otherwise
// FindServo(n).
CServo* ServoNumbered(int number);

// A lever angle as a command value within its range (10 to 200): linear
// from 0 to 180 degrees, the upper end up to 270, the lower end above that.
// Defined for every angle and factor: NaN gives the lower end, values beyond
// the range the nearer end.
int ServoCommandValue(float fAngle, float fMinValue, float fMaxValue, float fAngleFactor);
// The first servo whose name equals name exactly, or null.
CServo* FindServoByName(const std::string& name);
