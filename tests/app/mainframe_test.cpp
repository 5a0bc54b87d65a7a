#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>

#include "appfixture.h"
#include "link/serialcom.h"
#include "model/motioncore.h"
#include "model/plattform.h"
#include "scene/openglfunctions.h"
#include "scene/openglscene.h"
#include "tools/virtualcontroller/virtualcontroller.h"

using namespace std::chrono_literals;

namespace {

// The frame on the demo hexapod.
class MainFrameTest : public CAppFixture {
protected:
    void SetUp() override
    {
        CopyDemo();
        ASSERT_TRUE(Start());
        // The view posts its start-up key release: deliver it now.
        QCoreApplication::sendPostedEvents();
    }
    void TearDown() override
    {
        CMainFrame::SetScriptExistsHook({});
        Stop();
    }

    QAction* Action(int nId) { return Frame().Action(nId); }

    // The title of the menu that holds the action; "" for the menu bar.
    QString MenuOf(QAction* action)
    {
        for (QAction* top : Frame().menuBar()->actions()) {
            if (top == action)
                return QString();
            if (top->menu() && top->menu()->actions().contains(action))
                return top->text();
        }
        return QStringLiteral("(none)");
    }

    std::vector<int> BarCommands(QToolBar* bar)
    {
        std::vector<int> ids;
        for (QAction* action : bar->actions())
            ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
        return ids;
    }

    float X()
    {
        Vector3 position;
        thePlattform->GetPosition(position);
        return position.x;
    }
};

}  // namespace

TEST_F(MainFrameTest, MenuItemsCarryTheirTextsPromptsAndTips)
{
    struct row {
        int nId;
        const char* menu;
        const char* text;
        const char* prompt;
        const char* tip;  // null: the table has none
    };
    const row rows[] = {
        {57665, "", "&Beenden!", "Anwendung beenden", "Beenden"},
        {59392, "&Ansicht", "&Symbolleiste", "Blendet die Symbolleiste ein oder aus.", "Symbolleiste ein-/ausschalten"},
        {59393, "&Ansicht", "S&tatusleiste", "Blendet die Statusleiste ein oder aus.", "Statusleiste ein-/ausschalten"},
        {32905, "&Ansicht", "&Bewegungsleiste", "Blendet die Leiste für die Plattformbewegungen ein bzw. aus.",
         " Bewegungsleiste ein-/ausschalten"},
        {32939, "&Ansicht", "Objekt zu&rücksetzen", "", nullptr},
        {32936, "&Ansicht", "&Vollbild (Beenden mit F8!)\tF8", "Schaltet den Bildmodus um", nullptr},
        {32943, "&Ansicht", "3D-&Modus (Beenden mit Esc!)\tF9", "Schaltet in den 3D-Modus um", nullptr},
        {32882, "&Einstellungen", "&Licht …", "Beleuchtungseinstellungen", "Beleuchtungseinstellungen"},
        {32872, "&Einstellungen", "S&zene …", "Öffnet Dialog für SzenenEinstellungen", "SzenenEinstellungen"},
        {32871, "&Einstellungen", "&ViewPoints …", "Öffet Dialog für SzenenNavigation", "SzenenNavigation"},
        {32902, "&Einstellungen", "&Objekte (passiv) …", "Objekteinstellungen", "Objekteinstellungen"},
        {32903, "&Einstellungen", "&Servos (aktiv) …", "Servoeinstellungen", "Servoeinstellungen"},
        {32904, "&Einstellungen", "&Plattform (aktiv) …", "Plattformeinstellungen", "Plattformeinstellungen"},
        {32891, "&Steuerung", "Servo&tester …", "Servotester", "Servotester"},
        {32892, "&Steuerung", "&Schnittstelle …", "Steuerungseinstellungen", "Einstellungen"},
        {32934, "&Steuerung", "&Keyboard …", "Tastenbelegung konfigurieren", nullptr},
        {32933, "&Steuerung", "&Joystick …", "Joystick konfigurieren", nullptr},
        {32935, "&Steuerung", "Info 3D-&Maus …", "Infomationsanzeige zur 3D-Maus", nullptr},
        {32940, "&Recorder", "&Aufnahme \tF5", "", nullptr},
        {32941, "&Recorder", "&Wiedergabe \tF6", "", nullptr},
        {32942, "&Recorder", "&Stopp \tF7", "", nullptr},
        {57664, "&?", "Inf&o über Kelmarind …", nullptr, nullptr},
    };
    for (const row& r : rows) {
        QAction* action = Action(r.nId);
        ASSERT_NE(action, nullptr) << r.nId;
        EXPECT_EQ(MenuOf(action), QString::fromUtf8(r.menu)) << r.nId;
        EXPECT_EQ(action->text(), QString::fromUtf8(r.text)) << r.nId;
        if (r.prompt) {
            EXPECT_EQ(action->statusTip(), QString::fromUtf8(r.prompt)) << r.nId;
        }
        if (r.tip) {
            EXPECT_EQ(action->toolTip(), QString::fromUtf8(r.tip)) << r.nId;
        }
        // The keys shown in the texts belong to the main view.
        EXPECT_TRUE(action->shortcut().isEmpty()) << r.nId;
    }
    std::vector<QString> titles;
    for (QAction* top : Frame().menuBar()->actions())
        titles.push_back(top->text());
    EXPECT_EQ(titles, (std::vector<QString>{"&Beenden!", "&Ansicht", "&Einstellungen", "&Steuerung", "&Recorder", "&?"}));
}

TEST_F(MainFrameTest, ToolBarButtonsCarryTheirPromptsAndTips)
{
    struct row {
        int nId;
        const char* prompt;
        const char* tip;
    };
    const row rows[] = {
        {32770, "Serielle Verbindung", "Serielle Verbindung"},
        {32771, "3D-Ansicht verschieben", "3D-Ansicht (mit linker Maustaste) verschieben"},
        {32772, "3D-Ansicht nähern/entfernen", "Der 3D-Ansicht (mit linker Maustaste) nähern oder von ihr entfernen"},
        {32773, "3D-Ansicht drehen", "3D-Ansicht (mit linker Maustaste) drehen"},
        {32778, "Plattform nach links verschieben", "Plattform nach links verschieben"},
        {32779, "Plattform nach rechts verschieben", "Plattform nach rechts verschieben"},
        {32780, "Plattform heben", "Plattform heben"},
        {32781, "Plattform senken", "Plattform senken"},
        {32782, "Plattform nach vorn verschieben", "Plattform nach vorn verschieben"},
        {32783, "Plattform nach hinten verschieben", "Plattform nach hinten verschieben"},
        {32784, "Rotieren um Y (Lenkrad links)", "Rotieren um Y (Lenkrad links)"},
        {32785, "Rotieren um Y (Lenkrad rechts)", "Rotieren um Y (Lenkrad rechts)"},
        {32786, "Rotieren um X (nach hinten kippen)", "Rotieren um X (nach hinten kippen)"},
        {32787, "Rotieren um X (nach vorn kippen)", "Rotieren um X (nach vorn kippen)"},
        {32788, "Rotieren um Z (nach links kippen)", "Rotieren um Z (nach links kippen)"},
        {32789, "Rotieren um Z (nach rechts kippen)", "Rotieren um Z (nach rechts kippen)"},
        {32790, "Plattform zentrieren (Ausgangsstellung)", "Plattform zentrieren (Ausgangsstellung)"},
    };
    for (const row& r : rows) {
        QAction* action = Action(r.nId);
        ASSERT_NE(action, nullptr) << r.nId;
        EXPECT_EQ(action->statusTip(), QString::fromUtf8(r.prompt)) << r.nId;
        EXPECT_EQ(action->toolTip(), QString::fromUtf8(r.tip)) << r.nId;
        EXPECT_FALSE(action->icon().isNull()) << r.nId;
        EXPECT_EQ(MenuOf(action), "(none)") << r.nId;
    }
    EXPECT_EQ(BarCommands(Frame().ToolBar()), (std::vector<int>{32970, 0, 32770, 0, 32771, 32772, 32773}));
    EXPECT_EQ(BarCommands(Frame().MoveBar()),
              (std::vector<int>{32778, 32779, 32780, 32781, 32782, 32783, 0, 32784, 32785, 32786, 32787, 32788,
                                32789, 0, 32790}));
}

TEST_F(MainFrameTest, StatusLineShowsBereitPromptsAndTheLockPanes)
{
    EXPECT_EQ(Frame().MessageText(), "Bereit");
    QStatusTipEvent pointing(Action(32790)->statusTip());
    QCoreApplication::sendEvent(&Frame(), &pointing);
    EXPECT_EQ(Frame().MessageText(), "Plattform zentrieren (Ausgangsstellung)");
    QStatusTipEvent away{QString()};
    QCoreApplication::sendEvent(&Frame(), &away);
    EXPECT_EQ(Frame().MessageText(), "Bereit");

    const char* const names[] = {"ind59137", "ind59138", "ind59139"};
    for (const char* name : names)
        EXPECT_NE(Frame().statusBar()->findChild<QLabel*>(name), nullptr) << name;
}

TEST_F(MainFrameTest, DialogCommandsToggleTheirDialogs)
{
    struct row {
        int nId;
        CModelessDialog* dialog;
        bool bTicked;  // the menu item shows the open state
    };
    CMainFrame& f = Frame();
    const row rows[] = {
        {32882, &f.m_dlgLightSettings, true},     {32872, &f.m_dlgSceneSettings, true},
        {32871, &f.m_dlgSceneNavigation, true},   {32902, &f.m_dlgObjectSettings, true},
        {32903, &f.m_dlgServoSettings, true},     {32904, &f.m_dlgPlattformSettings, false},
        {32891, &f.m_dlgStrgServoTester, true},   {32892, &f.m_dlgStrgSettings, true},
        {32934, &f.m_dlgConfigKeyboard, false},   {32933, &f.m_dlgConfigJoystick, false},
    };
    for (const row& r : rows) {
        Action(r.nId)->trigger();
        EXPECT_TRUE(r.dialog->IsOpen()) << r.nId;
        EXPECT_TRUE(r.dialog->isVisible()) << r.nId;
        EXPECT_EQ(r.dialog->parentWidget(), &f) << r.nId;
        EXPECT_EQ(Action(r.nId)->isChecked(), r.bTicked) << r.nId;
        Action(r.nId)->trigger();
        EXPECT_FALSE(r.dialog->IsOpen()) << r.nId;
        EXPECT_FALSE(r.dialog->isVisible()) << r.nId;
        EXPECT_FALSE(Action(r.nId)->isChecked()) << r.nId;
    }
    EXPECT_TRUE(theKeyboardDialogOpen == false && theJoystickDialogOpen == false);

    // A dialog the user closes himself is opened again by the next toggle.
    Action(32882)->trigger();
    f.m_dlgLightSettings.reject();
    f.UpdateCommandUI();
    EXPECT_FALSE(Action(32882)->isChecked());
    Action(32882)->trigger();
    EXPECT_TRUE(f.m_dlgLightSettings.isVisible());
    Action(32882)->trigger();

    Action(32935)->trigger();
    EXPECT_TRUE(f.m_dlgInfo3DMaus.isVisible());
    f.m_dlgInfo3DMaus.close();
}

TEST_F(MainFrameTest, BarsAreSwitchedWithTheirMenuItems)
{
    struct row {
        int nId;
        QWidget* bar;
    };
    const row rows[] = {
        {59392, Frame().ToolBar()}, {59393, Frame().statusBar()}, {32905, Frame().MoveBar()}};
    for (const row& r : rows) {
        EXPECT_TRUE(Action(r.nId)->isChecked()) << r.nId;
        Action(r.nId)->trigger();
        EXPECT_TRUE(r.bar->isHidden()) << r.nId;
        EXPECT_FALSE(Action(r.nId)->isChecked()) << r.nId;
        Action(r.nId)->trigger();
        EXPECT_FALSE(r.bar->isHidden()) << r.nId;
        EXPECT_TRUE(Action(r.nId)->isChecked()) << r.nId;
    }
}

TEST_F(MainFrameTest, RecorderItemsFollowTheScript)
{
    Frame().UpdateCommandUI();
    EXPECT_TRUE(Action(32940)->isEnabled());
    EXPECT_TRUE(Action(32941)->isEnabled());
    EXPECT_FALSE(Action(32942)->isEnabled());

    bool bScript = true;
    CMainFrame::SetScriptExistsHook([&bScript] { return bScript; });
    Frame().UpdateCommandUI();
    EXPECT_FALSE(Action(32940)->isEnabled());
    EXPECT_FALSE(Action(32941)->isEnabled());
    EXPECT_TRUE(Action(32942)->isEnabled());
    // The idle refresh follows on its own.
    bScript = false;
    EXPECT_TRUE(WaitUntil([this] { return Action(32940)->isEnabled(); }, 2s));
    EXPECT_FALSE(Action(32942)->isEnabled());
}

TEST_F(MainFrameTest, MouseModeButtonsSwitchTheModeOnAndOff)
{
    ASSERT_NE(theOpenGLFunctions, nullptr);
    COpenGLFunctions& gl = *theOpenGLFunctions;
    gl.SetMouseMode(MOUSE_ROTATE);
    Frame().UpdateCommandUI();
    EXPECT_TRUE(Action(32773)->isChecked());

    Action(32771)->trigger();
    EXPECT_EQ(gl.MouseMode(), MOUSE_TRANSLATE_PLANE);
    EXPECT_TRUE(Action(32771)->isChecked());
    EXPECT_FALSE(Action(32773)->isChecked());
    Action(32771)->trigger();
    EXPECT_EQ(gl.MouseMode(), MOUSE_NONE);
    EXPECT_FALSE(Action(32771)->isChecked());

    Action(32772)->trigger();
    EXPECT_EQ(gl.MouseMode(), MOUSE_TRANSLATE_DEPTH);
    Action(32773)->trigger();
    EXPECT_EQ(gl.MouseMode(), MOUSE_ROTATE);
    Action(32773)->trigger();
    EXPECT_EQ(gl.MouseMode(), MOUSE_NONE);
}

TEST_F(MainFrameTest, ResetObjectPutsTheCameraBackToTheOrigin)
{
    COpenGLScene& scene = *theOpenGLFunctions->m_pScene;
    scene.m_scenePosition = Vector3{1, 2, 3};
    scene.m_sceneAngle = Vector3{30, 40, 50};
    Action(32939)->trigger();
    EXPECT_FLOAT_EQ(scene.m_scenePosition.x, 0);
    EXPECT_FLOAT_EQ(scene.m_scenePosition.y, 0);
    EXPECT_FLOAT_EQ(scene.m_scenePosition.z, 0);
    EXPECT_FLOAT_EQ(scene.m_sceneAngle.x, 0);
    EXPECT_FLOAT_EQ(scene.m_sceneAngle.y, 0);
    EXPECT_FLOAT_EQ(scene.m_sceneAngle.z, 0);
}

TEST_F(MainFrameTest, MovementButtonsMoveAndShowThemselvesPressed)
{
    ASSERT_NE(thePlattform, nullptr);
    const float x = X();
    Action(32778)->trigger();
    EXPECT_FLOAT_EQ(X(), x - 0.5f);
    EXPECT_EQ(Frame().GetActiveMove(), 32778);
    EXPECT_TRUE(Action(32778)->isChecked());
    EXPECT_EQ(Frame().MessageText(), "Bereit");

    Action(32779)->trigger();
    EXPECT_FLOAT_EQ(X(), x);
    EXPECT_FALSE(Action(32778)->isChecked());
    EXPECT_TRUE(Action(32779)->isChecked());

    // A move from another thread shows its button at the next refresh.
    std::thread worker([] { ExecuteCommand(32790, 1.0f); });
    worker.join();
    EXPECT_TRUE(WaitUntil([this] { return Action(32790)->isChecked(); }, 2s));
    EXPECT_FALSE(Action(32779)->isChecked());
}

TEST_F(MainFrameTest, SerialToggleOpensAndClosesTheLinkAndItsTimer)
{
    CVirtualController controller;
    ASSERT_TRUE(controller.Start());
    m_app->m_iniFile.SetString("COM", "device1", controller.SlavePath(), true);
    m_app->m_iniFile.SetInt("COM", "port", 1, true);
    ASSERT_FALSE(m_app->m_serialCom.IsOpen());

    Action(32770)->trigger();
    ASSERT_TRUE(m_app->m_serialCom.IsOpen());
    EXPECT_EQ(m_app->m_serialCom.GetPortName(), "COM1");
    EXPECT_TRUE(Frame().IsPollTimerRunning());
    EXPECT_TRUE(Action(32770)->isChecked());

    Frame().MoveBar()->actions().at(1)->trigger();  // "Plattform nach rechts verschieben"
    EXPECT_TRUE(controller.WaitForBatches(1, 5s));
    EXPECT_TRUE(controller.Errors().empty());

    Action(32770)->trigger();
    EXPECT_FALSE(m_app->m_serialCom.IsOpen());
    EXPECT_FALSE(Frame().IsPollTimerRunning());
    EXPECT_FALSE(Action(32770)->isChecked());
    const std::size_t batches = controller.BatchCount();
    Action(32778)->trigger();
    RunEventsFor(100ms);
    EXPECT_EQ(controller.BatchCount(), batches);
    EXPECT_EQ(m_box.Count(), 0u);
}

TEST_F(MainFrameTest, AVanishedDeviceStopsTheTimerFromTheWritingThread)
{
    CVirtualController controller;
    ASSERT_TRUE(controller.Start());
    m_app->m_iniFile.SetString("COM", "device1", controller.SlavePath(), true);
    m_app->m_iniFile.SetInt("COM", "port", 1, true);
    Frame().OnCommand(32770);
    ASSERT_TRUE(Frame().IsPollTimerRunning());

    controller.Stop();
    // The joystick's or the playback's move finds the line gone.
    std::thread worker([] { ExecuteCommand(32779, 1.0f); });
    worker.join();
    // The link's writer finds the line gone and closes the link.
    EXPECT_TRUE(WaitUntil([this] { return !m_app->m_serialCom.IsOpen(); }, 5s));
    EXPECT_TRUE(WaitUntil([this] { return !Frame().IsPollTimerRunning(); }, 2s));
    EXPECT_FALSE(Action(32770)->isChecked());
    EXPECT_TRUE(WaitUntil([this] { return m_box.Count() == 1u; }, 5s));
}
