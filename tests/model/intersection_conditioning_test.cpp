// A link point close to its servo housing's y-z plane (x near 0 in the
// housing frame): the lever circle and the strut's circle are as easy to
// intersect as anywhere, but a solution that divides by x loses its digits
// there. Such a servo must still be reached, agree with a double-precision
// solution and turn smoothly; both lane sets and the scalar intersection
// must still agree to the bit.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <locale>
#include <sstream>
#include <string>

#include "doublekinematics.h"
#include "model/hexapod.h"
#include "model/posemath.h"
#include "model/servokinematics.h"
#include "model/workspace.h"
#include "modelfixture.h"
#include "randomservos.h"
#include "referencekinematics.h"

namespace {

// The demo hexapod with servo 3's housing turned by a tenth of a degree and
// moved by a millimetre or two, as the program saves a hand-adjusted setup
// (four digits): at the platform's A = 22 degrees servo 3's link point lies
// within a few millionths of a centimetre of the housing's y-z plane.
class HousingPlaneTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_TRUE(ReadDemo());
        ini.SetVector({11.49f, 0.0f, -3.788f}, "servo3", "position", true);
        ini.SetVector({120.1f, 0.0f, 0.0f}, "servo3", "orientation", true);
        CreateHexapod();
        ASSERT_EQ(theServos.size(), 6u);
    }
};

TEST_F(HousingPlaneTest, TurningThroughThePlaneIsReachedAndSmooth)
{
    CServo* servo3 = FindServo(3);
    ASSERT_NE(servo3, nullptr);
    float previous = 0.0f;
    // A from 21 to 23 degrees in hundredths, 22 exactly among them.
    for (int i = 0; i <= 200; ++i) {
        const float a = static_cast<float>(2100 + i) / 100.0f;
        thePlattform->SetOrientation({a, 0.0f, 0.0f});
        for (CServo* servo : theServos) {
            ASSERT_TRUE(servo->ComputeAngle()) << "A " << a << ", servo " << servo->m_nNumber;
        }
        if (a == 22.0f) {
            ASSERT_LT(std::fabs(servo3->m_localLinkPoint.x), 1e-4f) << "the geometry no longer meets the plane";
        }

        const doublekinematics::solution exact = doublekinematics::Solve(servo3->Geometry(), servo3->m_linkPoint);
        ASSERT_TRUE(exact.reached) << "A " << a;
        EXPECT_LT(doublekinematics::AngleApart(servo3->m_fAngle, exact.angle), 1e-3)
            << "A " << a << ": " << servo3->m_fAngle << " against " << exact.angle;
        // About a quarter of a degree per degree of A here.
        if (i > 0) {
            EXPECT_LT(doublekinematics::AngleApart(servo3->m_fAngle, previous), 0.01) << "A " << a;
        }
        previous = servo3->m_fAngle;
    }
    EXPECT_EQ(sound.warnings, 0);
}

TEST_F(HousingPlaneTest, WorkspaceTurnsOnThroughThePlane)
{
    const hexapodGeometry geometry = CaptureHexapodGeometry();
    const Pose centre{thePlattform->GetPosition(), thePlattform->GetOrientation()};
    const workspaceRanges ranges = ComputeRanges(geometry, centre, 0.25f);
    ASSERT_EQ(ranges.failedServo, 0);
    // The walk used to end at 21 degrees, one short of the plane.
    EXPECT_GT(ranges.hi[3], 22.0f);
}

std::string Describe(const randomServo& c)
{
    const servoGeometry& g = c.geometry;
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(9);
    text << "position (" << g.position.x << ", " << g.position.y << ", " << g.position.z << "), orientation ("
         << c.orientation.x << ", " << c.orientation.y << ", " << c.orientation.z << "), arm " << g.armLength
         << ", link " << g.linkLength << ", start " << g.startAngle << ", used " << g.usedAngle << ", link point ("
         << c.linkPoint.x << ", " << c.linkPoint.y << ", " << c.linkPoint.z << ")";
    return text.str();
}

// Random servos whose link points lie close to the housing's y-z plane.
TEST(IntersectionConditioningTest, NearThePlaneAgreesWithDoublePrecision)
{
    randomServos cases(11);
    int compared = 0;
    int refused = 0;
    double worst = 0.0;
    randomServo worstCase;
    float worstAngle = 0.0f;
    double worstExact = 0.0;
    for (int i = 0; i < 100000; ++i) {
        const randomServo c = cases.Next(1.0f / 16.0f);
        Vector3 local;
        float angle = 0.0f;
        const ServoSolve result = SolveServo(c.geometry, c.linkPoint, local, angle);
        // A point exactly on a housing axis stays out of reach by rule; near
        // a mere touch the angle depends steeply on every rounded input.
        const doublekinematics::solution exact = doublekinematics::Solve(c.geometry, c.linkPoint);
        if (local.x == 0.0f || local.y == 0.0f || !exact.reached || exact.margin < 0.01)
            continue;
        ++compared;
        if (result != ServoSolve::Reached) {
            if (refused++ == 0)
                ADD_FAILURE() << "refused: " << Describe(c);
            continue;
        }
        const double apart = doublekinematics::AngleApart(angle, exact.angle);
        if (apart > worst) {
            worst = apart;
            worstCase = c;
            worstAngle = angle;
            worstExact = exact.angle;
        }
    }
    EXPECT_GT(compared, 50000);
    EXPECT_EQ(refused, 0);
    EXPECT_LT(worst, 0.01) << Describe(worstCase) << ": " << worstAngle << " against " << worstExact;
}

std::uint32_t Bits(float v)
{
    return std::bit_cast<std::uint32_t>(v);
}

// Servos near the plane and ordinary ones side by side in one batch, so the
// lanes that exchange the axes sit next to lanes that do not.
TEST(IntersectionConditioningTest, MixedLanesAgreeToTheBit)
{
    randomServos cases(23);
    for (int batch = 0; batch < 20000; ++batch) {
        servoGeometry geometry[6];
        Vector3 w[6];
        for (int n = 0; n < 6; ++n) {
            const randomServo c = cases.Next(((batch + n) % 3 == 0) ? 0.0f : 1.0f / 16.0f);
            geometry[n] = c.geometry;
            w[n] = c.linkPoint;
        }
        const int count = 1 + batch % 6;
        servoLanes lanes;
        PrepareServoLanes(count, geometry, lanes);
        Vector3 local[2][6];
        float angles[2][6] = {};
        ServoSolve results[2][6];
        SolveServos(lanes, w, local[0], angles[0], results[0], LaneSet::Baseline);
        SolveServos(lanes, w, local[1], angles[1], results[1], LaneSet::Widest);
        for (int n = 0; n < count; ++n) {
            Vector3 alone;
            float angle = 0.0f;
            const ServoSolve result = SolveServo(geometry[n], w[n], alone, angle);
            ASSERT_EQ(results[0][n], result) << "batch " << batch << ", lane " << n;
            ASSERT_EQ(results[1][n], result) << "batch " << batch << ", lane " << n;
            if (result == ServoSolve::Reached) {
                ASSERT_EQ(Bits(angles[0][n]), Bits(angle)) << "batch " << batch << ", lane " << n;
                ASSERT_EQ(Bits(angles[1][n]), Bits(angle)) << "batch " << batch << ", lane " << n;
            }

            // The scalar intersection (CServo::IntersectCircles) finds the
            // same two points as the plainly written reference.
            if (!(std::fabs(alone.z) < std::fabs(geometry[n].linkLength)))
                continue;
            const float r = std::sqrt(geometry[n].linkLength * geometry[n].linkLength - alone.z * alone.z);
            Vector3 s[2][2];
            const bool met = IntersectCirclesQuiet(alone.x, alone.y, geometry[n].armLength, r, s[0][0], s[0][1]);
            ASSERT_EQ(met, reference::Intersect(alone.x, alone.y, geometry[n].armLength, r, s[1][0], s[1][1]));
            for (int k = 0; met && k < 2; ++k) {
                ASSERT_EQ(Bits(s[0][k].x), Bits(s[1][k].x)) << "batch " << batch << ", lane " << n;
                ASSERT_EQ(Bits(s[0][k].y), Bits(s[1][k].y)) << "batch " << batch << ", lane " << n;
            }
        }
    }
}

}  // namespace
