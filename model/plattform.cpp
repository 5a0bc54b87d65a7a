#include "model/plattform.h"

#include <string>

#include "model/partsettings.h"
#include "sceneobjects/objectsettings.h"
#include "sceneobjects/openglobject.h"

CPlattform* thePlattform = nullptr;

namespace {

const char* const kSection = "plattform";
const char* const kObjectName = "plattform_object";

}  // namespace

CPlattform::CPlattform()
    : m_object(kObjectName)
{
    thePlattform = this;

    if (!m_object.Get()) {
        auto* object = new COpenGLObject(kObjectName, "active");
        object->SetPosition(m_position);
        object->SetOrientation(m_orientation);
        ReadObjectSettings(*object, kObjectName, ObjectKeys::Active);
    }

    SetPosition(ReadPartPosition(kSection, "position"));
    SetOrientation(ReadPartVector(kSection, "orientation"));
    for (int i = 0; i < 6; ++i)
        m_localLinkPoints[i] = ReadPartPosition(kSection, "linkpoint" + std::to_string(i + 1));
    m_bRotatedValid = false;
    m_fIncrTranslation = ReadPartFloat(kSection, "incr_translation");
    m_fIncrRotation = ReadPartFloat(kSection, "incr_rotation");
    UpdateLinkPoints();
}

CPlattform::~CPlattform()
{
    delete FindObject(kObjectName);
    if (thePlattform == this)
        thePlattform = nullptr;
}

void CPlattform::SetPosition(const Vector3& position)
{
    m_position = position;
    UpdatePlattformObject();
    UpdateLinkPoints();
}

void CPlattform::SetOrientation(const Vector3& orientation)
{
    m_orientation = orientation;
    UpdatePlattformObject();
    UpdateLinkPoints();
}

void CPlattform::SetPositionXYZ(float x, float y, float z)
{
    if (thePlattform)
        thePlattform->SetPosition({x, y, z});
}

void CPlattform::SetOrientationXYZ(float a, float b, float c)
{
    if (thePlattform)
        thePlattform->SetOrientation({a, b, c});
}

bool CPlattform::GetLocalLinkPoint(int i, Vector3& out) const
{
    if (i < 1 || i > 6)
        return false;
    out = m_localLinkPoints[i - 1];
    return true;
}

bool CPlattform::SetLocalLinkPoint(int i, const Vector3& point)
{
    if (i < 1 || i > 6)
        return false;
    m_localLinkPoints[i - 1] = point;
    m_bRotatedValid = false;
    UpdateLinkPoints();
    return true;
}

const rotationTrig& CPlattform::Trig()
{
    if (!m_bTrigValid || !BitwiseEqual(m_trigOrientation, m_orientation)) {
        m_trig = ComputeRotationTrig(m_orientation);
        m_trigOrientation = m_orientation;
        m_bTrigValid = true;
        m_bRotatedValid = false;
    }
    return m_trig;
}

void CPlattform::UpdateLinkPoints()
{
    // A move sets the position and then the orientation, and often changes
    // only one of them: the turned points are kept per orientation, and the
    // position is added to them. TransformPoint adds it last too, so the
    // sums are the same to the bit.
    const rotationTrig& trig = Trig();
    if (!m_bRotatedValid) {
        for (int i = 0; i < 6; ++i)
            m_rotatedLinkPoints[i] = RotatePoint(trig, m_localLinkPoints[i]);
        m_bRotatedValid = true;
    }
    for (int i = 0; i < 6; ++i) {
        const Vector3& r = m_rotatedLinkPoints[i];
        m_linkPoints[i] = {r.x + m_position.x, r.y + m_position.y, r.z + m_position.z};
    }
}

void CPlattform::UpdatePlattformObject()
{
    if (COpenGLObject* object = m_object.Get()) {
        object->SetPosition(m_position);
        object->SetOrientation(m_orientation);
    }
}
