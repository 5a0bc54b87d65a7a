#pragma once

#include <span>

class CMainFrame;

// Command numbers of the menu, the tool bars and the string table that the
// frame handles itself (the move and recorder commands are in model/motioncore.h).
enum FrameCommand {
    ID_APP_EXIT = 57665,
    ID_APP_ABOUT = 57664,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_VIEW_MOVEBAR = 32905,
    ID_VIEW_RESET_OBJECT = 32939,
    ID_VIEW_FULLSCREEN = 32936,
    ID_VIEW_3D = 32943,
    ID_VIEW_WORKSPACE = 32960,
    ID_VIEW_SERVOPLOT = 32961,
    ID_CONTROL_EMERGENCY_STOP = 32970,
    ID_CONTROL_RELEASE_STOP = 32971,
    ID_SETTINGS_LIGHT = 32882,
    ID_SETTINGS_SCENE = 32872,
    ID_SETTINGS_VIEWPOINTS = 32871,
    ID_SETTINGS_OBJECTS = 32902,
    ID_SETTINGS_SERVOS = 32903,
    ID_SETTINGS_PLATTFORM = 32904,
    ID_SETTINGS_NETWORK = 32972,
    ID_RECORD_PREVIEW = 32973,
    ID_CONTROL_SERVOTESTER = 32891,
    ID_CONTROL_INTERFACE = 32892,
    ID_CONTROL_KEYBOARD = 32934,
    ID_CONTROL_JOYSTICK = 32933,
    ID_CONTROL_INFO3DMOUSE = 32935,
    ID_SERIAL_CONNECTION = 32770,
    ID_MOUSE_TRANSLATE_PLANE = 32771,
    ID_MOUSE_TRANSLATE_DEPTH = 32772,
    ID_MOUSE_ROTATE = 32773,
    // The tool bar's number range ends here; this last number has no command.
    ID_TOOLBAR_RANGE_LAST = 32774,
    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_NUM = 59138,
    ID_INDICATOR_SCRL = 59139,
};

// The menu that holds a command's item: one of the drop-down menus, or the
// menu bar itself ("&Beenden!").
enum class CommandMenu { NoMenu, MenuBar, ViewMenu, SettingsMenu, ControlMenu, RecorderMenu, HelpMenu };
// The bar that holds a command's button.
enum class CommandBar { NoBar, ToolBar, MoveBar };

// One command of the main frame: where it shows, how it looks, what it runs
// and how its state is found. The frame builds its menu items and buttons
// from the rows, runs a chosen command's row, and reads every row's states
// after each command, when a menu opens and on its idle timer (other
// threads and windows change what the states show).
struct frameCommand {
    int nId;
    CommandMenu menu = CommandMenu::NoMenu;
    bool bMenuSeparator = false;  // a separator line above the item
    CommandBar bar = CommandBar::NoBar;
    bool bBarSeparator = false;  // a gap before the button
    // The main view's key for the command, for the reader: the view handles
    // it, never the menu, so no item takes a key away from the view.
    const char* key = nullptr;
    const char* text = nullptr;  // menu text; null: a button alone
    const char* prompt = nullptr;  // status line while pointed at
    // Tool tip; null: the menu text, or for a button alone its prompt.
    const char* tip = nullptr;
    const char* icon = nullptr;  // picture ":/icons/<icon>.svg"
    void (*run)(CMainFrame& frame, int nId) = nullptr;
    // Greyed while false; null: always enabled.
    bool (*enabled)(CMainFrame& frame, int nId) = nullptr;
    // Check mark of the item, pressed look of the button; null: the command
    // is never ticked.
    bool (*ticked)(CMainFrame& frame, int nId) = nullptr;

    bool Tickable() const { return ticked != nullptr; }
};

// The main frame's commands. Rows are in menu order (the menu bar's item,
// then the menus from left to right, each top to bottom), then the buttons
// that have no menu item; a bar takes its buttons in row order as well.
//
// The rows reach into the frame (its bars, link and handlers), so this
// class is the frame's friend; nothing else is.
class CFrameCommands {
public:
    static std::span<const frameCommand> Rows();
    // The row of a number; null for a number without one.
    static const frameCommand* Find(int nId);
    // The title of a drop-down menu; null for the menu bar and no menu.
    static const char* MenuTitle(CommandMenu menu);
    // Numbers of the tool bar's range: one without a row still redraws the
    // views, any other number without a row goes to the application.
    static bool InToolBarRange(int nId) { return nId >= ID_SERIAL_CONNECTION && nId <= ID_TOOLBAR_RANGE_LAST; }
};
