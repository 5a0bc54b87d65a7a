// The kinematics was restructured for speed; what it computes must not have
// changed at all. Every pose of a large set goes through the platform and the
// six servos and through the reference (the computation as it was), and the
// angles, reachability answers, points and warning sounds must agree to the
// bit. Poses include the awkward ones: signed zeros, link points on a
// housing axis, huge values, NaN and infinities, and servos whose geometry
// is changed directly, as the servo dialog does.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/hexapod.h"
#include "model/posemath.h"
#include "model/servokinematics.h"
#include "modelfixture.h"
#include "referencekinematics.h"
#include "testhexapod.h"

namespace {

std::uint32_t Bits(float v)
{
    return std::bit_cast<std::uint32_t>(v);
}

// Equal bits, or both not a number: the sign of a NaN is not defined by the
// arithmetic and varies with how the compiler orders a sum (such a pose is
// out of reach either way).
bool Same(float a, float b)
{
    return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b));
}

::testing::AssertionResult SameBits(const char* what, int pose, int servo, const Vector3& a, const Vector3& b)
{
    if (Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " differs at pose " << pose << ", servo " << servo << ": ("
                                         << a.x << ", " << a.y << ", " << a.z << ") against (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

class KinematicsIdentityTest : public ModelTest {
protected:
    // Builds the hexapod from the store and the reference from the same values.
    void Build()
    {
        CreateHexapod();
        ASSERT_NE(thePlattform, nullptr);
        ASSERT_EQ(theServos.size(), 6u);
        ref.position = thePlattform->GetPosition();
        ref.orientation = thePlattform->GetOrientation();
        for (int i = 0; i < 6; ++i)
            thePlattform->GetLocalLinkPoint(i + 1, ref.local[i]);
        ref.Update();
        refServos.clear();
        for (CServo* servo : theServos) {
            reference::servo r;
            r.number = servo->m_nNumber;
            CopyGeometry(*servo, r);
            r.angle = servo->m_fAngle;
            r.reachable = servo->m_bReachable;
            r.linkPoint = servo->m_linkPoint;
            r.localLinkPoint = servo->m_localLinkPoint;
            r.localLeverEnd = servo->m_localLeverEnd;
            r.leverEnd = servo->m_leverEnd;
            refServos.push_back(r);
        }
    }

    static void CopyGeometry(const CServo& servo, reference::servo& r)
    {
        r.position = servo.m_position;
        r.orientation = servo.m_orientation;
        r.armLength = servo.m_fArmLength;
        r.linkLength = servo.m_fLinkLength;
        r.startAngle = servo.m_fStartAngle;
        r.usedAngle = servo.m_nUsedAngle;
    }

    // One pose as a move sets it, then all six angles; compares everything.
    // Returns the number of reachable servos, to see the set is not trivial.
    int Check(int index, const Pose& pose)
    {
        thePlattform->SetPosition(pose.position);
        thePlattform->SetOrientation(pose.orientation);
        ref.SetPosition(pose.position);
        ref.SetOrientation(pose.orientation);

        int reached = 0;
        for (std::size_t i = 0; i < theServos.size(); ++i) {
            CServo& servo = *theServos[i];
            reference::servo& r = refServos[i];
            const int warningsBefore = sound.warnings;
            const bool ok = servo.ComputeAngle();
            const int result = r.ComputeAngle(ref);
            const int n = static_cast<int>(i) + 1;
            EXPECT_EQ(ok, result == 0) << "pose " << index << ", servo " << n;
            EXPECT_EQ(sound.warnings - warningsBefore, result == 2 ? 1 : 0) << "pose " << index << ", servo " << n;
            EXPECT_EQ(servo.m_bReachable, r.reachable);
            EXPECT_PRED2(Same, servo.m_fAngle, r.angle)
                << "pose " << index << ", servo " << n << ": " << servo.m_fAngle << " against " << r.angle;
            EXPECT_TRUE(SameBits("link point", index, n, servo.m_linkPoint, r.linkPoint));
            EXPECT_TRUE(SameBits("local link point", index, n, servo.m_localLinkPoint, r.localLinkPoint));
            EXPECT_TRUE(SameBits("local lever end", index, n, servo.m_localLeverEnd, r.localLeverEnd));
            EXPECT_TRUE(SameBits("lever end", index, n, servo.m_leverEnd, r.leverEnd));
            // One servo alone, as the workspace and the servo dialog may ask.
            Vector3 local;
            float alone = r.angle;
            const ServoSolve single = SolveServo(servo.Geometry(), r.linkPoint, local, alone);
            EXPECT_EQ(single == ServoSolve::Reached, result == 0) << "pose " << index << ", servo " << n;
            EXPECT_EQ(single == ServoSolve::CirclesMiss, result == 2) << "pose " << index << ", servo " << n;
            EXPECT_PRED2(Same, alone, r.angle) << "pose " << index << ", servo " << n;
            reached += ok ? 1 : 0;
        }
        return reached;
    }

    // Poses around a centre: most within reach, many just beyond it.
    std::vector<Pose> RandomPoses(const Vector3& centre, float span, float tilt, int count, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> offset(-span, span);
        std::uniform_real_distribution<float> angle(-tilt, tilt);
        std::vector<Pose> poses;
        poses.reserve(count);
        for (int i = 0; i < count; ++i) {
            Pose pose;
            pose.position = {centre.x + offset(random), centre.y + offset(random), centre.z + offset(random)};
            float a = angle(random);
            float b = angle(random);
            float c = angle(random);
            // Moves keep the angles in 0..360; scripts and the pose tool need not.
            if (i % 3 != 0) {
                Wrap(a, 0, 360);
                Wrap(b, 0, 360);
                Wrap(c, 0, 360);
            }
            // Whole-number poses, as the keys make them, hit exact zeros.
            if (i % 7 == 0)
                pose.position = {std::round(pose.position.x), std::round(pose.position.y), std::round(pose.position.z)};
            if (i % 11 == 0) {
                a = std::round(a);
                b = std::round(b);
                c = std::round(c);
            }
            pose.orientation = {a, b, c};
            poses.push_back(pose);
        }
        return poses;
    }

    std::vector<Pose> OddPoses(const Vector3& centre)
    {
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {
            {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
            {{-0.0f, centre.y, -0.0f}, {-0.0f, -0.0f, -0.0f}},
            {centre, {360.0f, 360.0f, 360.0f}},
            {centre, {90.0f, 90.0f, 90.0f}},
            {centre, {180.0f, 0.0f, 0.0f}},
            {{centre.x, centre.y, centre.z}, {1e-30f, -1e-30f, 0.0f}},
            {{1e30f, centre.y, 0.0f}, {0.0f, 0.0f, 0.0f}},
            {{0.0f, -1e30f, 0.0f}, {1e30f, 0.0f, 0.0f}},
            {{inf, centre.y, 0.0f}, {0.0f, 0.0f, 0.0f}},
            {{0.0f, centre.y, 0.0f}, {nan, 0.0f, 0.0f}},
            {{nan, nan, nan}, {nan, nan, nan}},
            {centre, {-inf, 0.0f, 0.0f}},
        };
    }

    reference::platform ref;
    std::vector<reference::servo> refServos;
};

TEST_F(KinematicsIdentityTest, DemoHexapodMatchesTheReferenceToTheBit)
{
    ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
    ASSERT_TRUE(ini.ReadFile());
    ini.SetFileName("");
    Build();

    const Vector3 centre{0.0f, 21.0f, 0.0f};
    int index = 0;
    long reached = 0;
    long total = 0;
    for (const Pose& pose : OddPoses(centre))
        Check(index++, pose);
    for (const Pose& pose : RandomPoses(centre, 12.0f, 60.0f, 200000, 13)) {
        reached += Check(index++, pose);
        total += 6;
        if (HasFailure())
            return;
    }
    // Both answers occur often: the set covers reach and its edge.
    EXPECT_GT(reached, total / 5);
    EXPECT_LT(reached, total * 4 / 5);
}

TEST_F(KinematicsIdentityTest, ChangedGeometryMatchesTheReferenceToTheBit)
{
    WriteHexapod(ini);
    Build();

    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const std::vector<Pose> poses = RandomPoses({0.0f, 12.0f, 0.0f}, 4.0f, 20.0f, 100000, 21);
    int index = 0;
    for (const Pose& pose : poses) {
        // Now and then the servo dialog changes a servo directly.
        if (index % 997 == 0) {
            CServo& servo = *theServos[static_cast<std::size_t>(index) % 6];
            servo.m_orientation.x += unit(random) * 5.0f;
            servo.m_position.y += unit(random) * 0.5f;
            servo.m_fArmLength += unit(random) * 0.2f;
            servo.m_fStartAngle = std::round(unit(random) * 90.0f);
            servo.m_nUsedAngle = servo.m_nUsedAngle == 1 ? 2 : 1;
            CopyGeometry(servo, refServos[static_cast<std::size_t>(index) % 6]);
        }
        // ... and the platform dialog a link point.
        if (index % 1009 == 0) {
            const int i = index % 6;
            Vector3 local = ref.local[i];
            local.z += unit(random) * 0.3f;
            thePlattform->SetLocalLinkPoint(i + 1, local);
            ref.local[i] = local;
            ref.Update();
        }
        Check(index++, pose);
        if (HasFailure())
            return;
    }
}

// The solver exists once for the baseline registers and once for the
// processor's widest (where it has them); every count of servos uses a
// different share of the lanes. Both must give the same bits.
TEST_F(KinematicsIdentityTest, BaselineAndWidestLanesAgreeToTheBit)
{
    ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
    ASSERT_TRUE(ini.ReadFile());
    ini.SetFileName("");
    Build();
    servoGeometry geometry[6];
    for (int n = 0; n < 6; ++n)
        geometry[n] = theServos[static_cast<std::size_t>(n)]->Geometry();

    const Vector3 centre{0.0f, 21.0f, 0.0f};
    std::vector<Pose> poses = OddPoses(centre);
    for (const Pose& pose : RandomPoses(centre, 12.0f, 60.0f, 50000, 17))
        poses.push_back(pose);
    int index = 0;
    for (const Pose& pose : poses) {
        thePlattform->SetPosition(pose.position);
        thePlattform->SetOrientation(pose.orientation);
        Vector3 w[6];
        for (int n = 0; n < 6; ++n)
            thePlattform->GetLinkPoint(n + 1, w[n]);
        // A different count of servos for each pose, starting at a different one.
        const int count = 1 + index % 6;
        const int first = (index / 6) % (7 - count);
        servoLanes lanes;
        PrepareServoLanes(count, geometry + first, lanes);
        Vector3 local[2][6];
        float angles[2][6] = {};
        ServoSolve results[2][6];
        SolveServos(lanes, w + first, local[0], angles[0], results[0], LaneSet::Baseline);
        SolveServos(lanes, w + first, local[1], angles[1], results[1], LaneSet::Widest);
        for (int n = 0; n < count; ++n) {
            ASSERT_EQ(results[0][n], results[1][n]) << "pose " << index << ", lane " << n;
            ASSERT_TRUE(SameBits("local link point", index, n, local[0][n], local[1][n]));
            ASSERT_PRED2(Same, angles[0][n], angles[1][n]) << "pose " << index << ", lane " << n;
        }
        ++index;
    }
}

}  // namespace
