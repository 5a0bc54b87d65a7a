/*
 * Runs whole scene loads from configuration texts and checks both ends of a run: what the scene
 * builds, and what the file holds afterwards. A test usually calls Config, then Start, perhaps
 * changes objects or the camera, and finally SavedFile. The loaded parts are reached through
 * theObjects, theLights, theServos and thePlattform, which the scene fills during Start. SavedFile
 * ends the run and clears what the scene owns, so checks on loaded parts have to come before it.
 * The test of the single scene keys skips this path and calls LoadSceneSettings on a bare scene.
 */
#include "scene/openglscene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/plattform.h"
#include "model/servo.h"
#include "sceneobjects/openglobject.h"
#include "scene/opengllight.h"
#include "scenefixture.h"

namespace {

using OpenGLSceneTest = CSceneFixture;

// The status texts every load shows before the passive objects, in order.
const std::vector<std::string> kLeadingTexts = {
    "show",          "A:Initialisiere Szene ...", "B:",
    "B:lese INI-File", "B:lese Viewpoints",       "B:setze Viewpoint",
    "B:lade Grid's", "B:lade Maus-Marker",        "B:lade Beleuchtung",
    "A:InitObjects()...", "B:searching Objects...",
};

// Builds the full list of status calls for a load that finds the given passive objects and servo
// sections. The tests compare it as a whole, so a missing, extra or reordered call fails too. One
// object and one servo give 11 + 1 + 6 + 1 + 1 = 20 entries.
std::vector<std::string> StatusTexts(const std::vector<std::string>& objects,
                                     const std::vector<std::string>& servos)
{
    std::vector<std::string> texts = kLeadingTexts;
    for (const std::string& name : objects)
        texts.push_back("B:lade: \"" + name + "\"");
    // The dialog is shown a second time for the platform, and the two InitPlattform texts differ
    // by a space. These texts appear even when the file has no platform and no servos.
    for (const char* text : {"A:InitPlattform()...", "show", "A:InitPlattform() ...", "B:", "A:InitServos()...",
                             "B:searching Servos..."})
        texts.push_back(text);
    for (const std::string& number : servos)
        texts.push_back("B:lade Servos" + number);
    texts.push_back("hide");
    return texts;
}

TEST_F(OpenGLSceneTest, EmptyConfigurationLoadsDefaultsAndStoresOnlyTheCamera)
{
    Config("");
    COpenGLScene& scene = Start();

    EXPECT_EQ(m_status.calls, StatusTexts({}, {}));
    EXPECT_TRUE(theObjects.empty());
    EXPECT_TRUE(theLights.empty());
    EXPECT_TRUE(theServos.empty());
    EXPECT_EQ(thePlattform, nullptr);
    EXPECT_EQ(scene.m_showFlags, 0u);
    EXPECT_FALSE(scene.m_bLighting);
    EXPECT_EQ(scene.m_backgroundColor, Vector3{});
    EXPECT_EQ(scene.m_viewPosition, Vector3{});
    EXPECT_EQ(scene.m_sceneAngle, Vector3{});
    EXPECT_EQ(scene.m_mouseMode, MOUSE_NONE);
    // The lists for grids and markers are compiled on every load, even though m_showFlags is 0
    // here and none of them is switched on.
    for (unsigned list : scene.m_gridLists)
        EXPECT_NE(list, 0u);
    for (unsigned list : scene.m_markerLists)
        EXPECT_NE(list, 0u);
    EXPECT_EQ(m_box.Count(), 0u);

    // Only these three camera keys are created in an empty file. The defaults of [SCENE] are not
    // written, and neither is viewangle.
    EXPECT_EQ(SavedFile(), CrLf({"[SCENE_VP_A]", "viewposition=0,0,0", "sceneangle=0,0,0", "sceneposition=0,0,0", ""}));
}

TEST_F(OpenGLSceneTest, WithoutStatusDialogTheLoadRunsSilently)
{
    Config("[OBJECTS_PASSIV]\nobject1=A\n");
    // Has to happen before Start, because the load and its status calls run in there.
    theStatusDialog = nullptr;
    Start();
    EXPECT_NE(FindObject("A"), nullptr);
    EXPECT_TRUE(m_status.calls.empty());
}

// Objects, lights, hexapod and camera written back: existing keys keep their
// place and comments, missing keys are appended, new sections come last in
// the order of saving.
TEST_F(OpenGLSceneTest, RichConfigurationIsStoredBackInTheSaveOrder)
{
    // The file must exist before Start, which compiles the geometry of A and of the platform while
    // loading.
    WriteStl("Geometrie/box.stl", BoxFacets({-1, -1, -1}, {1, 1, 1}));
    // The sections range from complete, as [A] and [GL_LIGHT2], to a single key, as [GL_LIGHT5],
    // so that saving has to overwrite values in place as well as append missing keys. Comments
    // after a tab show that the text around a value survives. The servo sections leave out number
    // 3 on purpose.
    Config("[SCENE]\n"
           "grid_xz_show=1\n"
           "grid_xz_color=0.5,0.5,0.5\n"
           "background_color=0.1,0.2,0.3\n"
           "lighting=1\t;lights on\n"
           "[SCENE_VP_A]\n"
           "viewposition=0,0,30\n"
           "sceneangle=10,20,0\n"
           "sceneposition=0,5,0\n"
           "viewangle=0,0,0\n"
           "[SCENE_VP_B]\n"
           "viewposition=0,0,40\n"
           "[GL_LIGHT2]\n"
           "active=1\n"
           "fixed=1\n"
           "ambient=0.1,0.1,0.1\n"
           "diffuse=0.5,0.5,0.5\n"
           "specular=0,0,0\n"
           "position=10,20,30\n"
           "drawpoint=0\n"
           "[GL_LIGHT5]\n"
           "drawpoint=1\n"
           "[OBJECTS_PASSIV]\n"
           "object1=A\n"
           "object2=B\t;the middle one\n"
           "object3=C\n"
           "[A]\n"
           "position=1,2,3\n"
           "orientation=10,20,30\n"
           "position_offset=0,0,0\n"
           "orientation_offset=0,0,0\n"
           "color=1,0,0\n"
           "color_alpha=1\n"
           "geometrie_file=box.stl\n"
           "show_origin=1\n"
           "show_geometrie=1\n"
           "[B]\n"
           "position=4,5,6\n"
           "color=0,1,0\n"
           "color_alpha=0.5\n"
           "[C]\n"
           "geometrie_file=\n"
           "show_geometrie=1\n"
           "[plattform]\n"
           "position=0,21,0\n"
           "orientation=0,0,0\n"
           "linkpoint1=-5,0,6\n"
           "linkpoint2=5,0,6\n"
           "linkpoint3=8,0,1\n"
           "linkpoint4=3,0,-7\n"
           "linkpoint5=-3,0,-7\n"
           "linkpoint6=-8,0,1\n"
           "incr_translation=0.5\n"
           "incr_rotation=1\n"
           "[plattform_object]\n"
           "color=0.7,0.7,0.7\n"
           "color_alpha=1\n"
           "geometrie_file=box.stl\n"
           "show_geometrie=1\n"
           // Struts of length 0 reach nothing, so the angles stay as read.
           "[servo1]\n"
           "position=-2.5,0,12\n"
           "orientation=0,0,0\n"
           "angle=89.5\n"
           "startangle=-90\n"
           "armlength=5\n"
           "linklength=0\n"
           "anglefactor=95\n"
           "usedangle=2\n"
           "[servo2]\n"
           "position=2.5,0,12\n"
           "orientation=0,30,0\n"
           "angle=90.25\n"
           "startangle=90\n"
           "armlength=5\n"
           "linklength=0\n"
           "anglefactor=95\n"
           "usedangle=1\n"
           "[servo4]\n"
           "position=9,0,-8\n"
           "angle=45\n");
    COpenGLScene& scene = Start();

    // The search reports the section numbers it finds, so the gap at 3 does not stop it, unlike a
    // gap in the list of passive objects.
    EXPECT_EQ(m_status.calls, StatusTexts({"A", "B", "C"}, {"1", "2", "4"}));
    ASSERT_EQ(theLights.size(), 2u);
    ASSERT_EQ(theServos.size(), 3u);
    // Servos count themselves in the order they are created. The section found as 4 therefore
    // yields servo 3, which reads and later writes "servo3" and starts from zeros, while [servo4]
    // stays in the file as it was.
    EXPECT_EQ(theServos[2]->m_nNumber, 3);
    EXPECT_EQ(theServos[2]->m_position, Vector3{});  // "servo3" is missing
    ASSERT_NE(FindObject("A"), nullptr);
    EXPECT_NE(FindObject("A")->GetList(), 0u);

    // During the run: B is removed, the camera moves.
    delete FindObject("B");
    // The values have more digits than the file keeps. Saving rounds to four significant digits:
    // 12.34567 becomes 12.35, 1.23456 becomes 1.235 and 100.26 becomes 100.3, while 350 needs no
    // decimals.
    scene.m_sceneAngle = {12.34567f, 350.0f, 0.0f};
    scene.m_scenePosition = {1.23456f, -0.5f, 100.26f};

    // With B deleted, C moves up to object2 and object3 disappears. The comment belongs to the
    // line and not to the object, so "the middle one" now stands beside C. The section [B] itself
    // stays, since saving only drops the list entry. Passive objects store position and
    // orientation, but the objects of the platform and the servos do not. Their default colours
    // differ as well: C gets black with alpha 0, while housings and angles get 0.1,0.1,0.1 with
    // alpha 1.
    const std::string expected = CrLf({
        "[SCENE]",
        "grid_xz_show=1",
        "grid_xz_color=0.5,0.5,0.5",
        "background_color=0.1,0.2,0.3",
        "lighting=1\t;lights on",
        "",
        "[SCENE_VP_A]",
        "viewposition=0,0,30",
        "sceneangle=12.35,350,0",
        "sceneposition=1.235,-0.5,100.3",
        "viewangle=0,0,0",
        "",
        "[SCENE_VP_B]",
        "viewposition=0,0,40",
        "",
        "[GL_LIGHT2]",
        "active=1",
        "fixed=1",
        "ambient=0.1,0.1,0.1",
        "diffuse=0.5,0.5,0.5",
        "specular=0,0,0",
        "position=10,20,30",
        "drawpoint=0",
        "",
        "[GL_LIGHT5]",
        "drawpoint=1",
        "active=0",
        "fixed=0",
        "ambient=0,0,0",
        "diffuse=0,0,0",
        "specular=0,0,0",
        "position=0,0,0",
        "",
        "[OBJECTS_PASSIV]",
        "object1=A",
        "object2=C\t;the middle one",
        "",
        "[A]",
        "position=1,2,3",
        "orientation=10,20,30",
        "position_offset=0,0,0",
        "orientation_offset=0,0,0",
        "color=1,0,0",
        "color_alpha=1",
        "geometrie_file=box.stl",
        "show_origin=1",
        "show_geometrie=1",
        "",
        "[B]",
        "position=4,5,6",
        "color=0,1,0",
        "color_alpha=0.5",
        "",
        "[C]",
        "geometrie_file=",
        "show_geometrie=1",
        "position=0,0,0",
        "orientation=0,0,0",
        "position_offset=0,0,0",
        "orientation_offset=0,0,0",
        "color=0,0,0",
        "color_alpha=0",
        "show_origin=0",
        "",
        "[plattform]",
        "position=0,21,0",
        "orientation=0,0,0",
        "linkpoint1=-5,0,6",
        "linkpoint2=5,0,6",
        "linkpoint3=8,0,1",
        "linkpoint4=3,0,-7",
        "linkpoint5=-3,0,-7",
        "linkpoint6=-8,0,1",
        "incr_translation=0.5",
        "incr_rotation=1",
        "",
        "[plattform_object]",
        "color=0.7,0.7,0.7",
        "color_alpha=1",
        "geometrie_file=box.stl",
        "show_geometrie=1",
        "position_offset=0,0,0",
        "orientation_offset=0,0,0",
        "show_origin=0",
        "",
        "[servo1]",
        "position=-2.5,0,12",
        "orientation=0,0,0",
        "angle=89.5",
        "startangle=-90",
        "armlength=5",
        "linklength=0",
        "anglefactor=95",
        "usedangle=2",
        "",
        "[servo2]",
        "position=2.5,0,12",
        "orientation=0,30,0",
        "angle=90.25",
        "startangle=90",
        "armlength=5",
        "linklength=0",
        "anglefactor=95",
        "usedangle=1",
        "",
        "[servo4]",
        "position=9,0,-8",
        "angle=45",
        "",
        "[servo1_housing]",
        "position_offset=0,0,0",
        "orientation_offset=0,0,0",
        "color=0.1,0.1,0.1",
        "color_alpha=1",
        "geometrie_file=",
        "show_origin=0",
        "show_geometrie=0",
        "",
        "[servo1_angle]",
        "position_offset=0,0,0",
        "orientation_offset=0,0,0",
        "color=0.1,0.1,0.1",
        "color_alpha=1",
        "geometrie_file=",
        "show_origin=0",
        "show_geometrie=0",
        "",
        "[servo2_housing]",
        "position_offset=0,0,0",
        "orientation_offset=0,0,0",
        "color=0.1,0.1,0.1",
        "color_alpha=1",
        "geometrie_file=",
        "show_origin=0",
        "show_geometrie=0",
        "",
        "[servo2_angle]",
        "position_offset=0,0,0",
        "orientation_offset=0,0,0",
        "color=0.1,0.1,0.1",
        "color_alpha=1",
        "geometrie_file=",
        "show_origin=0",
        "show_geometrie=0",
        "",
        // The third servo took the missing section "servo3".
        "[servo3]",
        "position=0,0,0",
        "orientation=0,0,0",
        "angle=0",
        "startangle=0",
        "armlength=0",
        "linklength=0",
        "anglefactor=0",
        "usedangle=1",
        "",
        "[servo3_housing]",
        "position_offset=0,0,0",
        "orientation_offset=0,0,0",
        "color=0.1,0.1,0.1",
        "color_alpha=1",
        "geometrie_file=",
        "show_origin=0",
        "show_geometrie=0",
        "",
        "[servo3_angle]",
        "position_offset=0,0,0",
        "orientation_offset=0,0,0",
        "color=0.1,0.1,0.1",
        "color_alpha=1",
        "geometrie_file=",
        "show_origin=0",
        "show_geometrie=0",
        "",
    });
    // The whole file is compared, so a section in the wrong place or one key too many fails the
    // test.
    EXPECT_EQ(SavedFile(), expected);
    // Ending the run deletes the passive objects, the objects of platform and servos, the lights,
    // the servos and the platform, and each of them leaves its global list.
    EXPECT_TRUE(theObjects.empty());
    EXPECT_TRUE(theLights.empty());
    EXPECT_TRUE(theServos.empty());
    EXPECT_EQ(thePlattform, nullptr);
}

// The list of passive objects in the file after a run that changed it.
std::string PassiveList(const std::string& saved)
{
    const std::string head = "[OBJECTS_PASSIV]\r\n";
    const std::size_t begin = saved.find(head);
    // A file without the section gives an empty string, the same result as a section without keys.
    if (begin == std::string::npos)
        return std::string();
    // The section ends at the first blank line, so one has to follow it. The match begins with the
    // line end of the last key, and the + 2 keeps that line end in the result. With the section at
    // offset 0 and two entries of 9 characters, end is 18 + 11 + 9 = 38 and the length is 38 + 2 -
    // 0 - 18 = 22, two lines of 11.
    const std::size_t end = saved.find("\r\n\r\n", begin);
    return saved.substr(begin + head.size(), end + 2 - begin - head.size());
}

TEST_F(OpenGLSceneTest, PassiveObjectsAreRenumberedAtExit)
{
    const char* config = "[OBJECTS_PASSIV]\nobject1=A\nobject2=B\nobject3=C\n";
    // Three objects are loaded and B is deleted each time. Without D two remain and the key
    // object3 has to go; with D it is used again for the new object.
    struct Case {
        bool bAddD;
        std::string list;
    } cases[] = {
        {false, "object1=A\r\nobject2=C\r\n"},
        {true, "object1=A\r\nobject2=C\r\nobject3=D\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        Config(config);
        Start();
        delete FindObject("B");
        // The constructor enters the object in theObjects, and the type "passiv" is what makes the
        // scene store it. The scene also deletes it at the end of the run, so the test must not.
        if (c.bAddD)
            new COpenGLObject("D", "passiv");
        EXPECT_EQ(PassiveList(SavedFile()), c.list);
    }
}

TEST_F(OpenGLSceneTest, AGapEndsTheObjectListAndLaterEntriesStay)
{
    // The search counts up from object1 and stops at the first missing number, so C is never
    // loaded.
    Config("[OBJECTS_PASSIV]\nobject1=A\nobject3=C\n");
    Start();
    EXPECT_NE(FindObject("A"), nullptr);
    EXPECT_EQ(FindObject("C"), nullptr);
    // One object was loaded and one is stored, so only object1 is touched. An entry beyond the gap
    // was not part of the loaded list and is not cleaned up, unlike object3 in the test above.
    EXPECT_EQ(PassiveList(SavedFile()), "object1=A\r\nobject3=C\r\n");
}

TEST_F(OpenGLSceneTest, ObjectOfAnotherTypeIsNeitherStoredNorDeleted)
{
    Config("");
    Start();
    // Created by the test with a type other than "passiv", so the test stays its owner and has to
    // delete it after the run.
    auto* object = new COpenGLObject("frei", "active");
    const std::string saved = SavedFile();
    EXPECT_EQ(saved.find("frei"), std::string::npos);
    // SavedFile has already ended the run, so the one object left in the list is the one the scene
    // did not delete.
    ASSERT_EQ(theObjects.size(), 1u);
    delete object;
}

TEST_F(OpenGLSceneTest, ViewAngleComesOnlyFromViewpointA)
{
    // Viewpoint A has no viewangle while B has one. If B's value were used as a fallback, the
    // camera would start turned by 10,20,30.
    Config("[SCENE_VP_A]\nviewposition=0,0,30\n"
           "[SCENE_VP_B]\nviewposition=1,2,3\nsceneangle=4,5,6\nsceneposition=7,8,9\nviewangle=10,20,30\n");
    COpenGLScene& scene = Start();
    EXPECT_EQ(scene.m_viewAngle, Vector3{});
    EXPECT_EQ(scene.m_viewPosition, (Vector3{0, 0, 30}));
    // Viewpoint B is still read in full apart from its viewangle, and is kept beside the camera
    // without moving it.
    EXPECT_EQ(scene.m_viewpoints[1].viewposition, (Vector3{1, 2, 3}));
    EXPECT_EQ(scene.m_viewpoints[1].sceneangle, (Vector3{4, 5, 6}));
    EXPECT_EQ(scene.m_viewpoints[1].sceneposition, (Vector3{7, 8, 9}));

    Config("[SCENE_VP_A]\nviewangle=0,15,0\n");
    COpenGLScene& turned = Start();
    EXPECT_EQ(turned.m_viewAngle, (Vector3{0, 15, 0}));
    // "viewangle" is never written: a camera turned while the program ran
    // leaves the value that was read.
    turned.m_viewAngle = {0, 40, 0};
    // Both searches are needed: the first shows that the old value survived, the second that the
    // new one was not added elsewhere.
    const std::string saved = SavedFile();
    EXPECT_NE(saved.find("viewangle=0,15,0\r\n"), std::string::npos);
    EXPECT_EQ(saved.find("viewangle=0,40,0"), std::string::npos);
}

TEST_F(OpenGLSceneTest, SceneKeysSetTheirOwnFlag)
{
    // A key counts as on when its value is greater than 0: 1, 2 and 3 switch on, 0 and -1 switch
    // off. Lighting has a bool of its own and must leave the flags at 0.
    const struct {
        const char* key;
        const char* value;
        std::uint32_t flags;
        bool bLighting;
    } cases[] = {
        {"grid_xz_show", "1", SHOW_GRID_XZ, false},
        {"grid_xz_show", "-1", 0, false},
        {"grid_xy_show", "1", SHOW_GRID_XY, false},
        {"grid_yz_show", "3", SHOW_GRID_YZ, false},
        {"markers_show", "1", SHOW_MARKERS, false},
        {"servo_debug", "1", SHOW_SERVO_DEBUG, false},
        {"plattform_debug", "1", SHOW_PLATTFORM_DEBUG, false},
        {"link_debug", "1", SHOW_LINK_DEBUG, false},
        {"link_debug", "0", 0, false},
        {"lighting", "2", 0, true},
        {"lighting", "-1", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Leaves just one key in the configuration for each case, so a flag set by the previous
        // case cannot hide an error.
        m_ini.Clear();
        m_ini.SetString("SCENE", c.key, c.value, true);
        COpenGLScene scene;
        // Starts with all bits set to show that loading also clears. For grid_xz_show=1 only
        // SHOW_GRID_XZ may remain, and for -1 nothing, although the keys of the other flags are
        // missing.
        scene.m_showFlags = 0xFFFFFFFFu;
        scene.LoadSceneSettings();
        EXPECT_EQ(scene.m_showFlags, c.flags);
        EXPECT_EQ(scene.m_bLighting, c.bLighting);
    }
}

TEST_F(OpenGLSceneTest, SceneColoursAreRead)
{
    // No two of the five colours are alike, so a key read into the wrong member would show.
    Config("[SCENE]\ngrid_xz_color=0.1,0.2,0.3\ngrid_xy_color=0.4,0.5,0.6\ngrid_yz_color=0.7,0.8,0.9\n"
           "markers_color=1,0,0.5\nbackground_color=0,0.25,1\n");
    COpenGLScene& scene = Start();
    EXPECT_EQ(scene.m_gridXzColor, (Vector3{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(scene.m_gridXyColor, (Vector3{0.4f, 0.5f, 0.6f}));
    EXPECT_EQ(scene.m_gridYzColor, (Vector3{0.7f, 0.8f, 0.9f}));
    EXPECT_EQ(scene.m_markersColor, (Vector3{1.0f, 0.0f, 0.5f}));
    EXPECT_EQ(scene.m_backgroundColor, (Vector3{0.0f, 0.25f, 1.0f}));
}

TEST_F(OpenGLSceneTest, ObjectsComeBeforeThePlattformAndTheServos)
{
    // Neither the platform object nor the servo parts have a section here; they are created all
    // the same, with the platform and the servos they belong to.
    Config("[OBJECTS_PASSIV]\nobject1=grundplatte\n[plattform]\nposition=0,21,0\n[servo1]\nangle=0\n"
           "[servo2]\nangle=0\n");
    Start();
    std::vector<std::string> names;
    for (const COpenGLObject* object : theObjects)
        names.push_back(object->GetName());
    // theObjects keeps the order of creation: passive objects, the platform's object, then for
    // each servo its housing followed by its angle.
    EXPECT_EQ(names, (std::vector<std::string>{"grundplatte", "plattform_object", "servo1_housing", "servo1_angle",
                                               "servo2_housing", "servo2_angle"}));
}

TEST_F(OpenGLSceneTest, LightsExistOnlyForTheirSections)
{
    // Light numbers run from 0 to 7, so [GL_LIGHT8] creates nothing although it has a section. The
    // others become 16384 + 2 = 16386 and 16384 + 5 = 16389, in ascending order.
    Config("[GL_LIGHT2]\nactive=1\n[GL_LIGHT5]\nfixed=1\n[GL_LIGHT8]\nactive=1\n");
    Start();
    ASSERT_EQ(theLights.size(), 2u);
    EXPECT_EQ(theLights[0]->GetNumber(), 16386);
    EXPECT_EQ(theLights[1]->GetNumber(), 16389);

    // A second load of the same number creates nothing.
    Scene().LoadLight(16386);
    EXPECT_EQ(theLights.size(), 2u);
}

}  // namespace
