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

TEST_F(OpenGLObjectTest, NewObjectKeepsNameAndTypeAndShowsEverything)
{
    COpenGLObject object("tisch", "passiv");
    EXPECT_EQ(object.GetName(), "tisch");
    EXPECT_EQ(object.GetType(), "passiv");
    EXPECT_TRUE(object.GetShowGeometry());
    EXPECT_TRUE(object.GetShowOrigin());
}

TEST_F(OpenGLObjectTest, ObjectsAreListedInCreationOrderUntilDeleted)
{
    const unsigned empty = ObjectsVersion();
    auto* a = new COpenGLObject("a", "passiv");
    auto* b = new COpenGLObject("b", "active");
    auto* c = new COpenGLObject("c", "passiv");
    EXPECT_EQ(theObjects, (std::vector<COpenGLObject*>{a, b, c}));
    // A kept FindObject result must be looked up again after every change.
    const unsigned three = ObjectsVersion();
    EXPECT_NE(three, empty);
    delete b;
    EXPECT_NE(ObjectsVersion(), three);
    EXPECT_EQ(theObjects, (std::vector<COpenGLObject*>{a, c}));
    auto* d = new COpenGLObject("d", "passiv");
    EXPECT_EQ(theObjects, (std::vector<COpenGLObject*>{a, c, d}));
    delete a;
    delete c;
    delete d;
    EXPECT_TRUE(theObjects.empty());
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

    const unsigned before = ObjectsVersion();
    second->SetName("neu");
    EXPECT_NE(ObjectsVersion(), before);
    EXPECT_EQ(FindObject("Servo1_housing"), nullptr);
    EXPECT_EQ(FindObject("neu"), second);
}

// The single-value setters are covered where the settings are read and
// written (objectsettings_test.cpp); here only the forms that take the parts
// one by one, whose order nothing else pins.
TEST_F(OpenGLObjectTest, PartByPartFormsKeepTheOrderOfTheParts)
{
    COpenGLObject object("o", "passiv");
    object.SetOrientation(10, 20, 30);
    EXPECT_EQ(object.GetOrientation(), (Vector3{10, 20, 30}));
    object.SetColor(0.25f, 0.5f, 0.75f, 0.125f);
    float r = 0, g = 0, b = 0, alpha = 0;
    object.GetColor(r, g, b, alpha);
    EXPECT_EQ((std::array<float, 4>{r, g, b, alpha}), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 0.125f}));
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
