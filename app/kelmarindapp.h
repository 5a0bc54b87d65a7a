#pragma once

#include <memory>

#include "config/inifile.h"
#include "link/serialcom.h"

class CAppMotionOutput;
class CMainFrame;
class CMotionCore;
class CQtPlaybackHost;
class CRecorder;
class CAppNetworkHost;
class CNetworkServer;
class IMessageBox;
class ISound;
class QObject;
class QSocketNotifier;
class QTranslator;

// The application object: owns the configuration store, the serial link,
// the named-window registry, the program's sound output and message boxes,
// and the main frame. One exists while the program runs; it is created after
// the QApplication and destroyed before it.
//
// Start-up (InitInstance): read "Kelmarind.ini"; make the motion core with
// its limits and the recorder; build the main frame (its dialogs and the main view); create
// its windows (the view loads the scene and the key bindings); set the icon;
// show it; 3D mode when asked for; open the serial link when "COM"/"connect"
// is greater than 0.
//
// Shutdown (destructor), in this order: the recorder goes first, while the
// frame and the view still answer a playback's hand-offs: a playback is
// stopped, a recording that was never stopped is dropped; then the main frame
// goes, with it the view, the render context and the scene, which stores
// itself into the configuration; the registry is emptied; the link is
// closed; the sound and message boxes are taken away; the store writes
// "Kelmarind.ini" last.
//
// SIGTERM, SIGINT and SIGHUP close the main window as the user would, so the
// configuration is saved as at a normal exit (InstallSignalHandlers). They
// are watched from the application object's construction to the end of its
// destruction: one that comes while a box waits before the start (the
// working folder's, the configuration's) or at exit (a full disk) ends that
// box and every later one at once, and the program ends; a file that could
// not be written stays as it was.
//
// The program speaks German whatever the system's language: Qt's own texts
// (standard buttons, the edit fields' menus, Qt's dialogs) come from Qt's
// German translation when it is installed (package qt6-translations-l10n).
//
// Windows, while the frame exists: a modal dialog opens centred over the
// picture of the hexapod (the main view, in 3D mode the first stereo view);
// the modeless dialogs place themselves (CModelessDialog), and their places
// are stored into the configuration at exit. In 3D mode Esc leaves it from
// every window of the program that has no modal box or pop-up open, not
// only from the stereo views (a dialog stays open).
//
// Threads: user-interface thread; the motion core it owns is used from every
// thread that moves the platform.
class CKelmarindApp {
public:
    // Without a message box or sound the application uses the real ones
    // (Qt message boxes, the desktop's sounds); tests pass fakes.
    explicit CKelmarindApp(IMessageBox* pMessageBox = nullptr, ISound* pSound = nullptr);
    ~CKelmarindApp();

    CKelmarindApp(const CKelmarindApp&) = delete;
    CKelmarindApp& operator=(const CKelmarindApp&) = delete;

    // False when the main frame's windows cannot be created; the program
    // then ends (the configuration is still written back). A signal during
    // start-up ends it early (true, and Run returns at once); then no
    // configuration is made where there was none.
    bool InitInstance();
    // The event loop, until the main window closes; the exit status.
    int Run();

    // Command 57664: the about box, modal.
    void OnAppAbout();

    // Closes the main window as the user would; the program ends with it.
    void CloseMainWindow();

    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    CMotionCore& MotionCore() const { return *m_pMotionCore; }
    static CKelmarindApp* Instance();

    // Makes SIGTERM, SIGINT and SIGHUP end the program in order. Call first
    // thing in main(): a signal that arrives before the event loop runs is
    // kept and handled as soon as it does.
    static bool InstallSignalHandlers();
    // Whether such a signal came and the event loop has not handled it yet:
    // a long piece of work on the user-interface thread (reading a long
    // script) asks it to stop early. Any thread.
    static bool SignalWaiting();

    // Members in order of construction: the store first, so it is the
    // process-wide store before anything reads the configuration, and is
    // written last.
    CIniFile m_iniFile;
    CSerialCom m_serialCom;

private:
    void CreateMotionCore();
    // Section "limits": the pose bounds to the core, the lever speeds to the
    // link's writer (in command units of each servo).
    void ApplyMotionLimits();
    void CreateRecorder();
    // Section "network": listens as it says; a problem is told once.
    void StartNetwork();
    void DestroyRecorder();
    void WatchSignals();
    // InitInstance's end when a signal came during start-up.
    bool EndBeforeTheStart();
    bool m_bEventLoopRunning = false;
    bool m_bQuitRequested = false;  // a signal came before the event loop ran
    bool m_bConfigurationRead = false;  // "Kelmarind.ini" was there and was read
    void ScheduleScreenshot();
    void InstallTranslation();
    void WatchWindows();

    std::unique_ptr<IMessageBox> m_pOwnMessageBox;
    std::unique_ptr<ISound> m_pOwnSound;
    // The core before the recorder and the frame, which move through it.
    std::unique_ptr<CAppMotionOutput> m_pMotionOutput;
    std::unique_ptr<CMotionCore> m_pMotionCore;
    // The host before the recorder, which uses it until it is gone.
    std::unique_ptr<CQtPlaybackHost> m_pPlaybackHost;
    std::unique_ptr<CRecorder> m_pRecorder;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    // Stopped first at exit: its thread moves through the core and asks the
    // window for the recorder's commands.
    std::unique_ptr<CAppNetworkHost> m_pNetworkHost;
    std::unique_ptr<CNetworkServer> m_pNetwork;
    std::unique_ptr<QSocketNotifier> m_pSignalNotifier;
    std::unique_ptr<QTranslator> m_pQtTranslation;
    // Watches every window of the program (modal placing, Esc in 3D mode);
    // goes before the frame.
    std::unique_ptr<QObject> m_pWindowWatch;
};
