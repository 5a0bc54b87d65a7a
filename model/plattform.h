#pragma once

#include <array>

#include "model/posemath.h"
#include "values/vector3.h"
#include "sceneobjects/objectref.h"

// The moving platform of the hexapod: a rigid body with a pose and six link
// points, where the struts of servos 1 to 6 are attached. The link points are
// configured in platform coordinates (section "plattform") and kept in scene
// coordinates for the servos and the drawing; the scene object
// "plattform_object" follows the platform so its geometry is drawn with it.
//
// At most one platform exists; it registers itself as thePlattform. The
// hexapod (hexapod.h) owns it.
// Link points are numbered 1 to 6.
//
// Threads: no lock of its own. Whoever moves the platform holds the motion
// core's lock for the whole move (pose, servo angles, sending).
class CPlattform {
public:
    // Reads section "plattform" and creates "plattform_object" unless one exists.
    CPlattform();
    // Deletes "plattform_object" if it exists.
    virtual ~CPlattform();

    CPlattform(const CPlattform&) = delete;
    CPlattform& operator=(const CPlattform&) = delete;

    Vector3 GetPosition() const { return m_position; }
    void GetPosition(Vector3& out) const { out = m_position; }
    Vector3 GetOrientation() const { return m_orientation; }
    void GetOrientation(Vector3& out) const { out = m_orientation; }

    // Both move "plattform_object" along and recompute the link points.
    // Neither computes servo angles nor sends anything.
    void SetPosition(const Vector3& position);
    void SetOrientation(const Vector3& orientation);
    // The same on thePlattform; nothing when there is none.
    static void SetPositionXYZ(float x, float y, float z);
    static void SetOrientationXYZ(float a, float b, float c);

    // False (and out untouched) when i is not 1 to 6. Inline: every servo
    // asks for its link point at every move.
    bool GetLinkPoint(int i, Vector3& out) const
    {
        if (i < 1 || i > 6)
            return false;
        out = m_linkPoints[i - 1];
        return true;
    }
    bool GetLocalLinkPoint(int i, Vector3& out) const;
    bool SetLocalLinkPoint(int i, const Vector3& point);

    void UpdateLinkPoints();
    void UpdatePlattformObject();

    float m_fIncrTranslation = 0.0f;  // cm per move command
    float m_fIncrRotation = 0.0f;     // degrees per move command

private:
    std::array<Vector3, 6> m_linkPoints{};       // scene coordinates, derived
    std::array<Vector3, 6> m_localLinkPoints{};  // platform coordinates
    Vector3 m_orientation;
    Vector3 m_position;

    // The object looked up by name, remembered until theObjects changes.
    CObjectRef m_object;
    // Sines and cosines of m_orientation; a move often changes only the position.
    rotationTrig m_trig;
    Vector3 m_trigOrientation;
    bool m_bTrigValid = false;
    // The local link points turned by m_orientation, before the position is added.
    std::array<Vector3, 6> m_rotatedLinkPoints{};
    bool m_bRotatedValid = false;

    const rotationTrig& Trig();
};

// The one platform, or null when the configuration has none.
extern CPlattform* thePlattform;
