#include "app/commandtable.h"

#include <QStatusBar>
#include <QToolBar>

#include "app/dialogtoggles.h"
#include "app/mainframe.h"
#include "app/servoplotpanel.h"
#include "link/serialcom.h"
#include "model/motioncore.h"
#include "scene/openglfunctions.h"
#include "scene/openglscene.h"

namespace {

void ToggleBar(QWidget& bar)
{
    bar.setVisible(bar.isHidden());
}

bool SceneShows(std::uint32_t nFlag)
{
    return theOpenGLFunctions && theOpenGLFunctions->IsShown(nFlag);
}

// A mouse-mode button switches its mode on, or off when it is on already.
template <int nMode>
void ToggleMouseMode(CMainFrame& /*frame*/, int /*nId*/)
{
    if (!theOpenGLFunctions)
        return;
    theOpenGLFunctions->SetMouseMode(theOpenGLFunctions->MouseMode() == nMode ? MOUSE_NONE : nMode);
    theOpenGLFunctions->RedrawViews();
}

template <int nMode>
bool MouseModeOn(CMainFrame& /*frame*/, int /*nId*/)
{
    return (theOpenGLFunctions ? theOpenGLFunctions->MouseMode() : MOUSE_NONE) == nMode;
}

bool Stopped(CMainFrame& /*frame*/, int /*nId*/)
{
    return theMotionCore && theMotionCore->IsStopped();
}

// The movement and recorder commands go to the command executor, which
// marks the movement button pressed.
void RunExecutor(CMainFrame& /*frame*/, int nId)
{
    ExecuteCommand(nId, 1.0f);
}

bool ActiveMove(CMainFrame& frame, int nId)
{
    return frame.GetActiveMove() == nId;
}

bool ScriptIdle(CMainFrame& /*frame*/, int /*nId*/)
{
    return !CMainFrame::ScriptExists();
}

bool ScriptBusy(CMainFrame& /*frame*/, int /*nId*/)
{
    return CMainFrame::ScriptExists();
}

constexpr frameCommand MoveButton(int nId, bool bSeparator, const char* prompt, const char* icon)
{
    return {.nId = nId, .bar = CommandBar::MoveBar, .bBarSeparator = bSeparator, .prompt = prompt,
            .icon = icon, .run = RunExecutor, .ticked = ActiveMove};
}

}  // namespace

std::span<const frameCommand> CFrameCommands::Rows()
{
    using enum CommandMenu;
    using enum CommandBar;
    using F = CMainFrame;
    static const frameCommand kRows[] = {
        {.nId = ID_APP_EXIT, .menu = MenuBar, .text = "&Beenden!",
         .prompt = "Anwendung beenden", .tip = "Beenden",
         .run = [](F& f, int) { f.close(); }},

        {.nId = ID_VIEW_TOOLBAR, .menu = ViewMenu, .text = "&Symbolleiste",
         .prompt = "Blendet die Symbolleiste ein oder aus.", .tip = "Symbolleiste ein-/ausschalten",
         .run = [](F& f, int) { ToggleBar(*f.m_wndToolBar); },
         .ticked = [](F& f, int) { return !f.m_wndToolBar->isHidden(); }},
        {.nId = ID_VIEW_STATUS_BAR, .menu = ViewMenu, .text = "S&tatusleiste",
         .prompt = "Blendet die Statusleiste ein oder aus.", .tip = "Statusleiste ein-/ausschalten",
         .run = [](F& f, int) { ToggleBar(*f.m_wndStatusBar); },
         .ticked = [](F& f, int) { return !f.m_wndStatusBar->isHidden(); }},
        {.nId = ID_VIEW_MOVEBAR, .menu = ViewMenu, .text = "&Bewegungsleiste",
         .prompt = "Blendet die Leiste für die Plattformbewegungen ein bzw. aus.",
         .tip = " Bewegungsleiste ein-/ausschalten",
         .run = [](F& f, int) { ToggleBar(*f.m_wndMoveBar); },
         .ticked = [](F& f, int) { return !f.m_wndMoveBar->isHidden(); }},
        {.nId = ID_VIEW_RESET_OBJECT, .menu = ViewMenu, .bMenuSeparator = true, .text = "Objekt zu&rücksetzen",
         .run = [](F& f, int) { f.m_wndView.SetCameraPose(0, 0, 0, 0, 0, 0); }},
        {.nId = ID_VIEW_WORKSPACE, .menu = ViewMenu, .text = "&Arbeitsraum",
         .prompt = "Zeigt den Raum, den die Plattform erreichen kann, oder blendet ihn aus",
         .tip = "Arbeitsraum ein-/ausblenden",
         .run = [](F& f, int) { f.ToggleWorkspace(); },
         .ticked = [](F&, int) { return SceneShows(SHOW_WORKSPACE); }},
        {.nId = ID_VIEW_SERVOPLOT, .menu = ViewMenu, .text = "Servover&lauf",
         .prompt = "Zeigt den Stellwert jedes Servos über die letzten 30 Sekunden oder blendet ihn aus",
         .tip = "Servoverlauf ein-/ausblenden",
         .run = [](F& f, int) { f.ToggleServoPlot(); },
         .ticked = [](F& f, int) { return f.ServoPlotPanel() && !f.ServoPlotPanel()->isHidden(); }},
        {.nId = ID_VIEW_FULLSCREEN, .menu = ViewMenu, .bMenuSeparator = true, .key = "F8",
         .text = "&Vollbild (Beenden mit F8!)\tF8", .prompt = "Schaltet den Bildmodus um",
         .run = [](F& f, int) { f.SetFullScreen(!f.m_bFullScreen); },
         .ticked = [](F& f, int) { return f.m_bFullScreen; }},
        {.nId = ID_VIEW_3D, .menu = ViewMenu, .key = "F9",
         .text = "3D-&Modus (Beenden mit Esc!)\tF9", .prompt = "Schaltet in den 3D-Modus um",
         .run = [](F& f, int) { f.Set3DMode(true); }},

        {.nId = ID_SETTINGS_LIGHT, .menu = SettingsMenu, .text = "&Licht …",
         .prompt = "Beleuchtungseinstellungen", .tip = "Beleuchtungseinstellungen",
         .run = ToggleFrameDialog<&F::m_dlgLightSettings>, .ticked = FrameDialogOpen<&F::m_dlgLightSettings>},
        {.nId = ID_SETTINGS_SCENE, .menu = SettingsMenu, .text = "S&zene …",
         .prompt = "Öffnet Dialog für SzenenEinstellungen", .tip = "SzenenEinstellungen",
         .run = ToggleFrameDialog<&F::m_dlgSceneSettings>, .ticked = FrameDialogOpen<&F::m_dlgSceneSettings>},
        {.nId = ID_SETTINGS_VIEWPOINTS, .menu = SettingsMenu, .text = "&ViewPoints …",
         .prompt = "Öffet Dialog für SzenenNavigation", .tip = "SzenenNavigation",
         .run = ToggleFrameDialog<&F::m_dlgSceneNavigation>, .ticked = FrameDialogOpen<&F::m_dlgSceneNavigation>},
        {.nId = ID_SETTINGS_OBJECTS, .menu = SettingsMenu, .text = "&Objekte (passiv) …",
         .prompt = "Objekteinstellungen", .tip = "Objekteinstellungen",
         .run = ToggleFrameDialog<&F::m_dlgObjectSettings>, .ticked = FrameDialogOpen<&F::m_dlgObjectSettings>},
        {.nId = ID_SETTINGS_SERVOS, .menu = SettingsMenu, .text = "&Servos (aktiv) …",
         .prompt = "Servoeinstellungen", .tip = "Servoeinstellungen",
         .run = ToggleFrameDialog<&F::m_dlgServoSettings>, .ticked = FrameDialogOpen<&F::m_dlgServoSettings>},
        {.nId = ID_SETTINGS_PLATTFORM, .menu = SettingsMenu, .text = "&Plattform (aktiv) …",
         .prompt = "Plattformeinstellungen", .tip = "Plattformeinstellungen",
         .run = ToggleFrameDialog<&F::m_dlgPlattformSettings>},
        {.nId = ID_SETTINGS_NETWORK, .menu = SettingsMenu, .bMenuSeparator = true, .text = "&Netzwerk …",
         .prompt = "Pose und Befehle über das Netzwerk: Ports, Adresse, Token und Zustand", .tip = "Netzwerk",
         .run = ToggleFrameDialog<&F::m_dlgNetwork>, .ticked = FrameDialogOpen<&F::m_dlgNetwork>},

        {.nId = ID_CONTROL_SERVOTESTER, .menu = ControlMenu, .text = "Servo&tester …",
         .prompt = "Servotester", .tip = "Servotester",
         .run = ToggleFrameDialog<&F::m_dlgStrgServoTester>, .ticked = FrameDialogOpen<&F::m_dlgStrgServoTester>},
        {.nId = ID_CONTROL_INTERFACE, .menu = ControlMenu, .text = "&Schnittstelle …",
         .prompt = "Steuerungseinstellungen", .tip = "Einstellungen",
         .run = ToggleFrameDialog<&F::m_dlgStrgSettings>, .ticked = FrameDialogOpen<&F::m_dlgStrgSettings>},
        {.nId = ID_CONTROL_KEYBOARD, .menu = ControlMenu, .text = "&Keyboard …",
         .prompt = "Tastenbelegung konfigurieren",
         .run = ToggleFrameDialog<&F::m_dlgConfigKeyboard>},
        {.nId = ID_CONTROL_JOYSTICK, .menu = ControlMenu, .text = "&Joystick …",
         .prompt = "Joystick konfigurieren",
         .run = ToggleFrameDialog<&F::m_dlgConfigJoystick>},
        {.nId = ID_CONTROL_INFO3DMOUSE, .menu = ControlMenu, .text = "Info 3D-&Maus …",
         .prompt = "Infomationsanzeige zur 3D-Maus",
         .run = [](F& f, int) { BringUp(f.m_dlgInfo3DMaus); }},
        // The same command while the stop holds asks to release it.
        {.nId = ID_CONTROL_EMERGENCY_STOP, .menu = ControlMenu, .bMenuSeparator = true, .bar = ToolBar,
         .key = "Pause", .text = "&Not-Halt\tPause",
         .prompt = "Hält jede Bewegung sofort an (Pause oder Leertaste); noch einmal: Not-Halt aufheben",
         .tip = "Not-Halt", .icon = "emergency-stop",
         .run = [](F& f, int nId) {
             if (Stopped(f, nId))
                 f.ReleaseEmergencyStop();
             else
                 f.EmergencyStop();
         },
         .ticked = Stopped},
        {.nId = ID_CONTROL_RELEASE_STOP, .menu = ControlMenu, .text = "Not-Halt &aufheben …",
         .prompt = "Hebt den Not-Halt nach einer Rückfrage auf; die Maschine bleibt stehen",
         .tip = "Not-Halt aufheben",
         .run = [](F& f, int) { f.ReleaseEmergencyStop(); },
         .enabled = Stopped},

        {.nId = ID_RECORD_RECORD, .menu = RecorderMenu, .key = "F5", .text = "&Aufnahme \tF5",
         .run = RunExecutor, .enabled = ScriptIdle},
        {.nId = ID_RECORD_PLAY, .menu = RecorderMenu, .key = "F6", .text = "&Wiedergabe \tF6",
         .run = RunExecutor, .enabled = ScriptIdle},
        // The view stops with F7, and the item says so (F6 starts a playback).
        {.nId = ID_RECORD_STOP, .menu = RecorderMenu, .key = "F7", .text = "&Stopp \tF7",
         .run = RunExecutor, .enabled = ScriptBusy},
        {.nId = ID_RECORD_PREVIEW, .menu = RecorderMenu, .bMenuSeparator = true, .text = "Aufnahme an&sehen …",
         .prompt = "Zeigt Lage und Stellwerte eines Skripts über der Zeit, ohne etwas zu bewegen",
         .tip = "Aufnahme ansehen",
         .run = [](F& f, int) { f.OpenScriptPreview(); }},

        // The about box belongs to the application object.
        {.nId = ID_APP_ABOUT, .menu = HelpMenu, .text = "Inf&o über Kelmarind …",
         .prompt = "Zeigt Programminformationen, Versionsnummer und Copyright an.", .tip = "Info",
         .run = [](F& f, int nId) { f.PassToApplication(nId); }},

        {.nId = ID_SERIAL_CONNECTION, .bar = ToolBar, .bBarSeparator = true, .key = "Tab",
         .prompt = "Serielle Verbindung", .tip = "Serielle Verbindung", .icon = "serial",
         .run = [](F& f, int) { f.ToggleSerialConnection(); f.RedrawViews(); },
         .ticked = [](F& f, int) { return f.m_link.IsOpen(); }},
        {.nId = ID_MOUSE_TRANSLATE_PLANE, .bar = ToolBar, .bBarSeparator = true,
         .prompt = "3D-Ansicht verschieben", .tip = "3D-Ansicht (mit linker Maustaste) verschieben",
         .icon = "mouse-translate",
         .run = ToggleMouseMode<MOUSE_TRANSLATE_PLANE>, .ticked = MouseModeOn<MOUSE_TRANSLATE_PLANE>},
        {.nId = ID_MOUSE_TRANSLATE_DEPTH, .bar = ToolBar,
         .prompt = "3D-Ansicht nähern/entfernen",
         .tip = "Der 3D-Ansicht (mit linker Maustaste) nähern oder von ihr entfernen", .icon = "mouse-depth",
         .run = ToggleMouseMode<MOUSE_TRANSLATE_DEPTH>, .ticked = MouseModeOn<MOUSE_TRANSLATE_DEPTH>},
        {.nId = ID_MOUSE_ROTATE, .bar = ToolBar,
         .prompt = "3D-Ansicht drehen", .tip = "3D-Ansicht (mit linker Maustaste) drehen", .icon = "mouse-rotate",
         .run = ToggleMouseMode<MOUSE_ROTATE>, .ticked = MouseModeOn<MOUSE_ROTATE>},

        // The movement bar; each button's tool tip is its prompt.
        MoveButton(ID_MOVE_LEFT, false, "Plattform nach links verschieben", "move-left"),
        MoveButton(ID_MOVE_RIGHT, false, "Plattform nach rechts verschieben", "move-right"),
        MoveButton(ID_MOVE_UP, false, "Plattform heben", "move-up"),
        MoveButton(ID_MOVE_DOWN, false, "Plattform senken", "move-down"),
        MoveButton(ID_MOVE_FORWARD, false, "Plattform nach vorn verschieben", "move-forward"),
        MoveButton(ID_MOVE_BACKWARD, false, "Plattform nach hinten verschieben", "move-backward"),
        MoveButton(ID_ROTATE_Y_LEFT, true, "Rotieren um Y (Lenkrad links)", "rotate-y-left"),
        MoveButton(ID_ROTATE_Y_RIGHT, false, "Rotieren um Y (Lenkrad rechts)", "rotate-y-right"),
        MoveButton(ID_ROTATE_X_BACK, false, "Rotieren um X (nach hinten kippen)", "rotate-x-back"),
        MoveButton(ID_ROTATE_X_FORWARD, false, "Rotieren um X (nach vorn kippen)", "rotate-x-forward"),
        MoveButton(ID_ROTATE_Z_LEFT, false, "Rotieren um Z (nach links kippen)", "rotate-z-left"),
        MoveButton(ID_ROTATE_Z_RIGHT, false, "Rotieren um Z (nach rechts kippen)", "rotate-z-right"),
        MoveButton(ID_MOVE_CENTER, true, "Plattform zentrieren (Ausgangsstellung)", "move-centre"),
    };
    return kRows;
}

const frameCommand* CFrameCommands::Find(int nId)
{
    for (const frameCommand& command : Rows()) {
        if (command.nId == nId)
            return &command;
    }
    return nullptr;
}

const char* CFrameCommands::MenuTitle(CommandMenu menu)
{
    switch (menu) {
    case CommandMenu::ViewMenu:     return "&Ansicht";
    case CommandMenu::SettingsMenu: return "&Einstellungen";
    case CommandMenu::ControlMenu:  return "&Steuerung";
    case CommandMenu::RecorderMenu: return "&Recorder";
    case CommandMenu::HelpMenu:     return "&?";
    case CommandMenu::NoMenu:
    case CommandMenu::MenuBar:
        break;
    }
    return nullptr;
}
