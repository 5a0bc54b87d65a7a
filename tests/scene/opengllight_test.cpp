/*
 * Checks how lights get from configuration sections into theLights and from there into the GL
 * state. Each test writes a configuration, calls Start to load it with a current context, and then
 * looks at the light objects, at GL itself or at the saved file. Lights are addressed by their GL
 * number, which is 16384 (GL_LIGHT0) plus the digit in the section name.
 */
#include "scene/opengllight.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include <GL/gl.h>

#include "scenefixture.h"

namespace {

using OpenGLLightTest = CSceneFixture;

TEST_F(OpenGLLightTest, SectionWithOnlyADrawPointIsCompletedAndStaysOff)
{
    Config("[GL_LIGHT3]\ndrawpoint=1\n");
    Start();
    ASSERT_EQ(theLights.size(), 1u);
    const COpenGLLight& light = *theLights[0];
    EXPECT_EQ(light.GetName(), "GL_LIGHT3");
    EXPECT_EQ(light.GetNumber(), 16387);
    EXPECT_FALSE(light.IsActive());
    EXPECT_FALSE(light.IsFixed());
    EXPECT_TRUE(light.GetDrawPoint());
    EXPECT_EQ(light.GetAmbient(), (std::array<float, 4>{0, 0, 0, 1}));

    // SavedFile ends the run and empties theLights, so light must not be used from here on. The
    // key that was already there stays first, and the missing ones follow it.
    const std::string saved = SavedFile();
    EXPECT_NE(saved.find(CrLf({"[GL_LIGHT3]", "drawpoint=1", "active=0", "fixed=0", "ambient=0,0,0", "diffuse=0,0,0",
                               "specular=0,0,0", "position=0,0,0", ""})),
              std::string::npos)
        << saved;
}

TEST_F(OpenGLLightTest, FirstLightStandsAtTheEye)
{
    // Both lights ask for the same position, so only their number can explain the difference:
    // light 0 takes the viewposition and ignores its own key.
    Config("[SCENE_VP_A]\nviewposition=0,0,30\n"
           "[GL_LIGHT0]\nposition=5,5,5\n[GL_LIGHT1]\nposition=5,5,5\n");
    Start();
    ASSERT_NE(FindLight(16384), nullptr);
    ASSERT_NE(FindLight(16385), nullptr);
    EXPECT_EQ(FindLight(16384)->GetPosition(), (std::array<float, 4>{0, 0, 30, 1}));
    EXPECT_EQ(FindLight(16385)->GetPosition(), (std::array<float, 4>{5, 5, 5, 1}));
    EXPECT_EQ(FindLight(16386), nullptr);
}

TEST_F(OpenGLLightTest, SettingsReachGL)
{
    Config("[GL_LIGHT2]\nactive=1\nfixed=1\nambient=0.1,0.2,0.3\ndiffuse=0.4,0.5,0.6\nspecular=0.7,0.8,0.9\n"
           "position=1,2,3\n");
    Start();
    COpenGLLight* light = FindLight(16386);
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->IsActive());
    EXPECT_TRUE(light->IsFixed());
    EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
    GLfloat v[4];
    glGetLightfv(GL_LIGHT2, GL_DIFFUSE, v);
    // The file holds three components per colour; the fourth, 1, is filled in on loading.
    EXPECT_EQ((std::array<float, 4>{v[0], v[1], v[2], v[3]}), (std::array<float, 4>{0.4f, 0.5f, 0.6f, 1.0f}));
    glGetLightfv(GL_LIGHT2, GL_SPECULAR, v);
    EXPECT_EQ((std::array<float, 4>{v[0], v[1], v[2], v[3]}), (std::array<float, 4>{0.7f, 0.8f, 0.9f, 1.0f}));

    // Parameters change the light, not GL, until the next Apply; others are
    // ignored.
    light->SetParameter(1, 0, 0, 1, GL_AMBIENT);
    light->SetParameter(9, 9, 9, 9, GL_SPOT_DIRECTION);
    light->SetPosition(7, 8, 9);
    EXPECT_EQ(light->GetAmbient(), (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(light->GetPosition(), (std::array<float, 4>{7, 8, 9, 1}));
    glGetLightfv(GL_LIGHT2, GL_AMBIENT, v);
    EXPECT_FLOAT_EQ(v[0], 0.1f);
    light->Apply();
    glGetLightfv(GL_LIGHT2, GL_AMBIENT, v);
    EXPECT_FLOAT_EQ(v[0], 1.0f);

    // Unlike SetParameter, SetActive reaches GL at once. The Apply that follows must not switch an
    // inactive light back on.
    light->SetActive(false);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    light->Apply();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    light->SetActive(true);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
}

TEST_F(OpenGLLightTest, LightsLeaveTheListWhenDeleted)
{
    Config("");
    Start();
    // The constructor enters the light in theLights and the destructor takes it out, so no section
    // is needed here.
    auto* a = new COpenGLLight(16384);
    auto* b = new COpenGLLight(16391);
    EXPECT_EQ(FindLight(16391), b);
    delete b;
    EXPECT_EQ(FindLight(16391), nullptr);
    EXPECT_EQ(theLights.size(), 1u);
    delete a;
}

}  // namespace
