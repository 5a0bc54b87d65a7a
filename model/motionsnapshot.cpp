#include "model/motionsnapshot.h"

#include "model/plattform.h"
#include "model/servo.h"
#include "sceneobjects/openglobject.h"

motionSnapshot CaptureMotionSnapshot()
{
    motionSnapshot snapshot;
    if (const CPlattform* plattform = thePlattform) {
        snapshot.bPlattform = true;
        snapshot.pose.position = plattform->GetPosition();
        snapshot.pose.orientation = plattform->GetOrientation();
        for (int i = 0; i < 6; ++i)
            plattform->GetLinkPoint(i + 1, snapshot.linkPoints[i]);
    }
    for (int number = 1; number <= 6; ++number) {
        const CServo* servo = FindServo(number);
        if (!servo)
            break;
        servoSnapshot& s = snapshot.servos.emplace_back();
        s.nNumber = number;
        s.bReachable = servo->m_bReachable;
        s.fAngle = servo->m_fAngle;
        s.fStartAngle = servo->m_fStartAngle;
        s.fArmLength = servo->m_fArmLength;
        s.position = servo->m_position;
        s.orientation = servo->m_orientation;
        s.linkPoint = servo->m_linkPoint;
        s.leverEnd = servo->m_leverEnd;
        s.localLeverEnd = servo->m_localLeverEnd;
    }
    snapshot.objects.reserve(theObjects.size());
    for (const COpenGLObject* object : theObjects)
        snapshot.objects.push_back({object, object->GetPosition(), object->GetOrientation()});
    return snapshot;
}

const objectPlacement* FindPlacement(const motionSnapshot& snapshot, const COpenGLObject* pObject)
{
    for (const objectPlacement& placement : snapshot.objects) {
        if (placement.pObject == pObject)
            return &placement;
    }
    return nullptr;
}
