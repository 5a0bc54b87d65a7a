#include "model/servo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "testhexapod.h"
#include "model/posemath.h"
#include "modelfixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kArm = 3.0f;
constexpr float kOffset = 3.0f;  // the link point's offset along the tangent
constexpr float kHeight = 4.0f;  // ... and above the lever plane
constexpr float kLink = 5.0f;    // so the strut is 5 long

// Servo 1 sits at the origin without rotation and the platform at rest at
// the origin, so the servo sees link point 1 exactly as written.
class ServoTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ini.SetFloat("servo1", "armlength", kArm, true);
        ini.SetFloat("servo1", "linklength", kLink, true);
    }

    // A link point the lever reaches at polar angle phi (usedangle 1) and at
    // phi + 2 atan(offset / arm) (usedangle 2).
    static Vector3 LinkPointFor(double phiDegrees)
    {
        const double phi = phiDegrees * kPi / 180.0;
        return {static_cast<float>(kArm * std::cos(phi) - kOffset * std::sin(phi)),
                static_cast<float>(kArm * std::sin(phi) + kOffset * std::cos(phi)), kHeight};
    }

    // The link point goes in directly: the store keeps only four digits.
    CServo* MakeServo(const Vector3& linkPoint)
    {
        auto* plattform = new CPlattform;
        plattform->SetLocalLinkPoint(1, linkPoint);
        return new CServo;
    }

    // The lever's polar angle the servo angle stands for.
    static float Phi(const CServo& servo) { return 180.0f - servo.m_fAngle - servo.m_fStartAngle; }
};

float Wrapped(float degrees)
{
    Wrap(degrees, 0, 360);
    return degrees;
}

}  // namespace

TEST_F(ServoTest, ReachablePoseSetsAngleLeverAndObjects)
{
    // Half a degree off the whole: the lever end below shows the rounding.
    CServo* servo = MakeServo(LinkPointFor(40.5));
    EXPECT_TRUE(servo->m_bReachable);
    EXPECT_NEAR(servo->m_fAngle, 139.5f, 1e-3f);
    EXPECT_EQ(servo->m_linkPoint, LinkPointFor(40.5));
    EXPECT_EQ(servo->m_localLinkPoint, LinkPointFor(40.5));
    EXPECT_EQ(servo->m_fMinValue, 10.0f);
    EXPECT_EQ(servo->m_fMaxValue, 200.0f);

    // The lever object turns by the exact angle on top of the housing's C.
    COpenGLObject* lever = FindObject("servo1_angle");
    ASSERT_NE(lever, nullptr);
    EXPECT_NEAR(lever->GetOrientation().z, 40.5f, 1e-3f);
    // The lever end is drawn at the whole degree, 180 - 139 = 41:
    // (3 cos 41°, 3 sin 41°), worked out by hand.
    EXPECT_NEAR(servo->m_leverEnd.x, 2.264129f, 1e-5f);
    EXPECT_NEAR(servo->m_leverEnd.y, 1.968177f, 1e-5f);
    EXPECT_EQ(servo->m_localLeverEnd.z, 0.0f);
}

TEST_F(ServoTest, UsedAngleChoosesBetweenMirrorSolutions)
{
    struct mirrorCase {
        double phi;  // the solution clockwise of the link point's direction
    };
    const double spread = 2.0 * std::atan(kOffset / kArm) * 180.0 / kPi;
    for (const mirrorCase c : {mirrorCase{40}, mirrorCase{200}, mirrorCase{330}, mirrorCase{100}}) {
        SCOPED_TRACE(testing::Message() << "phi " << c.phi);
        const Vector3 p = LinkPointFor(c.phi);
        const float direction = CServo::PolarAngle(p.x, p.y, std::hypot(p.x, p.y));

        ini.SetInt("servo1", "usedangle", 1, true);
        CServo* first = MakeServo(p);
        ASSERT_TRUE(first->m_bReachable);
        const float phi1 = Wrapped(Phi(*first));
        delete first;
        delete thePlattform;

        ini.SetInt("servo1", "usedangle", 2, true);
        CServo* second = MakeServo(p);
        ASSERT_TRUE(second->m_bReachable);
        const float phi2 = Wrapped(Phi(*second));

        EXPECT_NEAR(phi1, Wrapped(static_cast<float>(c.phi)), 1e-3f);
        EXPECT_NEAR(phi2, Wrapped(static_cast<float>(c.phi + spread)), 1e-3f);
        // Either side of the direction to the link point, by the same turn.
        EXPECT_NEAR(Wrapped(direction - phi1), spread / 2, 1e-3f);
        EXPECT_NEAR(Wrapped(phi2 - direction), spread / 2, 1e-3f);
        delete second;
        delete thePlattform;
    }
}

TEST_F(ServoTest, UsedAngleAbove2CountsAs2AndBelowAs1)
{
    for (const auto& [stored, used] : {std::pair{0, 1}, {1, 1}, {2, 2}, {7, 2}, {-3, 1}}) {
        ini.SetInt("servo1", "usedangle", stored, true);
        CServo servo;
        EXPECT_EQ(servo.m_nUsedAngle, used) << "usedangle " << stored;
    }
}

TEST_F(ServoTest, StartAngleShiftsIntoZeroTo360)
{
    struct startCase {
        double phi;
        float start;
        float angle;
    };
    const startCase cases[] = {
        {200, -30, 10}, {200, 300, 40}, {200, 0, 340}, {0, 0, 180}, {270, 0, 270}, {90, -90, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "phi " << c.phi << " start " << c.start);
        ini.SetFloat("servo1", "startangle", c.start, true);
        CServo* servo = MakeServo(LinkPointFor(c.phi));
        ASSERT_TRUE(servo->m_bReachable);
        EXPECT_NEAR(servo->m_fAngle, c.angle, 1e-3f);
        EXPECT_GE(servo->m_fAngle, 0.0f);
        EXPECT_LT(servo->m_fAngle, 360.0f);
        delete servo;
        delete thePlattform;
    }
}

TEST_F(ServoTest, SilentlyUnreachable)
{
    const float link = kLink;
    struct silentCase {
        const char* what;
        Vector3 linkPoint;
    };
    const silentCase cases[] = {
        {"on the housing's y axis", {0, 3, 1}},
        {"on the housing's x axis", {3, 0, 1}},
        {"as far from the lever plane as the strut is long", {2, 2, link}},
        {"below the lever plane, too far", {2, 2, -link - 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ini.SetFloat("servo1", "angle", 77, true);
        CServo* servo = MakeServo(c.linkPoint);
        EXPECT_FALSE(servo->m_bReachable);
        EXPECT_EQ(servo->m_fAngle, 77.0f);
        EXPECT_FALSE(servo->ComputeAngle());
        delete servo;
        delete thePlattform;
    }
    EXPECT_EQ(sound.warnings, 0);
    EXPECT_TRUE(sound.tones.empty());
}

TEST_F(ServoTest, NegativeStrutLengthCountsByItsSize)
{
    const float link = kLink;
    ini.SetFloat("servo1", "linklength", -link, true);
    CServo* servo = MakeServo(LinkPointFor(40));
    EXPECT_TRUE(servo->m_bReachable);
    delete servo;
    delete thePlattform;

    CServo* flat = MakeServo({2, 2, link});
    EXPECT_FALSE(flat->m_bReachable);
    EXPECT_EQ(sound.warnings, 0);
}

TEST_F(ServoTest, OutOfReachSoundsAndKeepsEverything)
{
    CServo* servo = MakeServo(LinkPointFor(40));
    ASSERT_TRUE(servo->m_bReachable);
    const float angle = servo->m_fAngle;
    const Vector3 leverEnd = servo->m_leverEnd;
    const Vector3 leverTurn = FindObject("servo1_angle")->GetOrientation();

    CPlattform::SetPositionXYZ(30, 40, 0);
    EXPECT_FALSE(servo->ComputeAngle());
    EXPECT_FALSE(servo->m_bReachable);
    EXPECT_EQ(servo->m_fAngle, angle);
    EXPECT_EQ(servo->m_leverEnd, leverEnd);
    EXPECT_EQ(FindObject("servo1_angle")->GetOrientation(), leverTurn);
    EXPECT_EQ(sound.warnings, 1);
    ASSERT_EQ(sound.tones.size(), 1u);
    EXPECT_EQ(sound.tones[0], (std::pair{440, 10}));

    // Each failed computation sounds again.
    EXPECT_FALSE(servo->ComputeAngle());
    EXPECT_EQ(sound.warnings, 2);
    EXPECT_EQ(sound.tones.size(), 2u);
}

TEST_F(ServoTest, WithoutSoundUnreachableIsSilentlyFalse)
{
    SetSound(nullptr);
    CServo* servo = MakeServo({30, 40, 0});
    EXPECT_FALSE(servo->m_bReachable);
}

TEST_F(ServoTest, IntersectCircles)
{
    // Touching circles count as a miss, with the sound.
    Vector3 s1;
    Vector3 s2;
    EXPECT_FALSE(CServo::IntersectCircles(5, 0, 2, 3, s1, s2));
    EXPECT_EQ(sound.warnings, 1);
    EXPECT_EQ(sound.tones.size(), 1u);

    // Circle around (3, 4) with radius 4 meets the lever circle of radius 3
    // at (3, 0) and at (-1.32, 2.76).
    ASSERT_TRUE(CServo::IntersectCircles(3, 4, 3, 4, s1, s2));
    EXPECT_EQ(sound.warnings, 1);
    for (const Vector3& s : {s1, s2}) {
        EXPECT_NEAR(std::hypot(s.x, s.y), 3.0f, 1e-5f);
        EXPECT_NEAR(std::hypot(s.x - 3, s.y - 4), 4.0f, 1e-5f);
        EXPECT_EQ(s.z, 0.0f);
    }
    EXPECT_GT(std::hypot(s1.x - s2.x, s1.y - s2.y), 1.0f);
}

TEST_F(ServoTest, PolarAngleQuadrants)
{
    struct polarCase {
        float x, y, radius, degrees;
    };
    const float r2 = std::sqrt(2.0f);
    const polarCase cases[] = {
        {1, 0, 1, 0},          {0, 1, 1, 90},         {-1, 0, 1, 180},       {0, -1, 1, 270},
        {1, 1, r2, 45},        {-1, 1, r2, 135},      {-1, -1, r2, 225},     {1, -1, r2, 315},
        // A ratio a hair beyond 1 is the y axis, not NaN.
        {0, 1.0000001f, 1, 90}, {0, -1.0000001f, 1, 270},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CServo::PolarAngle(c.x, c.y, c.radius), c.degrees, 1e-4f) << c.x << "," << c.y;
}

TEST_F(ServoTest, SectionGapsShiftTheNumbers)
{
    ini.SetFloat("servo1", "armlength", 1, true);
    ini.SetFloat("servo2", "armlength", 2, true);
    ini.SetFloat("servo4", "armlength", 4, true);
    // What the scene's start-up does: one servo per existing section.
    for (int n = 1; n <= 6; ++n) {
        if (ini.SectionExists("servo" + std::to_string(n)))
            new CServo;
    }
    ASSERT_EQ(theServos.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(theServos[n - 1]->m_nNumber, n);
        EXPECT_EQ(theServos[n - 1]->GetName(), "servo" + std::to_string(n));
    }
    EXPECT_EQ(theServos[1]->m_fArmLength, 2.0f);
    EXPECT_EQ(theServos[2]->m_fArmLength, 0.0f);  // read "servo3", which is missing
    EXPECT_NE(FindObject("servo3_housing"), nullptr);
    EXPECT_EQ(FindObject("servo4_housing"), nullptr);

    EXPECT_EQ(FindServo(3), theServos[2]);
    EXPECT_EQ(FindServo(4), nullptr);
    EXPECT_EQ(FindServoByName("servo2"), theServos[1]);
    EXPECT_EQ(FindServoByName("Servo2"), nullptr);
    EXPECT_EQ(FindServoByName("servo4"), nullptr);
}

TEST_F(ServoTest, SavedAngleCountsOnlyWhenUnreachable)
{
    ini.SetFloat("servo1", "angle", 123, true);
    {
        // No platform: nothing to reach.
        CServo servo;
        EXPECT_FALSE(servo.m_bReachable);
        EXPECT_EQ(servo.m_fAngle, 123.0f);
        EXPECT_NEAR(FindObject("servo1_angle")->GetOrientation().z, 57.0f, 1e-4f);
    }
    CServo* servo = MakeServo(LinkPointFor(40));
    EXPECT_NEAR(servo->m_fAngle, 140.0f, 1e-3f);
}

TEST_F(ServoTest, NumbersBeyondSixHaveNoLinkPoint)
{
    new CPlattform;
    for (int i = 0; i < 7; ++i)
        new CServo;
    EXPECT_FALSE(theServos[6]->ComputeAngle());
    EXPECT_EQ(sound.warnings, 0);
}

TEST_F(ServoTest, NotANumberIsNeverReachable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct badCase {
        const char* section;
        const char* key;
        float value;
    };
    const badCase cases[] = {
        {"plattform", "position", nan}, {"servo1", "armlength", nan}, {"servo1", "armlength", inf},
        {"servo1", "linklength", nan},  {"servo1", "linklength", inf}, {"servo1", "position", inf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << " " << c.key << " " << c.value);
        CServo* servo = MakeServo(LinkPointFor(40));
        ASSERT_TRUE(servo->m_bReachable);
        const float angle = servo->m_fAngle;
        if (std::string(c.section) == "plattform") {
            CPlattform::SetPositionXYZ(c.value, 0, 0);
        } else if (std::string(c.key) == "position") {
            servo->m_position = {c.value, 0, 0};
        } else if (std::string(c.key) == "armlength") {
            servo->m_fArmLength = c.value;
        } else {
            servo->m_fLinkLength = c.value;
        }
        EXPECT_FALSE(servo->ComputeAngle());
        EXPECT_EQ(servo->m_fAngle, angle);
        delete servo;
        delete thePlattform;
    }
}

TEST_F(ServoTest, ObjectsFollowTheHousing)
{
    ini.SetVector({1, 2, 3}, "servo1", "position", true);
    ini.SetVector({10, 0, 5}, "servo1", "orientation", true);
    ini.SetVector({0.2f, 0.2f, 0.2f}, "servo1_angle", "color", true);
    ini.SetFloat("servo1", "angle", 100, true);
    ini.SetFloat("servo1", "startangle", 20, true);
    CServo* servo = new CServo;

    COpenGLObject* housing = FindObject("servo1_housing");
    COpenGLObject* lever = FindObject("servo1_angle");
    ASSERT_NE(housing, nullptr);
    ASSERT_NE(lever, nullptr);
    EXPECT_EQ(theObjects, (std::vector<COpenGLObject*>{housing, lever}));
    EXPECT_EQ(housing->GetType(), "active");
    EXPECT_EQ(housing->GetPosition(), (Vector3{1, 2, 3}));
    EXPECT_EQ(housing->GetOrientation(), (Vector3{10, 0, 5}));
    EXPECT_EQ(housing->GetColor(), (std::array<float, 4>{0.1f, 0.1f, 0.1f, 1.0f}));
    EXPECT_EQ(lever->GetColor(), (std::array<float, 4>{0.2f, 0.2f, 0.2f, 0}));
    EXPECT_EQ(lever->GetPosition(), (Vector3{1, 2, 3}));
    EXPECT_EQ(lever->GetOrientation(), (Vector3{10, 0, 5 + 60}));

    servo->m_position = {4, 5, 6};
    servo->PlaceObjects();
    EXPECT_EQ(lever->GetPosition(), (Vector3{4, 5, 6}));
    EXPECT_EQ(lever->GetOrientation(), (Vector3{10, 0, 5}));
    servo->SetAngle(servo->m_fAngle);
    EXPECT_EQ(lever->GetOrientation(), (Vector3{10, 0, 5 + 60}));

    delete servo;
    EXPECT_TRUE(theServos.empty());
    EXPECT_TRUE(theObjects.empty());
}

TEST_F(ServoTest, ExistingObjectIsAdoptedAndGetsItsSettings)
{
    auto* housing = new COpenGLObject("servo1_housing", "passiv");
    ini.SetInt("servo1_housing", "show_origin", 1, true);
    ini.SetVector({1, 1, 1}, "servo1", "position", true);
    new CServo;
    EXPECT_EQ(FindObject("servo1_housing"), housing);
    EXPECT_EQ(theObjects.size(), 2u);
    EXPECT_TRUE(housing->GetShowOrigin());
    EXPECT_EQ(housing->GetPosition(), (Vector3{1, 1, 1}));
}

TEST_F(ServoTest, LeverEndUsesWholeDegrees)
{
    struct leverCase {
        float angle, start, degrees;
    };
    const leverCase cases[] = {{10.7f, 0.9f, 170}, {-10.7f, 0, 190}, {359.9f, -0.5f, -179}};
    CServo servo;
    servo.m_fArmLength = 2;
    for (const auto& c : cases) {
        servo.m_fStartAngle = c.start;
        servo.SetAngle(c.angle);
        const float a = c.degrees * DegToRad;
        EXPECT_NEAR(servo.m_localLeverEnd.x, 2 * std::cos(a), 1e-6f) << c.angle;
        EXPECT_NEAR(servo.m_localLeverEnd.y, 2 * std::sin(a), 1e-6f) << c.angle;
        EXPECT_EQ(servo.m_leverEnd, servo.m_localLeverEnd);  // housing at the origin
    }
}

// Compute the angles of a whole hexapod, rebuild each lever end from the exact
// angle and check the strut has its length.
TEST_F(ServoTest, StrutLengthRoundTripOnAHexapod)
{
    WriteHexapod(ini);
    new CPlattform;
    for (int i = 0; i < 6; ++i)
        new CServo;

    const Pose poses[] = {
        {{0, 12, 0}, {0, 0, 0}},      {{1, 12.5f, -0.5f}, {0, 0, 0}}, {{0, 11, 0}, {5, 0, 0}},
        {{0, 12, 0}, {0, 4, 0}},      {{0, 12, 0}, {0, 0, 356}},      {{-0.8f, 12.3f, 0.7f}, {3, 357, 2}},
    };
    for (const Pose& pose : poses) {
        thePlattform->SetPosition(pose.position);
        thePlattform->SetOrientation(pose.orientation);
        for (CServo* servo : theServos) {
            SCOPED_TRACE(testing::Message() << servo->GetName() << " at " << pose.position.y << " / "
                                            << pose.orientation.x << "," << pose.orientation.y << ","
                                            << pose.orientation.z);
            ASSERT_TRUE(servo->ComputeAngle());
            const double phi = (180.0 - servo->m_fAngle - servo->m_fStartAngle) * kPi / 180.0;
            const Vector3 local{static_cast<float>(servo->m_fArmLength * std::cos(phi)),
                                static_cast<float>(servo->m_fArmLength * std::sin(phi)), 0};
            const Vector3 leverEnd = TransformPoint(servo->m_orientation, local, servo->m_position);
            Vector3 linkPoint;
            thePlattform->GetLinkPoint(servo->m_nNumber, linkPoint);
            EXPECT_NEAR(Distance(leverEnd, linkPoint), servo->m_fLinkLength, 2e-3f);
        }
    }
    EXPECT_EQ(sound.warnings, 0);
}
