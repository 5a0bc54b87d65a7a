// The light, scene-settings and viewpoint dialogs in the running program:
// what they change in the scene, what the picture shows (read back from the
// real OpenGL frame under Xvfb) and what they store.

#include <gtest/gtest.h>

#include <string>

#include <GL/gl.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include "config/numbertext.h"
#include "linkedappfixture.h"
#include "scene/openglfunctions.h"
#include "scene/opengllight.h"

using namespace std::chrono_literals;

namespace {

class SceneDialogsTest : public CLinkedAppFixture {
protected:
    void SetUp() override
    {
        CopyDemo();
        ASSERT_TRUE(Start());
        RunEventsFor(50ms);
    }
    void TearDown() override
    {
        if (m_app)
            Stop();
    }

    template <typename T = QAbstractButton>
    static T* Control(QWidget& dialog, int nId)
    {
        T* control = dialog.findChild<T*>(QStringLiteral("ctl%1").arg(nId));
        EXPECT_NE(control, nullptr) << nId;
        return control;
    }
    static std::string LabelText(QWidget& dialog, int nId)
    {
        return Control<QLabel>(dialog, nId)->text().toStdString();
    }

    QImage Frame0() { return View().m_openGL.GrabFrame(&View()); }
    // Pixels that differ between two frames of the same size.
    static int Differing(const QImage& a, const QImage& b)
    {
        EXPECT_EQ(a.size(), b.size());
        int n = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                if (a.pixel(x, y) != b.pixel(x, y))
                    ++n;
            }
        }
        return n;
    }

    std::string Ini(const char* section, const char* key) { return m_app->m_iniFile.GetString(section, key); }
};

// ---- Light settings ----------------------------------------------------

class LightDialogTest : public SceneDialogsTest {
protected:
    void SetUp() override
    {
        SceneDialogsTest::SetUp();
        Frame().OnCommand(ID_SETTINGS_LIGHT);
        ASSERT_TRUE(Dialog().isVisible());
    }
    CDlgLightSettings& Dialog() { return Frame().m_dlgLightSettings; }
    void Choose(const char* light, const char* parameter)
    {
        Control<QComboBox>(Dialog(), 1077)->setCurrentText(QString::fromUtf8(light));
        Control<QComboBox>(Dialog(), 1078)->setCurrentText(QString::fromUtf8(parameter));
    }
    std::array<std::string, 3> Labels()
    {
        return {LabelText(Dialog(), 1063), LabelText(Dialog(), 1064), LabelText(Dialog(), 1065)};
    }
    std::array<int, 3> Sliders()
    {
        return {Control<QSlider>(Dialog(), 24)->value(), Control<QSlider>(Dialog(), 25)->value(),
                Control<QSlider>(Dialog(), 26)->value()};
    }
};

}  // namespace

TEST_F(LightDialogTest, StartsOnTheFirstLightAndAmbient)
{
    EXPECT_EQ(Control<QComboBox>(Dialog(), 1077)->count(), static_cast<int>(theLights.size()));
    EXPECT_EQ(Control<QComboBox>(Dialog(), 1077)->currentText(), "GL_LIGHT0");
    EXPECT_EQ(Control<QComboBox>(Dialog(), 1078)->currentText(), "GL_AMBIENT");
    EXPECT_EQ(Control<QGroupBox>(Dialog(), 1062)->title(), "Settings");
    EXPECT_EQ(Control(Dialog(), 1066)->text(), "Ausschalten");
    // GL_LIGHT0's ambient of the demo: 0.15.
    EXPECT_EQ(Labels(), (std::array<std::string, 3>{"R= 15 %", "G= 15 %", "B= 15 %"}));
    EXPECT_EQ(Sliders(), (std::array<int, 3>{30, 30, 30}));
}

TEST_F(LightDialogTest, LinkedSlidersShiftAllThreeAndClampAtTheBound)
{
    const struct {
        const char* what;
        float start[3];
        std::array<std::string, 3> labels;
        std::array<int, 3> sliders;
        const char* stored;  // "diffuse" after slider 24 goes to 180
    } cases[] = {
        {"all at 0.8", {0.8f, 0.8f, 0.8f}, {"R= 80 %", "G= 80 %", "B= 80 %"}, {160, 160, 160}, "0.9,0.9,0.9"},
        {"two at 0.95", {0.8f, 0.95f, 0.95f}, {"R= 80 %", "G= 95 %", "B= 95 %"}, {160, 190, 190}, "0.9,1,1"},
    };
    COpenGLLight* light = FindLight(COpenGLLight::kFirstLight + 1);
    ASSERT_NE(light, nullptr);
    for (const auto& c : cases) {
        light->SetParameter(c.start[0], c.start[1], c.start[2], 1.0f, GL_DIFFUSE);
        theOpenGLFunctions->RedrawViews();
        Choose("GL_LIGHT0", "GL_AMBIENT");
        Choose("GL_LIGHT1", "GL_DIFFUSE");
        EXPECT_EQ(Labels(), c.labels) << c.what;
        EXPECT_EQ(Sliders(), c.sliders) << c.what;

        Control<QCheckBox>(Dialog(), 1076)->setChecked(true);
        Control<QSlider>(Dialog(), 24)->setValue(180);
        EXPECT_EQ(Ini("GL_LIGHT1", "diffuse"), c.stored) << c.what;
        EXPECT_EQ(FormatVector(Vector3{light->GetDiffuse()[0], light->GetDiffuse()[1], light->GetDiffuse()[2]}),
                  c.stored)
            << c.what;
        EXPECT_EQ(Labels()[0], "R= 90 %") << c.what;
        EXPECT_EQ(Sliders()[0], 180) << c.what;
    }
}

TEST_F(LightDialogTest, PositionOfAFixedLightComesFromTheConfigurationOtherwiseFromGl)
{
    Choose("GL_LIGHT1", "GL_POSITION");  // fixed, at 45,70,55
    EXPECT_EQ(Labels(), (std::array<std::string, 3>{"PosX: 45 mm", "PosY: 70 mm", "PosZ: 55 mm"}));
    EXPECT_EQ(Sliders(), (std::array<int, 3>{145, 170, 155}));
    EXPECT_FLOAT_EQ(Dialog().m_values[3], 1.0f);

    Choose("GL_LIGHT0", "GL_POSITION");  // with the viewer
    ASSERT_TRUE(theOpenGLFunctions->MakeCurrent());
    float reported[4] = {};
    glGetLightfv(GL_LIGHT0, GL_POSITION, reported);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(Dialog().m_values[i], reported[i]) << i;

    // A position slider: -20 sits at 80.
    Choose("GL_LIGHT1", "GL_POSITION");
    Control<QSlider>(Dialog(), 25)->setValue(80);
    EXPECT_EQ(LabelText(Dialog(), 1064), "PosY: -20 mm");
    EXPECT_EQ(Ini("GL_LIGHT1", "position"), "45,-20,55");
}

TEST_F(LightDialogTest, SwitchingALightChangesThePictureAndIsStored)
{
    Choose("GL_LIGHT1", "GL_DIFFUSE");
    const QImage on = Frame0();
    ASSERT_FALSE(on.isNull());
    Control(Dialog(), 1066)->click();
    EXPECT_EQ(Ini("GL_LIGHT1", "active"), "0");
    EXPECT_EQ(Control(Dialog(), 1066)->text(), "Einschalten");
    EXPECT_FALSE(Control<QSlider>(Dialog(), 24)->isEnabled());
    const QImage off = Frame0();
    EXPECT_GT(Differing(on, off), 1000);

    Control(Dialog(), 1066)->click();
    EXPECT_EQ(Ini("GL_LIGHT1", "active"), "1");
    EXPECT_EQ(Differing(on, Frame0()), 0);
}

TEST_F(LightDialogTest, MasterSwitchTwiceReturnsToTheFirstState)
{
    Control(Dialog(), 1067)->click();
    EXPECT_FALSE(View().m_openGL.m_pScene->m_bLighting);
    EXPECT_EQ(Ini("SCENE", "lighting"), "0");
    EXPECT_FALSE(Control<QComboBox>(Dialog(), 1077)->isEnabled());
    EXPECT_FALSE(Control(Dialog(), 1066)->isEnabled());
    EXPECT_FALSE(Control<QSlider>(Dialog(), 24)->isEnabled());
    EXPECT_TRUE(Control(Dialog(), 1067)->isEnabled());

    Control(Dialog(), 1067)->click();
    EXPECT_TRUE(View().m_openGL.m_pScene->m_bLighting);
    EXPECT_EQ(Ini("SCENE", "lighting"), "1");
    EXPECT_TRUE(Control<QComboBox>(Dialog(), 1077)->isEnabled());
    EXPECT_TRUE(Control<QSlider>(Dialog(), 24)->isEnabled());
}

TEST_F(LightDialogTest, OkClosesLikeEsc)
{
    for (bool bOk : {true, false}) {
        if (!Dialog().isVisible())
            Frame().OnCommand(ID_SETTINGS_LIGHT);
        ASSERT_TRUE(Dialog().isVisible());
        if (bOk)
            Control(Dialog(), 1)->click();
        else
            QTest::keyClick(&Dialog(), Qt::Key_Escape);
        EXPECT_FALSE(Dialog().isVisible()) << bOk;
        EXPECT_FALSE(Dialog().m_bOpen) << bOk;
        Frame().UpdateCommandUI();
        EXPECT_FALSE(Frame().Action(ID_SETTINGS_LIGHT)->isChecked()) << bOk;
    }
}

// ---- Scene settings ----------------------------------------------------

namespace {

class SceneSettingsTest : public SceneDialogsTest {
protected:
    void SetUp() override
    {
        SceneDialogsTest::SetUp();
        Frame().OnCommand(ID_SETTINGS_SCENE);
        ASSERT_TRUE(Dialog().isVisible());
    }
    CDlgSceneSettings& Dialog() { return Frame().m_dlgSceneSettings; }
    COpenGLScene& TheScene() { return *View().m_openGL.m_pScene; }
};

}  // namespace

TEST_F(SceneSettingsTest, GridToggleActsAtOnceAndIsStoredOnClose)
{
    ASSERT_TRUE(TheScene().m_showFlags & SHOW_GRID_XZ);
    EXPECT_TRUE(Control(Dialog(), 1036)->isChecked());
    const QImage with = Frame0();

    Control(Dialog(), 1036)->click();
    EXPECT_FALSE(TheScene().m_showFlags & SHOW_GRID_XZ);
    EXPECT_GT(Differing(with, Frame0()), 100);
    EXPECT_EQ(Ini("SCENE", "grid_xz_show"), "1");

    Control(Dialog(), 1036)->click();
    EXPECT_EQ(Differing(with, Frame0()), 0);
    Control(Dialog(), 1036)->click();
    Control(Dialog(), 1)->click();
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Ini("SCENE", "grid_xz_show"), "0");
}

TEST_F(SceneSettingsTest, FollowsFlagsChangedElsewhere)
{
    TheScene().m_showFlags |= SHOW_LINK_DEBUG;
    EXPECT_TRUE(WaitUntil([this] { return Control(Dialog(), 1041)->isChecked(); }, 10s));
}

TEST_F(SceneSettingsTest, SlidersSetTheChosenColourInHundredths)
{
    Control<QComboBox>(Dialog(), 1048)->setCurrentText("Gitternetz_XY");  // 0.5,0.3,0.3
    EXPECT_EQ(Control<QSlider>(Dialog(), 25)->value(), 30);
    Control<QSlider>(Dialog(), 25)->setValue(50);
    EXPECT_FLOAT_EQ(TheScene().m_gridXyColor.y, 0.5f);
    EXPECT_EQ(Ini("SCENE", "grid_xy_color"), "0.5,0.3,0.3");

    // Truncated: 0.29 shows as 28.
    TheScene().m_gridYzColor.x = 0.29f;
    Control<QComboBox>(Dialog(), 1048)->setCurrentText("Gitternetz_YZ");
    EXPECT_EQ(Control<QSlider>(Dialog(), 24)->value(), 28);

    // The marker colour shows all four markers while chosen.
    Control<QComboBox>(Dialog(), 1048)->setCurrentText("Navigationsmarker");
    EXPECT_TRUE(TheScene().m_bShowAllMarkers);

    QTest::keyClick(&Dialog(), Qt::Key_Escape);
    EXPECT_FALSE(TheScene().m_bShowAllMarkers);
    EXPECT_EQ(Ini("SCENE", "grid_xy_color"), "0.5,0.5,0.3");
}

// ---- Viewpoints --------------------------------------------------------

namespace {

class ViewpointDialogTest : public SceneDialogsTest {
protected:
    void SetUp() override
    {
        SceneDialogsTest::SetUp();
        Frame().OnCommand(ID_SETTINGS_VIEWPOINTS);
        ASSERT_TRUE(Dialog().isVisible());
    }
    CDlgSceneNavigation& Dialog() { return Frame().m_dlgSceneNavigation; }
    COpenGLScene& TheScene() { return *View().m_openGL.m_pScene; }
};

}  // namespace

TEST_F(ViewpointDialogTest, StandardViewpointsSetTheWholeCamera)
{
    const struct {
        int nId;
        Vector3 angle;
    } cases[] = {
        {1058, {0, 90, 0}},  {1055, {180, 0, 0}}, {1054, {0, 0, 0}},    {1056, {90, 0, 0}},
        {1057, {270, 0, 0}}, {1059, {0, -90, 0}}, {1060, {-45, 45, 0}}, {1061, {-30, 30, 0}},
    };
    TheScene().m_scenePosition = Vector3{1, 2, 3};
    const Vector3 viewAngle = TheScene().m_viewAngle;
    for (const auto& c : cases) {
        Control(Dialog(), c.nId)->click();
        EXPECT_EQ(TheScene().m_sceneAngle, c.angle) << c.nId;
        EXPECT_EQ(TheScene().m_viewPosition, (Vector3{0, 0, 30})) << c.nId;
        EXPECT_EQ(TheScene().m_scenePosition, (Vector3{0, 0, 0})) << c.nId;
        EXPECT_EQ(TheScene().m_viewAngle, viewAngle) << c.nId;
    }
}

TEST_F(ViewpointDialogTest, SetThenRotateThenRecallAndStoreOnClose)
{
    Control(Dialog(), 1061)->click();
    Control(Dialog(), 1072)->click();  // "Set" of viewpoint C
    const Vector3 stored = TheScene().m_sceneAngle;

    // Rotate with the right mouse button.
    const QPoint from(200, 200);
    QTest::mousePress(&View(), Qt::RightButton, {}, from);
    QTest::mouseMove(&View(), from + QPoint(40, 25));
    QTest::mouseRelease(&View(), Qt::RightButton, {}, from + QPoint(40, 25));
    ASSERT_NE(TheScene().m_sceneAngle, stored);

    Control(Dialog(), 1052)->click();  // "Viewpoint C"
    EXPECT_EQ(TheScene().m_sceneAngle, stored);
    EXPECT_EQ(TheScene().m_viewPosition, (Vector3{0, 0, 30}));

    EXPECT_NE(Ini("SCENE_VP_C", "sceneangle"), FormatVector(stored));
    Control(Dialog(), 1)->click();
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Ini("SCENE_VP_C", "sceneangle"), FormatVector(stored));
    EXPECT_EQ(Ini("SCENE_VP_C", "viewposition"), "0,0,30");
    EXPECT_EQ(Ini("SCENE_VP_C", "sceneposition"), "0,0,0");
}

TEST_F(ViewpointDialogTest, MouseModeFollowsF4AndTheButtonsSetIt)
{
    auto* rotation = Control<QRadioButton>(Dialog(), 1045);
    View().requestActivate();
    Press(Qt::Key_F4);
    EXPECT_TRUE(WaitUntil([rotation] { return rotation->isChecked(); }, 10s));
    Release(Qt::Key_F4);
    EXPECT_TRUE(WaitUntil([rotation] { return !rotation->isChecked(); }, 10s));
    for (int nId : {1043, 1044, 1045})
        EXPECT_FALSE(Control<QRadioButton>(Dialog(), nId)->isChecked());

    Control(Dialog(), 1044)->click();
    EXPECT_EQ(TheScene().m_mouseMode, MOUSE_TRANSLATE_DEPTH);
}

TEST_F(SceneSettingsTest, EndingTheProgramWithTheDialogOpenKeepsItsSettings)
{
    Control(Dialog(), 1036)->click();  // the XZ grid off
    Stop();
    const std::string file = ReadTextFile(m_dir.File("Kelmarind.ini"));
    EXPECT_NE(file.find("grid_xz_show=0\r\n"), std::string::npos);
}

TEST_F(ViewpointDialogTest, EndingTheProgramWithTheDialogOpenKeepsTheViewpoints)
{
    Control(Dialog(), 1055)->click();  // "hinten"
    Control(Dialog(), 1073)->click();  // "Set" of viewpoint D
    Stop();
    const std::string file = ReadTextFile(m_dir.File("Kelmarind.ini"));
    const std::size_t section = file.find("[SCENE_VP_D]\r\n");
    ASSERT_NE(section, std::string::npos);
    EXPECT_EQ(file.find("sceneangle=180,0,0\r\n", section), file.find("sceneangle=", section));
}

TEST_F(SceneDialogsTest, LightDialogWithoutLightsOffersNothingToSet)
{
    // The demo again, without its light sections.
    Stop();
    std::string text = ReadTextFile(m_dir.File("Kelmarind.ini"));
    for (std::size_t begin; (begin = text.find("[GL_LIGHT")) != std::string::npos;) {
        const std::size_t end = text.find("\r\n[", begin);
        text.erase(begin, end == std::string::npos ? std::string::npos : end + 2 - begin);
    }
    WriteTextFile(m_dir.File("Kelmarind.ini"), text);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(theLights.empty());

    Frame().OnCommand(ID_SETTINGS_LIGHT);
    CDlgLightSettings& dialog = Frame().m_dlgLightSettings;
    auto* lights = Control<QComboBox>(dialog, 1077);
    ASSERT_EQ(lights->count(), 1);
    EXPECT_EQ(lights->currentText(), "NO LIGHTS");
    EXPECT_FALSE(Control<QSlider>(dialog, 24)->isEnabled());
    EXPECT_FALSE(Control<QComboBox>(dialog, 1078)->isEnabled());
    EXPECT_EQ(Control(dialog, 1066)->text(), "Einschalten");
    Control(dialog, 1066)->click();  // does nothing
    EXPECT_EQ(m_box.Count(), 0u);
}
