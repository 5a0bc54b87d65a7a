#include "model/servo.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "config/inifile.h"
#include "model/plattform.h"
#include "model/sound.h"
#include "sceneobjects/objectsettings.h"
#include "sceneobjects/openglobject.h"

std::vector<CServo*> theServos;

namespace {

Vector3 ReadVector(const std::string& section, const std::string& key)
{
    Vector3 v;
    if (theIniFile)
        theIniFile->GetVector(section, key, v);
    return v;
}

float ReadFloat(const std::string& section, const std::string& key)
{
    return theIniFile ? theIniFile->GetFloat(section, key) : 0.0f;
}

int ReadInt(const std::string& section, const std::string& key)
{
    return theIniFile ? theIniFile->GetInt(section, key) : 0;
}

void Unreachable()
{
    if (ISound* sound = GetSound()) {
        sound->WarningBeep();
        sound->Tone(440, 10);
    }
}

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

CServo::CServo()
{
    theServos.push_back(this);
    m_nNumber = static_cast<int>(theServos.size());
    m_strName = "servo" + std::to_string(m_nNumber);

    m_housingObject.SetName(m_strName + "_housing");
    m_angleObject.SetName(m_strName + "_angle");
    for (CObjectRef* ref : {&m_housingObject, &m_angleObject}) {
        COpenGLObject* object = ref->Get();
        if (!object)
            object = new COpenGLObject(ref->GetName(), "active");
        object->SetPosition(m_position);
        object->SetOrientation(m_orientation);
        ReadObjectSettings(*object, ref->GetName(), ObjectKeys::Active);
    }

    m_position = ReadVector(m_strName, "position");
    PlaceObjects();
    m_orientation = ReadVector(m_strName, "orientation");
    PlaceObjects();
    m_nUsedAngle = ReadInt(m_strName, "usedangle") > 1 ? 2 : 1;
    m_fStartAngle = ReadFloat(m_strName, "startangle");
    SetAngle(ReadFloat(m_strName, "angle"));
    m_fArmLength = ReadFloat(m_strName, "armlength");
    m_fLinkLength = ReadFloat(m_strName, "linklength");
    m_fAngleFactor = ReadFloat(m_strName, "anglefactor");
    m_bReachable = false;
    m_fMinValue = 10.0f;
    m_fMaxValue = 200.0f;
    UpdateLeverEnd();
    ComputeAngle();
}

CServo::~CServo()
{
    auto it = std::find(theServos.begin(), theServos.end(), this);
    if (it != theServos.end())
        theServos.erase(it);
    delete FindObject(m_housingObject.GetName());
    delete FindObject(m_angleObject.GetName());
}

const rotationTrig& CServo::HousingTrig()
{
    if (!m_bTrigValid || !BitwiseEqual(m_trigOrientation, m_orientation)) {
        m_trig = ComputeRotationTrig(m_orientation);
        m_trigOrientation = m_orientation;
        m_bTrigValid = true;
    }
    return m_trig;
}

bool CServo::ComputeAngle()
{
    m_bReachable = false;
    const CPlattform* plattform = thePlattform;
    if (!plattform)
        return false;

    Vector3 w;
    if (!plattform->GetLinkPoint(m_nNumber, w))
        return false;
    m_linkPoint = w;

    const Vector3 p = InverseTransformPoint(HousingTrig(), w, m_position);
    m_localLinkPoint = p;

    // The strut cannot reach down to the lever plane. Written as "not less"
    // so a NaN lands here too.
    if (!(FabsF(p.z) < FabsF(m_fLinkLength)))
        return false;
    if (p.x == 0.0f || p.y == 0.0f)
        return false;
    // A pose that is not a number has no solution; without this it would
    // come out "reachable" with a NaN angle.
    if (!Finite(p))
        return false;

    const float r = SqrtF(Square(m_fLinkLength) - Square(p.z));
    Vector3 s1;
    Vector3 s2;
    if (!IntersectCircles(p.x, p.y, m_fArmLength, r, s1, s2))
        return false;

    const float a1 = PolarAngle(s1.x, s1.y, m_fArmLength);
    const float a2 = PolarAngle(s2.x, s2.y, m_fArmLength);
    const float d = SqrtF(Square(p.x) + Square(p.y));
    const float aL = PolarAngle(p.x, p.y, d);

    // "first" is reached from the link point's direction turning clockwise
    // by less than 180 degrees, "second" turning counter-clockwise.
    const float lo = std::min(a1, a2);
    const float hi = std::max(a1, a2);
    float first = hi;
    float second = lo;
    if (lo <= aL && aL <= hi) {
        first = lo;
        second = hi;
    }
    const float phi = m_nUsedAngle == 2 ? second : first;

    float v = 180.0f - phi - m_fStartAngle;
    if (v < 0.0f)
        v = v + 360.0f;
    if (v >= 360.0f)
        v = v - 360.0f;
    // Lengths beyond float range give no usable angle; never report one.
    if (!std::isfinite(v))
        return false;

    SetAngle(v);
    m_bReachable = true;
    return true;
}

bool CServo::IntersectCircles(float px, float py, float armRadius, float linkRadius,
                              Vector3& s1, Vector3& s2)
{
    const float rr = Square(armRadius);
    const float k = (Square(px) + rr - Square(linkRadius) + Square(py)) / (2.0f * px);
    const float g = py / px;
    const float m = Square(g) + 1.0f;
    const float p = -2.0f * g * k / m;
    const float q = (Square(k) - rr) / m;
    const float d = Square(p) * 0.25f - q;
    // Touching counts as a miss; "not greater" so a NaN is a miss too.
    if (!(d > 0.0f)) {
        Unreachable();
        return false;
    }

    const float h = -p * 0.5f;
    const float s = SqrtF(d);
    const float y1 = h - s;
    const float y2 = h + s;
    // Near the lever's top or bottom rounding can put |y| a hair beyond the
    // radius; the point is then on the y axis, not undefined.
    const float x1 = SqrtF(std::max(0.0f, rr - Square(y1)));
    const float x2 = SqrtF(std::max(0.0f, rr - Square(y2)));

    const Vector3 candidates[4] = {{x1, y1, 0.0f}, {x2, y2, 0.0f}, {-x1, y1, 0.0f}, {-x2, y2, 0.0f}};
    const float r2 = Square(linkRadius);
    float residuals[4];
    for (int i = 0; i < 4; ++i) {
        const float e = FabsF(Square(candidates[i].x - px) + Square(candidates[i].y - py) - r2);
        // A NaN residual never wins.
        residuals[i] = e == e ? e : std::numeric_limits<float>::infinity();
    }

    // The smallest, then the smallest of the others, the earlier on equal
    // residuals. Written without branches: which candidate wins changes from
    // pose to pose, and mispredicted jumps cost more than the arithmetic.
    int best = 0;
    for (int i = 1; i < 4; ++i)
        best = residuals[i] < residuals[best] ? i : best;
    int next = best == 0 ? 1 : 0;
    for (int i = next + 1; i < 4; ++i)
        next = (i != best && residuals[i] < residuals[next]) ? i : next;
    s1 = candidates[best];
    s2 = candidates[next];
    return true;
}

float CServo::PolarAngle(float x, float y, float radius)
{
    // The ratio can exceed 1 by rounding when the point lies on the y axis.
    const float ratio = std::clamp(y / radius, -1.0f, 1.0f);
    const float t = AsinF(ratio) / DegToRad;
    if (x < 0.0f)
        return 180.0f - t;
    if (y >= 0.0f)
        return t;
    return 360.0f + t;
}

void CServo::SetAngle(float angle)
{
    m_fAngle = angle;
    if (COpenGLObject* lever = m_angleObject.Get()) {
        const float turn = 180.0f - angle - m_fStartAngle;
        lever->SetOrientation(m_orientation.x, m_orientation.y, m_orientation.z + turn);
    }
    UpdateLeverEnd();
}

void CServo::UpdateLeverEnd()
{
    // Whole degrees, as the machine's drawing always did: the strut may start
    // up to 2 degrees away from the lever object, which turns by the exact angle.
    const float a = 180.0f - std::trunc(m_fAngle) - std::trunc(m_fStartAngle);
    if (!m_bLeverValid || std::bit_cast<std::uint32_t>(a) != std::bit_cast<std::uint32_t>(m_fLeverDegrees)) {
        const float rad = a * DegToRad;
        m_fLeverCos = CosF(rad);
        m_fLeverSin = SinF(rad);
        m_fLeverDegrees = a;
        m_bLeverValid = true;
    }
    m_localLeverEnd = {m_fArmLength * m_fLeverCos, m_fArmLength * m_fLeverSin, 0.0f};
    m_leverEnd = TransformPoint(HousingTrig(), m_localLeverEnd, m_position);
}

void CServo::PlaceObjects()
{
    for (CObjectRef* ref : {&m_housingObject, &m_angleObject}) {
        if (COpenGLObject* object = ref->Get()) {
            object->SetPosition(m_position);
            object->SetOrientation(m_orientation);
        }
    }
}

CServo* FindServo(int number)
{
    for (CServo* servo : theServos) {
        if (servo->m_nNumber == number)
            return servo;
    }
    return nullptr;
}

CServo* FindServoByName(const std::string& name)
{
    for (CServo* servo : theServos) {
        if (servo->m_strName == name)
            return servo;
    }
    return nullptr;
}
