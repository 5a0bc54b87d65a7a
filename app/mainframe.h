#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QMainWindow>

#include "app/childview.h"
#include "app/commandtable.h"
#include "scene/mainframeinterface.h"
#include "app/qtscreenlayout.h"
#include "app/view2.h"
#include "dialogs/3dfehlermeldung.h"
#include "dialogs/dlgconfigjoystick.h"
#include "dialogs/dlgconfigkeyboard.h"
#include "dialogs/dlginfo3dmaus.h"
#include "dialogs/dlglightsettings.h"
#include "dialogs/dlgnetwork.h"
#include "dialogs/dlgobjectsettings.h"
#include "dialogs/dlgplattformsettings.h"
#include "dialogs/dlgscenenavigation.h"
#include "dialogs/dlgscenesettings.h"
#include "dialogs/dlgservosettings.h"
#include "dialogs/dlgstatus.h"
#include "dialogs/dlgstrgservotester.h"
#include "dialogs/dlgstrgsettings.h"
#include "link/remotekeypad.h"

class CSerialCom;
class CServoPlotPanel;
class CWorkspaceOwner;
class CWorkspacePanel;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QSocketNotifier;
class QStatusBar;
class QTimer;
class QToolBar;

// The program's top-level window: title "Kelmarind", menu, tool bar 128,
// movement bar 142, status line and the main view in the client area. It
// owns every dialog and the second views, dispatches the commands of menu,
// tool bars and serial line, and reads the remote keypad while the serial
// link is open.
//
// Menu items, buttons, dispatch and update states all come from the command
// table (app/commandtable.h): a new command is a row there plus its handler.
//
// Update states (ticks, the pressed movement button, greyed recorder items)
// are refreshed after every command, when a menu opens, and on a short idle
// timer, since other threads and other windows change what they show.
//
// Keys: every key the frame's window receives belongs to the main view and
// is handed to it, Tab included; no accelerator takes one.
//
// Serial input: timer 107 runs exactly while the link is open and drains on
// each tick what has arrived, without waiting. In addition the link's
// descriptor is watched while it is open and the same drain runs as soon as
// bytes arrive, so a key on the remote keypad moves the platform at once
// instead of on the next tick.
//
// Threads: everything here belongs to the user-interface thread except
// SetActiveMove/GetActiveMove (any thread) and the link's poll-timer hook,
// which a writer thread may call when it finds the device gone; that call is
// handed to the user-interface thread without waiting.
class CMainFrame : public QMainWindow, public IMainFrame {
    Q_OBJECT
public:
    static constexpr int kPollTimerId = 107;
    static constexpr int kPollPeriodMs = 100;

    explicit CMainFrame(CSerialCom& link);
    ~CMainFrame() override;

    // The create handler: the main view's window, the second views, the
    // tool bar, the status line, the movement bar, docking. False when the
    // view or a bar cannot be created.
    bool Create();

    // IMainFrame
    void SetActiveMove(int nCommand) override;
    int GetActiveMove() const override;
    QWindow* StereoView(int nIndex) const override;

    // Runs one command number as the menu or a tool bar would.
    void OnCommand(int nId);
    // Commands the frame does not handle itself go here (the application
    // object's about box).
    void SetCommandHandler(std::function<bool(int nId)> handler);
    // Recomputes ticks, pressed buttons and enabled states.
    void UpdateCommandUI();

    // The action of a command number, or null.
    QAction* Action(int nId) const;

    // The status line's message pane.
    void SetMessageText(const QString& text);
    QString MessageText() const;

    // Serial connection toggle (command 32770 without its redraw; the Tab
    // key uses this).
    void ToggleSerialConnection();
    bool IsPollTimerRunning() const;
    // One timer-107 tick.
    void OnPollTimer();
    // The remote keypad's message handling: a press runs its command, a
    // release clears the pressed movement button, and the press of the stop
    // letter (section "keypad", key "stop", "S" when missing) is the
    // emergency stop.
    void HandleRemoteMessage(const std::string& text);

    // The emergency stop: every mover refused (see CMotionCore), a playback
    // ended, the tool-bar button pressed. Command 32970; the same command
    // while the stop holds asks to release it.
    void EmergencyStop();
    // "Bereit", or while the emergency stop holds, what it has refused.
    QString IdleText() const;
    // Asks for confirmation, then releases the stop; moves nothing.
    // Command 32971. bConfirm false skips the question (tests).
    void ReleaseEmergencyStop(bool bConfirm = true);

    // Full-screen mode: the frame without caption, border, menu and bars
    // over the whole display; back to maximised or to its previous place.
    // Ignored while 3D mode is on.
    void SetFullScreen(bool bOn);
    // 3D mode: the two stereo views maximised on the first and the second
    // display, the frame hidden. Without a second display to the right of
    // the first, both pictures share the first display's upper half and the
    // notice 157 shows below them.
    void Set3DMode(bool bOn);
    void Apply3DMode();
    // Where the displays are; null takes the window system's. The layout
    // must outlive the frame or be taken away first.
    void SetScreenLayout(const IScreenLayout* pLayout);

    // Whether the recorder has a script (recording or playing back); until
    // the recorder says otherwise there is none.
    static void SetScriptExistsHook(std::function<bool()> hook);
    static bool ScriptExists();

    CChildView& View() { return m_wndView; }
    CRemoteKeypad& RemoteKeypad() { return m_remoteKeypad; }
    QToolBar* ToolBar() const { return m_wndToolBar; }
    QToolBar* MoveBar() const { return m_wndMoveBar; }
    // The reachable workspace and the room-left panel (null before Create).
    // The frame calls Workspace()->GeometryChanged() once, when the view has
    // loaded the hexapod; the dialogs that change the hexapod leave it to the
    // owner's watch, which notices the change at its next tick.
    CWorkspaceOwner* Workspace() const { return m_pWorkspace.get(); }
    CWorkspacePanel* WorkspacePanel() const { return m_pWorkspacePanel; }
    // The live plot of the servo values (null before Create); shown as
    // "SCENE" "servoplot_show" says.
    CServoPlotPanel* ServoPlotPanel() const { return m_pServoPlotPanel; }

    // Members in order of construction; the settings dialogs first, the main
    // view last, so the view (and with it the scene, which stores itself)
    // goes first when the frame is deleted.
    CDlgPlattformSettings m_dlgPlattformSettings;
    CDlgServoSettings m_dlgServoSettings;
    CDlgObjectSettings m_dlgObjectSettings;
    CDlgLightSettings m_dlgLightSettings;
    CDlgSceneNavigation m_dlgSceneNavigation;
    CDlgStrgServoTester m_dlgStrgServoTester;
    CDlgStrgSettings m_dlgStrgSettings;
    CDlgNetwork m_dlgNetwork;
    CDlgSceneSettings m_dlgSceneSettings;
    CDlgConfigKeyboard m_dlgConfigKeyboard;
    CDlgConfigJoystick m_dlgConfigJoystick;
    DlgInfo3DMaus m_dlgInfo3DMaus;
    C3DFehlerMeldung m_dlgError3D;
    CView2 m_wndView2A;
    CView2 m_wndView2B;
    // The view's loading reports its progress here, so it exists before the
    // view and goes after it.
    CDlgStatus m_dlgStatus;
    CChildView m_wndView;

    bool m_bFullScreen = false;
    bool m_b3DRequested = false;
    bool m_b3DActive = false;
    bool m_bToolBarWasVisible = false;
    bool m_bMoveBarWasVisible = false;
    bool m_bStatusBarWasVisible = false;
    QMenuBar* m_hSavedMenu = nullptr;
    Qt::WindowStates m_savedStyle;
    QRect m_savedGeometry;  // the frame's place before full-screen mode

signals:
    // Every byte drained from the link, in arrival order, after the remote
    // keypad has had it.
    void SerialBytesReceived(const QByteArray& bytes);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // The rows run the handlers below and read the frame's state.
    friend class CFrameCommands;

    QAction* AddAction(const frameCommand& command);
    void CreateMenu();
    // Pause stops from every window of the program, a dialog included.
    void CreateStopKey();
    bool CreateToolBar();
    bool CreateStatusBar();
    bool CreateMoveBar();
    void AddBarButtons(QToolBar* bar, CommandBar which);
    void UpdateState(const frameCommand& command);
    // Numbers the frame has no handler for (the about box).
    void PassToApplication(int nId);
    void CreateWorkspace();
    void ToggleWorkspace();
    // Recorder → "Aufnahme ansehen …": a script file chosen, then its preview.
    void OpenScriptPreview();
    void CreateServoPlot();
    void ToggleServoPlot();
    void SetPollTimer(bool bRunning);
    void DrainSerial();
    void UpdateMoveBar();
    void UpdateIndicators();
    void UpdateLinePane();
    void RedrawViews();
    void Enter3DMode();
    void Leave3DMode();

    CSerialCom& m_link;
    CQtScreenLayout m_qtScreenLayout;
    const IScreenLayout* m_pScreenLayout = &m_qtScreenLayout;
    std::atomic<int> m_nActiveMove{0};
    CRemoteKeypad m_remoteKeypad;
    std::size_t m_nDrainedMessages = 0;  // keypad messages handled in this drain
    // The keypad's message that stops everything: "K" + letter + "0".
    std::string m_strStopMessage = "KS0";
    std::function<bool(int)> m_commandHandler;

    QStatusBar* m_wndStatusBar;
    QToolBar* m_wndToolBar;
    QToolBar* m_wndMoveBar;
    QLabel* m_pIndicators[3] = {};
    // The serial line's pane: poses sent per second, line lag, poses replaced.
    QLabel* m_pLinePane = nullptr;
    std::map<int, QAction*> m_actions;
    QTimer* m_pPollTimer;
    QTimer* m_pIdleTimer;
    QSocketNotifier* m_pSerialNotifier = nullptr;
    // After the view, so it goes before the scene.
    std::unique_ptr<CWorkspaceOwner> m_pWorkspace;
    CWorkspacePanel* m_pWorkspacePanel = nullptr;
    // The workspace's volume, or how far its computation is.
    QLabel* m_pWorkspacePane = nullptr;
    CServoPlotPanel* m_pServoPlotPanel = nullptr;
};
