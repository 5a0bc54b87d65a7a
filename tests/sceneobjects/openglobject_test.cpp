#include "sceneobjects/openglobject.h"

#include <gtest/gtest.h>

#include <memory>

#include "fakegeometry.h"

namespace {

class OpenGLObjectTest : public testing::Test {
protected:
    void TearDown() override
    {
        SetObjectGeometry(nullptr);
        while (!theObjects.empty())
            delete theObjects.back();
    }
};

}  // namespace

TEST_F(OpenGLObjectTest, NewObjectDefaultsAndListMembership)
{
    auto* object = new COpenGLObject("tisch", "passiv");
    EXPECT_EQ(object->GetName(), "tisch");
    EXPECT_EQ(object->GetType(), "passiv");
    EXPECT_TRUE(object->GetShowGeometry());
    EXPECT_TRUE(object->GetShowOrigin());
    EXPECT_EQ(object->GetColor(), (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(object->GetList(), 0u);
    EXPECT_EQ(object->GetGeometryFile(), "");
    EXPECT_EQ(object->GetPosition(), Vector3{});
    EXPECT_EQ(object->GetOrientationOffset(), Vector3{});
    ASSERT_EQ(theObjects.size(), 1u);
    EXPECT_EQ(theObjects[0], object);

    delete object;
    EXPECT_TRUE(theObjects.empty());
}

TEST_F(OpenGLObjectTest, ListKeepsCreationOrderAcrossDeletes)
{
    auto* a = new COpenGLObject("a", "passiv");
    auto* b = new COpenGLObject("b", "active");
    auto* c = new COpenGLObject("c", "passiv");
    delete b;
    EXPECT_EQ(theObjects, (std::vector<COpenGLObject*>{a, c}));
    auto* d = new COpenGLObject("d", "passiv");
    EXPECT_EQ(theObjects, (std::vector<COpenGLObject*>{a, c, d}));
}

TEST_F(OpenGLObjectTest, FindObjectReturnsTheFirstExactMatch)
{
    auto* first = new COpenGLObject("Servo1_housing", "active");
    auto* second = new COpenGLObject("Servo1_housing", "passiv");
    EXPECT_EQ(FindObject("Servo1_housing"), first);
    EXPECT_EQ(FindObject("servo1_housing"), nullptr);
    EXPECT_EQ(FindObject("Servo1_housing "), nullptr);
    EXPECT_EQ(FindObject(""), nullptr);

    delete first;
    EXPECT_EQ(FindObject("Servo1_housing"), second);

    second->SetName("neu");
    EXPECT_EQ(FindObject("Servo1_housing"), nullptr);
    EXPECT_EQ(FindObject("neu"), second);
}

TEST_F(OpenGLObjectTest, SettersKeepTheirValues)
{
    COpenGLObject object("o", "passiv");
    object.SetPosition({1, 2, 3});
    object.SetOrientation(10, 20, 30);
    object.SetPositionOffset({-1, 0, 1});
    object.SetOrientationOffset({0, 90, 0});
    object.SetColor(0.25f, 0.5f, 0.75f, 0.5f);
    object.SetShowOrigin(false);

    EXPECT_EQ(object.GetPosition(), (Vector3{1, 2, 3}));
    Vector3 orientation;
    object.GetOrientation(orientation);
    EXPECT_EQ(orientation, (Vector3{10, 20, 30}));
    EXPECT_EQ(object.GetPositionOffset(), (Vector3{-1, 0, 1}));
    EXPECT_EQ(object.GetOrientationOffset(), (Vector3{0, 90, 0}));
    float r, g, b, alpha;
    object.GetColor(r, g, b, alpha);
    EXPECT_EQ(r, 0.25f);
    EXPECT_EQ(g, 0.5f);
    EXPECT_EQ(b, 0.75f);
    EXPECT_EQ(alpha, 0.5f);
    EXPECT_FALSE(object.GetShowOrigin());
    EXPECT_TRUE(object.GetShowGeometry());
}

TEST_F(OpenGLObjectTest, GeometryWithoutCompilerKeepsOnlyTheName)
{
    COpenGLObject object("o", "passiv");
    object.SetGeometryFile("platte.stl");
    EXPECT_EQ(object.GetGeometryFile(), "platte.stl");
    EXPECT_EQ(object.GetList(), 0u);
}

TEST_F(OpenGLObjectTest, GeometryListsAreCompiledAndReleased)
{
    CFakeGeometry geometry;
    SetObjectGeometry(&geometry);

    auto* object = new COpenGLObject("o", "passiv");
    object->SetGeometryFile("a.stl");
    EXPECT_EQ(object->GetList(), 1u);

    // A new file replaces the old list.
    object->SetGeometryFile("b.stl");
    EXPECT_EQ(object->GetList(), 2u);
    EXPECT_EQ(geometry.released, (std::vector<unsigned>{1}));

    // An unreadable file leaves no list but keeps its name for saving.
    object->SetGeometryFile("broken.stl");
    EXPECT_EQ(object->GetList(), 0u);
    EXPECT_EQ(object->GetGeometryFile(), "broken.stl");
    EXPECT_EQ(geometry.released, (std::vector<unsigned>{1, 2}));

    object->SetGeometryFile("c.stl");
    delete object;
    EXPECT_EQ(geometry.released, (std::vector<unsigned>{1, 2, 3}));
    EXPECT_EQ(geometry.compiled, (std::vector<std::string>{"a.stl", "b.stl", "broken.stl", "c.stl"}));
}

TEST_F(OpenGLObjectTest, ObjectWithoutListReleasesNothing)
{
    CFakeGeometry geometry;
    SetObjectGeometry(&geometry);
    delete new COpenGLObject("o", "passiv");
    EXPECT_TRUE(geometry.released.empty());
}
