/*
 * Checks how an object's settings travel between a section of the ini store and a COpenGLObject,
 * in both directions. The tests fill or inspect the fixture's store, while ReadObjectSettings and
 * WriteObjectSettings reach it through the global theIniFile. ObjectKeys picks the set of keys:
 * Passive includes the pose, position and orientation, and Active leaves it out. The defaults for
 * missing keys depend on this kind too. Geometry is compiled only in tests that install the fake
 * with SetObjectGeometry.
 */
#include "sceneobjects/objectsettings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "config/inifile.h"
#include "fakegeometry.h"
#include "sceneobjects/openglobject.h"

namespace {

class ObjectSettingsTest : public testing::Test {
protected:
    void TearDown() override
    {
        // The fake is a member of this fixture and dies with it, so it is taken out before the
        // next test runs.
        SetObjectGeometry(nullptr);
        while (!theObjects.empty())
            delete theObjects.back();
    }

    std::vector<std::string> KeyNames(const std::string& section) const
    {
        // Sections() and Keys() run in parallel: the index of the name in the first picks the key
        // names in the second. An unknown section gives an empty list.
        const auto& sections = ini.Sections();
        const auto it = std::find(sections.begin(), sections.end(), section);
        if (it == sections.end())
            return {};
        return ini.Keys()[static_cast<size_t>(it - sections.begin())].name;
    }

    CIniFile ini;
    CFakeGeometry geometry;
};

}  // namespace

TEST_F(ObjectSettingsTest, MissingSectionGivesTheDefaultsOfEachKind)
{
    COpenGLObject active("plattform_object", "active");
    ReadObjectSettings(active, "plattform_object", ObjectKeys::Active);
    EXPECT_EQ(active.GetColor(), (std::array<float, 4>{0.1f, 0.1f, 0.1f, 1.0f}));
    EXPECT_EQ(active.GetGeometryFile(), "");
    EXPECT_FALSE(active.GetShowOrigin());
    EXPECT_FALSE(active.GetShowGeometry());
    EXPECT_EQ(active.GetPositionOffset(), Vector3{});

    COpenGLObject passive("tisch", "passiv");
    // Starts away from zero, so that the zero checked below shows that a missing position is reset
    // and not left as it was.
    passive.SetPosition({1, 1, 1});
    ReadObjectSettings(passive, "tisch", ObjectKeys::Passive);
    EXPECT_EQ(passive.GetColor(), (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(passive.GetPosition(), Vector3{});
    EXPECT_FALSE(passive.GetShowOrigin());
    EXPECT_FALSE(passive.GetShowGeometry());
}

TEST_F(ObjectSettingsTest, ColourWithoutAlphaIsTransparent)
{
    // Three components and no color_alpha key: alpha becomes 0 here, although an active object
    // with no colour at all gets 1.
    ini.SetVector({0.5f, 0.25f, 1}, "servo1_housing", "color", true);
    COpenGLObject object("servo1_housing", "active");
    ReadObjectSettings(object, "servo1_housing", ObjectKeys::Active);
    EXPECT_EQ(object.GetColor(), (std::array<float, 4>{0.5f, 0.25f, 1, 0}));
}

TEST_F(ObjectSettingsTest, ReadsEveryKey)
{
    SetObjectGeometry(&geometry);
    ini.SetVector({1, 2, 3}, "tisch", "position", true);
    ini.SetVector({10, 20, 30}, "tisch", "orientation", true);
    ini.SetVector({-1, -2, -3}, "tisch", "position_offset", true);
    ini.SetVector({0, 90, 0}, "tisch", "orientation_offset", true);
    ini.SetVector({0.2f, 0.4f, 0.6f}, "tisch", "color", true);
    ini.SetFloat("tisch", "color_alpha", 0.5f, true);
    ini.SetString("tisch", "geometrie_file", "tisch.stl", true);
    // Together with the -1 below this pins the rule for flags: a value above 1 is still on, a
    // negative one is off.
    ini.SetInt("tisch", "show_origin", 2, true);
    ini.SetInt("tisch", "show_geometrie", -1, true);

    COpenGLObject object("tisch", "passiv");
    ReadObjectSettings(object, "tisch", ObjectKeys::Passive);
    EXPECT_EQ(object.GetPosition(), (Vector3{1, 2, 3}));
    EXPECT_EQ(object.GetOrientation(), (Vector3{10, 20, 30}));
    EXPECT_EQ(object.GetPositionOffset(), (Vector3{-1, -2, -3}));
    EXPECT_EQ(object.GetOrientationOffset(), (Vector3{0, 90, 0}));
    EXPECT_EQ(object.GetColor(), (std::array<float, 4>{0.2f, 0.4f, 0.6f, 0.5f}));
    EXPECT_EQ(object.GetGeometryFile(), "tisch.stl");
    EXPECT_EQ(object.GetList(), 1u);
    EXPECT_TRUE(object.GetShowOrigin());
    EXPECT_FALSE(object.GetShowGeometry());  // -1 counts as off
}

TEST_F(ObjectSettingsTest, ActiveObjectsIgnoreAPoseInTheirSection)
{
    ini.SetVector({1, 2, 3}, "servo2_angle", "position", true);
    COpenGLObject object("servo2_angle", "active");
    object.SetPosition({5, 5, 5});
    ReadObjectSettings(object, "servo2_angle", ObjectKeys::Active);
    EXPECT_EQ(object.GetPosition(), (Vector3{5, 5, 5}));
}

TEST_F(ObjectSettingsTest, EmptyGeometryFileCompilesNothing)
{
    // With the fake installed, an empty name passed to Compile would be recorded and get list 1,
    // since only "broken.stl" fails there.
    SetObjectGeometry(&geometry);
    ini.SetString("tisch", "geometrie_file", "", true);
    COpenGLObject object("tisch", "passiv");
    ReadObjectSettings(object, "tisch", ObjectKeys::Passive);
    EXPECT_TRUE(geometry.compiled.empty());
    EXPECT_EQ(object.GetList(), 0u);
}

TEST_F(ObjectSettingsTest, WritesTheKeysInOrderAndReadsThemBack)
{
    COpenGLObject object("servo3_housing", "active");
    object.SetPositionOffset({1.5f, 0, -2});
    object.SetOrientationOffset({0, 0, 45});
    // 0.3, 0.6 and 0.9 have no exact float form, so they show that the written text is short and
    // still reads back to the same floats.
    object.SetColor(0.3f, 0.6f, 0.9f, 0.75f);
    object.SetGeometryFile("gehaeuse.stl");
    object.SetShowOrigin(false);
    object.SetShowGeometry(true);

    WriteObjectSettings(object, "servo3_housing", ObjectKeys::Active);
    EXPECT_EQ(KeyNames("servo3_housing"),
              (std::vector<std::string>{"position_offset", "orientation_offset", "color", "color_alpha",
                                        "geometrie_file", "show_origin", "show_geometrie"}));
    EXPECT_EQ(ini.GetString("servo3_housing", "color"), "0.3,0.6,0.9");
    EXPECT_EQ(ini.GetString("servo3_housing", "show_origin"), "0");

    // Named differently from the section on purpose: the section argument decides what is read,
    // not the object's name.
    COpenGLObject copy("copy", "active");
    ReadObjectSettings(copy, "servo3_housing", ObjectKeys::Active);
    EXPECT_EQ(copy.GetPositionOffset(), object.GetPositionOffset());
    EXPECT_EQ(copy.GetOrientationOffset(), object.GetOrientationOffset());
    EXPECT_EQ(copy.GetColor(), object.GetColor());
    EXPECT_EQ(copy.GetGeometryFile(), "gehaeuse.stl");
    EXPECT_FALSE(copy.GetShowOrigin());
    EXPECT_TRUE(copy.GetShowGeometry());
}

TEST_F(ObjectSettingsTest, PassiveObjectsAlsoWriteTheirPoseFirst)
{
    COpenGLObject object("tisch", "passiv");
    object.SetPosition({1, 2, 3});
    WriteObjectSettings(object, "tisch", ObjectKeys::Passive);
    const auto names = KeyNames("tisch");
    // The seven keys of an active object plus position and orientation. The ASSERT stops the test
    // before a shorter list is indexed.
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names[0], "position");
    EXPECT_EQ(names[1], "orientation");
    EXPECT_EQ(names[2], "position_offset");
    EXPECT_EQ(ini.GetString("tisch", "geometrie_file"), "");
}

TEST_F(ObjectSettingsTest, NoStoreMeansDefaults)
{
    // The fixture's store stands aside for a moment.
    CIniFile* saved = theIniFile;
    theIniFile = nullptr;
    COpenGLObject object("o", "active");
    ReadObjectSettings(object, "o", ObjectKeys::Active);
    WriteObjectSettings(object, "o", ObjectKeys::Active);
    // Put back before the checks, and before the fixture's store is torn down. The write above
    // must have left no section in it.
    theIniFile = saved;
    EXPECT_EQ(object.GetColor(), (std::array<float, 4>{0.1f, 0.1f, 0.1f, 1.0f}));
    EXPECT_FALSE(ini.SectionExists("o"));
}
