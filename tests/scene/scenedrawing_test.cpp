#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <GL/gl.h>

#include <QRect>

#include "model/servo.h"
#include "sceneobjects/openglobject.h"
#include "scene/openglscene.h"
#include "scenefixture.h"

namespace {

using SceneDrawingTest = CSceneFixture;

// The eye 30 units in front of the scene's origin, looking at it.
const std::string kCamera = "[SCENE_VP_A]\nviewposition=0,0,30\n";

const Rgb kBlack{0, 0, 0};
const Rgb kWhite{255, 255, 255};
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};

// A green box of 4 units around the origin, drawn without its origin marker.
std::string GreenBox(const std::string& alpha)
{
    return "[OBJECTS_PASSIV]\nobject1=box\n[box]\ncolor=0,1,0\ncolor_alpha=" + alpha +
           "\ngeometrie_file=box.stl\nshow_geometrie=1\n";
}

TEST_F(SceneDrawingTest, BackgroundFillsTheFrameAndTheCameraStays)
{
    Config(kCamera + "[SCENE]\nbackground_color=0.2,0.4,0.6\n");
    Start();
    const QImage frame = Draw();
    ASSERT_EQ(frame.size(), QSize(800, 600));
    EXPECT_EQ(CountPixels(frame, {51, 102, 153}), 800 * 600);

    // The modelview matrix is left at the camera transform.
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[14], -30.0f);
    EXPECT_FLOAT_EQ(m[0], 1.0f);
}

TEST_F(SceneDrawingTest, EachGridIsDrawnOnlyWhenShown)
{
    // Each grid faces the eye from its own scene angle.
    const struct {
        const char* grid;
        const char* sceneangle;
    } grids[] = {{"xz", "0,90,0"}, {"xy", "0,0,0"}, {"yz", "90,0,0"}};
    for (const auto& g : grids) {
        for (int show : {0, 1}) {
            SCOPED_TRACE(std::string(g.grid) + " shown " + std::to_string(show));
            const std::string grid = g.grid;
            Config(kCamera + "sceneangle=" + g.sceneangle + "\n[SCENE]\ngrid_" + grid + "_color=1,0,0\ngrid_" + grid +
                   "_show=" + std::to_string(show) + "\n");
            Start();
            const QImage frame = Draw();
            if (show == 0) {
                EXPECT_EQ(CountPixels(frame, kRed), 0);
                continue;
            }
            EXPECT_GT(CountPixels(frame, kRed), 5000);
            // The line through the origin runs through the middle.
            bool bCentreLine = false;
            for (int x = 398; x <= 402; ++x)
                bCentreLine = bCentreLine || Near(PixelAt(frame, x, 250), kRed);
            EXPECT_TRUE(bCentreLine);
        }
    }
}

TEST_F(SceneDrawingTest, MarkersFollowTheMouseMode)
{
    const struct {
        bool bShow;
        int nMode;
        bool bAll;
        bool bMarker;
        bool bCentre;  // white point at the centre of rotation
        bool bArrow;   // the handle of the rotation arrow (marker 2)
    } cases[] = {
        {true, MOUSE_ROTATE, false, true, true, false},
        {true, MOUSE_TRANSLATE_PLANE, false, true, true, false},
        {true, MOUSE_TRANSLATE_DEPTH, false, true, true, false},
        {true, MOUSE_NONE, false, false, false, false},
        {false, MOUSE_ROTATE, false, false, false, false},
        {false, MOUSE_NONE, true, true, false, true},
    };
    Config(kCamera + "[SCENE]\nmarkers_color=1,0,0\n");
    COpenGLScene& scene = Start();
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.nMode) + (c.bShow ? " shown" : "") + (c.bAll ? " all" : ""));
        scene.m_showFlags = c.bShow ? SHOW_MARKERS : 0;
        scene.m_mouseMode = c.nMode;
        scene.m_bShowAllMarkers = c.bAll;
        const QImage frame = Draw();
        EXPECT_EQ(CountPixels(frame, kRed) > 0, c.bMarker);
        EXPECT_EQ(Near(PixelAt(frame, 402, 302), kWhite, 8), c.bCentre);
        // Halfway along the handle from (0.44, -0.41) to (1.1, -1) at 3 units.
        bool bArrow = false;
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy)
                bArrow = bArrow || Near(PixelAt(frame, 586 + dx, 470 + dy), kRed);
        EXPECT_EQ(bArrow, c.bArrow);
    }
}

TEST_F(SceneDrawingTest, AlphaDecidesBetweenOpaqueAndTranslucent)
{
    WriteStl("Geometrie/box.stl", BoxFacets({-2, -2, -2}, {2, 2, 2}));
    // On blue: translucent objects are blended in both passes.
    const struct {
        const char* alpha;
        Rgb centre;
    } cases[] = {
        {"1", kGreen},
        {"1.5", kGreen},
        {"-0.5", kGreen},
        {"0", kBlue},
        {"0.5", {0, 191, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("alpha ") + c.alpha);
        Config(kCamera + "[SCENE]\nbackground_color=0,0,1\n" + GreenBox(c.alpha));
        Start();
        const QImage frame = Draw();
        EXPECT_PRED3(Near, PixelAt(frame, 400, 300), c.centre, 2);
        EXPECT_PRED3(Near, PixelAt(frame, 10, 10), kBlue, 0);
        EXPECT_TRUE(glIsEnabled(GL_POLYGON_SMOOTH));
    }
}

TEST_F(SceneDrawingTest, LightingShadesObjectsAndUnusedLightsStayOff)
{
    WriteStl("Geometrie/box.stl", BoxFacets({-2, -2, -2}, {2, 2, 2}));
    const std::string headlight =
        "[GL_LIGHT1]\nactive=1\nfixed=0\nambient=0,0,0\ndiffuse=0.5,0.5,0.5\nspecular=0,0,0\nposition=0,0,0\n";
    const struct {
        const char* name;
        std::string config;
        Rgb centre;
    } cases[] = {
        {"unlit", "[SCENE]\nlighting=0\n" + headlight, kGreen},
        // Global ambient 0.2 plus the light's diffuse 0.5 (almost head-on).
        {"lit", "[SCENE]\nlighting=1\n" + headlight, {0, 178, 0}},
        // Only the global ambient: light 3 was never configured.
        {"no lights", "[SCENE]\nlighting=1\n", {0, 51, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config(kCamera + c.config + GreenBox("1"));
        Start();
        m_gl->MakeCurrent();
        glEnable(GL_LIGHT3);
        const QImage frame = Draw();
        EXPECT_PRED3(Near, PixelAt(frame, 400, 300), c.centre, 3);
        EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
    }
}

TEST_F(SceneDrawingTest, LightPointsMarkActiveLights)
{
    const struct {
        const char* name;
        const char* light;
        Rgb centre;
    } cases[] = {
        {"fixed: white in the scene", "active=1\nfixed=1\ndrawpoint=1\nposition=0,0,0\n", kWhite},
        {"viewer: red before the eye", "active=1\nfixed=0\ndrawpoint=1\nposition=0,0,-10\n", kRed},
        {"off: no point", "active=0\nfixed=1\ndrawpoint=1\nposition=0,0,0\n", kBlack},
        {"no drawpoint", "active=1\nfixed=1\ndrawpoint=0\nposition=0,0,0\n", kBlack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config(kCamera + "[GL_LIGHT2]\n" + c.light);
        Start();
        const QImage frame = Draw();
        EXPECT_PRED3(Near, PixelAt(frame, 400, 300), c.centre, 0);
    }
}

TEST_F(SceneDrawingTest, LightsArePlacedForTheViewerOrInTheScene)
{
    // The eye 30 in front, the scene turned by 90 degrees about y.
    const std::string camera = kCamera + "sceneangle=90,0,0\n";
    const struct {
        const char* fixed;
        float eye[3];
    } cases[] = {
        {"0", {10, 0, 0}},    // eye coordinates as configured
        {"1", {0, 0, -40}},   // scene point (10, 0, 0) turned to -z, 30 away
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("fixed=") + c.fixed);
        Config(camera + "[GL_LIGHT2]\nactive=1\nposition=10,0,0\nfixed=" + c.fixed + "\n");
        Start();
        Draw();
        GLfloat position[4];
        glGetLightfv(GL_LIGHT2, GL_POSITION, position);
        EXPECT_NEAR(position[0], c.eye[0], 1e-4);
        EXPECT_NEAR(position[1], c.eye[1], 1e-4);
        EXPECT_NEAR(position[2], c.eye[2], 1e-4);
        EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
    }
}

// Servo 1 and the platform of the demo hexapod, seen from the front.
const std::string kHexapod =
    "[SCENE_VP_A]\nviewposition=0,0,60\nsceneposition=0,10,0\n"
    "[plattform]\nposition=0,21,0\nlinkpoint1=-5.142,0,6.128\nlinkpoint2=5.142,0,6.128\n"
    "linkpoint3=7.878,0,1.389\nlinkpoint4=2.736,0,-7.518\nlinkpoint5=-2.736,0,-7.518\nlinkpoint6=-7.878,0,1.389\n"
    "[servo1]\nposition=-2.5,0,12\nstartangle=-90\narmlength=5\nanglefactor=95\nusedangle=2\n";

TEST_F(SceneDrawingTest, DebugDrawingsShowServosPlattformAndStruts)
{
    const Rgb kYellow{153, 153, 0};
    const struct {
        const char* flag;
        const char* linklength;
        Rgb colour;
        bool bReachable;
    } cases[] = {
        {"servo_debug", "22", kGreen, true},
        {"plattform_debug", "22", kYellow, true},
        {"link_debug", "22", kGreen, true},
        {"link_debug", "1", kRed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.flag) + " with strut " + c.linklength);
        for (int show : {0, 1}) {
            Config(kHexapod + "linklength=" + c.linklength + "\n[SCENE]\n" + c.flag + "=" + std::to_string(show) + "\n");
            Start();
            ASSERT_EQ(theServos.size(), 1u);
            EXPECT_EQ(theServos[0]->m_bReachable, c.bReachable);
            const QImage frame = Draw();
            if (show)
                EXPECT_GT(CountPixels(frame, c.colour), 20);
            else
                EXPECT_EQ(CountPixels(frame, c.colour), 0);
        }
    }
}

// The smallest rectangle holding every pixel of the colour (empty when none).
QRect Extent(const QImage& image, const Rgb& color)
{
    QRect extent;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (Near(PixelAt(image, x, y), color, 0))
                extent |= QRect(x, y, 1, 1);
        }
    }
    return extent;
}

TEST_F(SceneDrawingTest, ServoAngleFarOutOfRangeStillDrawsPromptlyAndRight)
{
    // The sector runs from the lever's rest position back over the angle:
    // more than a full turn draws the whole circle once, a negative angle no
    // sector (the lever alone is left). A NaN in the file counts as missing:
    // angle 0, the lever alone. The arm of 5 units spans 76 pixels here, the
    // circle 152.
    enum class Shows { Circle, LeverOnly };
    const struct {
        const char* angle;
        Shows shows;
    } cases[] = {
        {"1e30", Shows::Circle}, {"4000", Shows::Circle}, {"-1e30", Shows::LeverOnly}, {"nan", Shows::LeverOnly}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        // A strut of length 0 leaves the angle as read.
        Config(kHexapod + "linklength=0\nangle=" + c.angle + "\n[SCENE]\nservo_debug=1\n");
        Start();
        const QImage frame = Draw();
        ASSERT_FALSE(frame.isNull());
        const QRect green = Extent(frame, kGreen);
        switch (c.shows) {
        case Shows::Circle:
            EXPECT_NEAR(green.width(), 152, 4);
            EXPECT_NEAR(green.height(), 152, 4);
            break;
        case Shows::LeverOnly:
            EXPECT_GT(std::max(green.width(), green.height()), 20);
            EXPECT_LE(green.width(), 80);
            EXPECT_LE(green.height(), 80);
            break;
        }
    }
}

TEST_F(SceneDrawingTest, ObjectFramesPlaceTheGeometry)
{
    // A box of 1 around the origin; the offset (-3, 0, 0) puts it 3 units
    // out along the object frame's x axis.
    WriteStl("Geometrie/box.stl", BoxFacets({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
    const struct {
        const char* offset;
        const char* orientation;
        int x;
        int y;
    } cases[] = {
        {"-3,0,0", "0,0,0", 472, 300},
        {"-3,0,0", "90,0,0", 400, 300},   // A turns x to -z
        {"-3,0,0", "0,0,90", 400, 228},   // C turns x to y
        {"0,0,-3", "0,90,0", 400, 228},   // B tips the front up
        {"0,0,0", "0,0,0", 400, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("offset ") + c.offset + ", orientation " + c.orientation);
        Config(kCamera + "[OBJECTS_PASSIV]\nobject1=box\n[box]\ncolor=0,1,0\ncolor_alpha=1\n"
                         "geometrie_file=box.stl\nshow_geometrie=1\nposition_offset=" +
               std::string(c.offset) + "\norientation=" + c.orientation + "\n");
        Start();
        const QImage frame = Draw();
        EXPECT_PRED3(Near, PixelAt(frame, c.x, c.y), kGreen, 0);
        if (c.x != 400 || c.y != 300) {
            EXPECT_PRED3(Near, PixelAt(frame, 400, 300), kBlack, 0);
        }
    }
}

}  // namespace
