#include "model/servo.h"

#include <algorithm>
#include <cmath>

#include "model/partsettings.h"
#include "model/plattform.h"
#include "model/posesolution.h"
#include "model/servokinematics.h"
#include "config/sound.h"
#include "sceneobjects/objectsettings.h"
#include "sceneobjects/openglobject.h"

std::vector<CServo*> theServos;

namespace {

// Sine and cosine of a lever turn of a whole degrees, exactly SinCosF(a in
// radians). The turns of every lever at every move are whole degrees in a
// small range, so they come from a table computed once.
void LeverTurn(float a, float& sinA, float& cosA)
{
    constexpr int kLimit = 720;
    struct turnTable {
        float sinA[2 * kLimit + 1];
        float cosA[2 * kLimit + 1];
    };
    static const turnTable table = [] {
        turnTable t;
        for (int i = -kLimit; i <= kLimit; ++i)
            SinCosF(static_cast<float>(i) * DegToRad, t.sinA[i + kLimit], t.cosA[i + kLimit]);
        return t;
    }();
    // Whole, in range and not -0 (whose sine is -0); else computed.
    if (a >= -kLimit && a <= kLimit) {
        const int i = static_cast<int>(a);
        if (static_cast<float>(i) == a && !(i == 0 && std::signbit(a))) {
            sinA = table.sinA[i + kLimit];
            cosA = table.cosA[i + kLimit];
            return;
        }
    }
    SinCosF(a * DegToRad, sinA, cosA);
}

void Unreachable()
{
    if (ISound* sound = GetSound()) {
        sound->WarningBeep();
        sound->Tone(440, 10);
    }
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

    m_position = ReadPartPosition(m_strName, "position");
    PlaceObjects();
    m_orientation = ReadPartVector(m_strName, "orientation");
    PlaceObjects();
    m_nUsedAngle = ReadPartInt(m_strName, "usedangle") > 1 ? 2 : 1;
    m_fStartAngle = ReadPartFloat(m_strName, "startangle");
    SetAngle(ReadPartFloat(m_strName, "angle"));
    m_fArmLength = ReadPartLength(m_strName, "armlength");
    m_fLinkLength = ReadPartLength(m_strName, "linklength");
    m_fAngleFactor = ReadPartFloat(m_strName, "anglefactor");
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

    servoAnswer answer;
    if (SolvedServo(*this, w, answer)) {
        m_localLinkPoint = answer.localLinkPoint;
    } else {
        // Not one of the platform's servos 1 to 6 as the numbering finds
        // them: solved on its own, to the bit as among the others.
        answer.result = SolveServo(Geometry(), w, m_localLinkPoint, answer.angle);
    }
    if (answer.result == ServoSolve::CirclesMiss)
        Unreachable();
    if (answer.result != ServoSolve::Reached)
        return false;

    SetAngle(answer.angle);
    m_bReachable = true;
    return true;
}

servoGeometry CServo::Geometry()
{
    servoGeometry geometry;
    geometry.housingTrig = HousingTrig();
    geometry.position = m_position;
    geometry.armLength = m_fArmLength;
    geometry.linkLength = m_fLinkLength;
    geometry.startAngle = m_fStartAngle;
    geometry.usedAngle = m_nUsedAngle;
    return geometry;
}

bool CServo::IntersectCircles(float px, float py, float armRadius, float linkRadius,
                              Vector3& s1, Vector3& s2)
{
    if (!IntersectCirclesQuiet(px, py, armRadius, linkRadius, s1, s2)) {
        Unreachable();
        return false;
    }
    return true;
}

float CServo::PolarAngle(float x, float y, float radius)
{
    return PolarAngleOf(x, y, radius);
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
    // Most moves turn a lever by less than a degree: its end stays where it was.
    leverCache& c = m_leverCache;
    if (c.bValid && BitwiseEqual({a, m_fArmLength, 0.0f}, {c.fTurn, c.fArmLength, 0.0f})
        && BitwiseEqual(c.position, m_position) && BitwiseEqual(c.orientation, m_orientation))
        return;
    float sinA;
    float cosA;
    LeverTurn(a, sinA, cosA);
    m_localLeverEnd = {m_fArmLength * cosA, m_fArmLength * sinA, 0.0f};
    m_leverEnd = TransformPoint(HousingTrig(), m_localLeverEnd, m_position);
    c = {true, a, m_fArmLength, m_position, m_orientation};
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

CServo* ServoNumbered(int number)
{
    const auto i = static_cast<std::size_t>(number - 1);
    if (number >= 1 && i < theServos.size() && theServos[i]->m_nNumber == number)
        return theServos[i];
    return FindServo(number);
}

CServo* FindServoByName(const std::string& name)
{
    for (CServo* servo : theServos) {
        if (servo->m_strName == name)
            return servo;
    }
    return nullptr;
}

int ServoCommandValue(float fAngle, float fMinValue, float fMaxValue, float fAngleFactor)
{
    const double angle = fAngle;
    const double lo = std::trunc(static_cast<double>(fMinValue));
    const double hi = std::trunc(static_cast<double>(fMaxValue));

    double value = std::trunc(static_cast<double>(fAngleFactor) / 90.0 * angle + fMinValue);
    if (angle > 270.0)
        value = lo;
    else if (angle > 180.0)
        value = hi;
    // Clamp before converting: a NaN or a huge value must never reach the
    // float-to-integer conversion, whose result would be undefined.
    if (std::isnan(value) || lo > value)
        value = lo;
    if (hi < value)
        value = hi;
    return static_cast<int>(value);
}
