#include "model/plattform.h"

#include <gtest/gtest.h>

#include <string>

#include "model/posemath.h"
#include "modelfixture.h"

namespace {

// Four decimals, as the expected points are written.
void ExpectNear(const Vector3& got, const Vector3& expected)
{
    EXPECT_NEAR(got.x, expected.x, 2e-4f);
    EXPECT_NEAR(got.y, expected.y, 2e-4f);
    EXPECT_NEAR(got.z, expected.z, 2e-4f);
}

class PlattformTest : public ModelTest {
protected:
    void WriteLinkPoints()
    {
        for (int i = 1; i <= 6; ++i) {
            const float f = static_cast<float>(i);
            ini.SetVector({f, -f, 2 * f}, "plattform", "linkpoint" + std::to_string(i), true);
        }
    }
};

}  // namespace

TEST_F(PlattformTest, ReadsItsSectionAndPlacesTheLinkPoints)
{
    const Vector3 position{1.5f, 21.25f, -3};
    const Vector3 orientation{10, 20, 30};
    ini.SetVector(position, "plattform", "position", true);
    ini.SetVector(orientation, "plattform", "orientation", true);
    ini.SetFloat("plattform", "incr_translation", 0.5f, true);
    ini.SetFloat("plattform", "incr_rotation", 2, true);
    WriteLinkPoints();

    auto* plattform = new CPlattform;
    EXPECT_EQ(thePlattform, plattform);
    EXPECT_EQ(plattform->GetPosition(), position);
    EXPECT_EQ(plattform->GetOrientation(), orientation);
    EXPECT_EQ(plattform->m_fIncrTranslation, 0.5f);
    EXPECT_EQ(plattform->m_fIncrRotation, 2.0f);
    // Ry(10°) Rx(-20°) Rz(30°) (i, -i, 2i) + position, worked out in double
    // precision with Python's math module.
    const Vector3 expected[6] = {
        {3.1934f, 21.5901f, -1.2631f}, {4.8867f, 21.9302f, 0.4738f}, {6.5801f, 22.2703f, 2.2107f},
        {8.2735f, 22.6104f, 3.9476f},  {9.9668f, 22.9504f, 5.6846f}, {11.6602f, 23.2905f, 7.4215f},
    };
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(testing::Message() << "link point " << i);
        Vector3 local;
        Vector3 scene;
        ASSERT_TRUE(plattform->GetLocalLinkPoint(i, local));
        EXPECT_EQ(local, (Vector3{float(i), -float(i), 2.0f * float(i)}));
        ASSERT_TRUE(plattform->GetLinkPoint(i, scene));
        ExpectNear(scene, expected[i - 1]);
    }

    COpenGLObject* object = FindObject("plattform_object");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetType(), "active");
    EXPECT_EQ(object->GetPosition(), position);
    EXPECT_EQ(object->GetOrientation(), orientation);
}

TEST_F(PlattformTest, WithoutRotationLinkPointsAreOnlyShifted)
{
    ini.SetVector({0, 10, 5}, "plattform", "position", true);
    WriteLinkPoints();
    CPlattform plattform;
    for (int i = 1; i <= 6; ++i) {
        const float f = static_cast<float>(i);
        Vector3 scene;
        plattform.GetLinkPoint(i, scene);
        EXPECT_EQ(scene, (Vector3{f, 10 - f, 5 + 2 * f}));
    }
}

TEST_F(PlattformTest, EveryChangeKeepsTheInvariant)
{
    WriteLinkPoints();
    CPlattform plattform;
    const Vector3 position{-4, 12, 0.5f};
    const Vector3 orientation{350, 5, 359};

    plattform.SetPosition(position);
    plattform.SetOrientation(orientation);
    plattform.SetLocalLinkPoint(3, {7, 8, 9});
    CPlattform::SetPositionXYZ(-4, 13, 0.5f);
    const Vector3 moved{-4, 13, 0.5f};

    // Ry(350°) Rx(-5°) Rz(359°) local + moved, link point 3 at (7, 8, 9),
    // worked out in double precision with Python's math module.
    const Vector3 expected[6] = {
        {-3.3939f, 12.1609f, 2.7200f}, {-2.7878f, 11.3218f, 4.9401f}, {1.5924f, 21.6310f, 9.8931f},
        {-1.5756f, 9.6435f, 9.3801f},  {-0.9695f, 8.8044f, 11.6001f}, {-0.3634f, 7.9653f, 13.8202f},
    };
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(testing::Message() << "link point " << i);
        Vector3 scene;
        plattform.GetLinkPoint(i, scene);
        ExpectNear(scene, expected[i - 1]);
    }
    Vector3 local3;
    plattform.GetLocalLinkPoint(3, local3);
    EXPECT_EQ(local3, (Vector3{7, 8, 9}));

    CPlattform::SetOrientationXYZ(1, 2, 3);
    COpenGLObject* object = FindObject("plattform_object");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetPosition(), moved);
    EXPECT_EQ(object->GetOrientation(), (Vector3{1, 2, 3}));
}

TEST_F(PlattformTest, LinkPointNumbersOutsideOneToSixAreRefused)
{
    CPlattform plattform;
    Vector3 v{9, 9, 9};
    for (int i : {0, 7, -1}) {
        EXPECT_FALSE(plattform.GetLinkPoint(i, v));
        EXPECT_FALSE(plattform.GetLocalLinkPoint(i, v));
        EXPECT_FALSE(plattform.SetLocalLinkPoint(i, {1, 1, 1}));
    }
    EXPECT_EQ(v, (Vector3{9, 9, 9}));
}

TEST_F(PlattformTest, MissingObjectSectionGivesDefaultObject)
{
    CPlattform plattform;
    COpenGLObject* object = FindObject("plattform_object");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetColor(), (std::array<float, 4>{0.1f, 0.1f, 0.1f, 1.0f}));
    EXPECT_EQ(object->GetGeometryFile(), "");
    EXPECT_FALSE(object->GetShowOrigin());
    EXPECT_FALSE(object->GetShowGeometry());
}

TEST_F(PlattformTest, AnExistingObjectIsAdoptedUnchanged)
{
    ini.SetVector({1, 0, 0}, "plattform_object", "color", true);
    auto* existing = new COpenGLObject("plattform_object", "passiv");
    existing->SetColor(0.5f, 0.5f, 0.5f, 0.5f);
    ini.SetVector({0, 3, 0}, "plattform", "position", true);

    CPlattform plattform;
    EXPECT_EQ(theObjects.size(), 1u);
    EXPECT_EQ(existing->GetColor(), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
    // It follows the platform from then on.
    EXPECT_EQ(existing->GetPosition(), (Vector3{0, 3, 0}));
}

TEST_F(PlattformTest, DestructorTakesItsObjectAlong)
{
    new COpenGLObject("tisch", "passiv");
    auto* plattform = new CPlattform;
    EXPECT_EQ(theObjects.size(), 2u);
    delete plattform;
    EXPECT_EQ(thePlattform, nullptr);
    EXPECT_EQ(FindObject("plattform_object"), nullptr);
    EXPECT_NE(FindObject("tisch"), nullptr);

    // No platform: the static moves do nothing, they neither make one nor
    // move another object.
    COpenGLObject* tisch = FindObject("tisch");
    const Vector3 where = tisch->GetPosition();
    CPlattform::SetPositionXYZ(1, 2, 3);
    CPlattform::SetOrientationXYZ(1, 2, 3);
    EXPECT_EQ(thePlattform, nullptr);
    EXPECT_EQ(theObjects.size(), 1u);
    EXPECT_EQ(tisch->GetPosition(), where);
    EXPECT_EQ(tisch->GetOrientation(), Vector3{});
}

TEST_F(PlattformTest, ObjectRenamedAwayNoLongerFollows)
{
    CPlattform plattform;
    COpenGLObject* object = FindObject("plattform_object");
    ASSERT_NE(object, nullptr);
    object->SetName("umbenannt");
    plattform.SetPosition({5, 5, 5});
    EXPECT_EQ(object->GetPosition(), Vector3{});
    object->SetName("plattform_object");
    plattform.SetPosition({6, 6, 6});
    EXPECT_EQ(object->GetPosition(), (Vector3{6, 6, 6}));
}
