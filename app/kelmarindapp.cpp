#include "app/kelmarindapp.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>

#include "app/appmotionoutput.h"
#include "app/focusmarkstyle.h"
#include "app/mainframe.h"
#include "app/namedwindows.h"
#include "app/qtmessagebox.h"
#include "config/messagebox.h"
#include "app/qtplaybackhost.h"
#include "dialogs/aboutdlg.h"
#include "dialogs/modelessdialog.h"
#include "app/networkhost.h"
#include "net/networkserver.h"
#include "link/shaperrates.h"
#include "link/servocommands.h"
#include "app/linuxsound.h"
#include "model/motioncore.h"
#include "model/servo.h"
#include "recorder/recorder.h"
#include "scene/openglfunctions.h"

namespace {

CKelmarindApp* theApp = nullptr;

// The signal handler only writes a byte here; the event loop reads it.
int theSignalPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(theSignalPipe[1], &byte, 1);
    errno = saved;
}

// Sees the events of every window of the program before the window does.
class CWindowWatch : public QObject {
public:
    explicit CWindowWatch(CMainFrame& frame) : m_frame(frame) {}

    bool eventFilter(QObject* object, QEvent* e) override
    {
        if (!object->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(object);
        if (e->type() == QEvent::Show)
            return CentreModal(widget, e);
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            return Leave3DMode(widget);
        return false;
    }

private:
    // The picture of the hexapod in desktop coordinates; empty when none is shown.
    QRect HexapodPicture() const
    {
        QWidget* view = m_frame.m_b3DActive ? &m_frame.m_wndView2A : m_frame.centralWidget();
        if (!view || !view->isVisible())
            return {};
        return QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
    }

    bool CentreModal(QWidget* window, QEvent* e)
    {
        if (m_bShowing || e->spontaneous() || !window->isWindow() || window->windowModality() == Qt::NonModal ||
            !qobject_cast<QDialog*>(window))
            return false;
        const QRect picture = HexapodPicture();
        if (picture.isEmpty())
            return false;
        // The dialog's own showing first: a message box takes its size there.
        m_bShowing = true;
        QCoreApplication::sendEvent(window, e);
        m_bShowing = false;
        // Before its first showing the window's border is not known yet; it
        // will be that of the main window.
        QSize frame = window->frameGeometry().size();
        if (frame == window->size())
            frame += m_frame.frameGeometry().size() - m_frame.size();
        QScreen* screen = QGuiApplication::screenAt(picture.center());
        const QRect area = screen ? screen->availableGeometry() : picture;
        CModelessDialog::MoveFrame(*window, dialogplace::CentredOver(picture, frame, area), &m_frame);
        return true;
    }

    bool Leave3DMode(QWidget* widget)
    {
        if (!m_frame.m_b3DActive)
            return false;
        // The stereo views and the main view leave 3D mode themselves; a
        // modal box answers Esc, an open list closes.
        const QWidget* window = widget->window();
        if (window == &m_frame || window == &m_frame.m_wndView2A || window == &m_frame.m_wndView2B ||
            QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return false;
        m_frame.Set3DMode(false);
        return true;
    }

    CMainFrame& m_frame;
    bool m_bShowing = false;
};

}  // namespace

CKelmarindApp::CKelmarindApp(IMessageBox* pMessageBox, ISound* pSound)
{
    theApp = this;
    // Before anything can show a box (the working folder's, the
    // configuration's): a signal then still ends the program.
    WatchSignals();
    InstallTranslation();
    // Before the first window, so every dialog shows where the keys go;
    // once for the process.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())
        && !dynamic_cast<CFocusMarkStyle*>(QApplication::style()))
        QApplication::setStyle(new CFocusMarkStyle);
    if (!pMessageBox) {
        m_pOwnMessageBox = std::make_unique<CQtMessageBox>();
        pMessageBox = m_pOwnMessageBox.get();
    }
    SetMessageBox(pMessageBox);
    if (!pSound) {
        m_pOwnSound = std::make_unique<CLinuxSound>();
        pSound = m_pOwnSound.get();
    }
    SetSound(pSound);
    CreateMotionCore();
}

CKelmarindApp::~CKelmarindApp()
{
    m_pWindowWatch.reset();
    // Kept only when the network was started, so its settings were read.
    const std::optional<networkSettings> network =
        m_pNetwork ? std::optional<networkSettings>(m_pNetwork->Settings()) : std::nullopt;
    if (m_pMainFrame)
        m_pMainFrame->m_dlgNetwork.SetServer(nullptr);
    m_pNetwork.reset();
    m_pNetworkHost.reset();
    DestroyRecorder();
    // The store is the configuration again (no script): the dialogs' places
    // and the network's settings go into it. A configuration that never had
    // the network's section gets it only when the settings were changed.
    if (network && (m_iniFile.SectionExists("network") || !(*network == networkSettings{})))
        WriteNetworkSettings(m_iniFile, *network);
    if (m_pMainFrame) {
        for (const CModelessDialog* dialog : m_pMainFrame->findChildren<CModelessDialog*>())
            dialog->StorePlace();
    }
    // The frame takes the view, the render context and the scene with it;
    // the scene stores itself into theIniFile on the way.
    m_pMainFrame.reset();
    theNamedWindows().Clear();
    m_pMotionCore->SetOutput(nullptr);
    CMainFrame::SetScriptExistsHook({});
    m_serialCom.ClosePort();
    // Saved here as well, while a failure (a full disk) can still be shown
    // in a box; the store writes the same bytes once more as it goes.
    m_iniFile.WriteFile();
    SetSound(nullptr);
    m_pOwnSound.reset();
    SetMessageBox(nullptr);
    m_pOwnMessageBox.reset();
    // Watched until no box can wait any more: a box at exit (a full disk)
    // must not keep the program from ending on a signal.
    m_pSignalNotifier.reset();
    if (theApp == this)
        theApp = nullptr;
    // m_iniFile writes "Kelmarind.ini" as its members go.
}

CKelmarindApp* CKelmarindApp::Instance()
{
    return theApp;
}

bool CKelmarindApp::InitInstance()
{
    m_iniFile.SetFileName("Kelmarind.ini");
    // A missing file was reported; the defaults do.
    m_bConfigurationRead = m_iniFile.ReadFile();
    if (m_bQuitRequested)
        return EndBeforeTheStart();

    CreateRecorder();

    m_pMainFrame = std::make_unique<CMainFrame>(m_serialCom);
    m_pMainFrame->View().SetRecorder(m_pRecorder.get());
    m_pMainFrame->SetCommandHandler([this](int nId) {
        if (nId != ID_APP_ABOUT)
            return false;
        OnAppAbout();
        return true;
    });
    if (!m_pMainFrame->Create())
        return false;
    WatchWindows();
    ApplyMotionLimits();
    if (m_bQuitRequested)
        return EndBeforeTheStart();

    const QIcon icon(QStringLiteral(":/icons/kelmarind.svg"));
    m_pMainFrame->setWindowIcon(icon);
    QApplication::setWindowIcon(icon);

    m_pMainFrame->showNormal();
    m_pMainFrame->repaint();

    if (m_iniFile.GetInt("3D", "init") != 0) {
        m_pMainFrame->m_b3DRequested = true;
        m_pMainFrame->Apply3DMode();
    }

    const int port = m_iniFile.GetInt("COM", "port");
    if (m_iniFile.GetInt("COM", "connect") > 0)
        m_serialCom.OpenPort(port);
    StartNetwork();

    ScheduleScreenshot();
    return true;
}

bool CKelmarindApp::EndBeforeTheStart()
{
    // Ended by a signal before the main window was shown: a configuration
    // that was read is written back as at any end, but none is made where
    // there was none (the user never worked with it).
    if (!m_bConfigurationRead)
        m_iniFile.SetFileName("");
    return true;
}

int CKelmarindApp::Run()
{
    if (m_bQuitRequested)
        return 0;
    m_bEventLoopRunning = true;
    const int result = QApplication::exec();
    m_bEventLoopRunning = false;
    return result;
}

void CKelmarindApp::InstallTranslation()
{
    if (!QCoreApplication::instance())
        return;
    // By name, not by the system's language: the program's own texts are German.
    auto translation = std::make_unique<QTranslator>();
    if (!translation->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translation.get());
    m_pQtTranslation = std::move(translation);
}

void CKelmarindApp::WatchWindows()
{
    m_pWindowWatch = std::make_unique<CWindowWatch>(*m_pMainFrame);
    qApp->installEventFilter(m_pWindowWatch.get());
}

void CKelmarindApp::CreateMotionCore()
{
    m_pMotionOutput = std::make_unique<CAppMotionOutput>(m_serialCom);
    m_pMotionCore = std::make_unique<CMotionCore>(m_pMotionOutput.get());
}

void CKelmarindApp::ApplyMotionLimits()
{
    std::vector<std::string> problems;
    const motionLimits limits = ReadMotionLimits(m_iniFile, problems);
    if (!problems.empty()) {
        std::string text = "Kelmarind.ini, Abschnitt \"limits\":\n";
        for (const std::string& problem : problems)
            text += "\n" + problem;
        text += "\n\nDiese Grenzen werden nicht beachtet.";
        ShowMessage(text, MessageIcon::Warning, MessageButtons::Ok);
    }
    m_pMotionCore->SetLimits(limits);
    std::array<float, 6> angleFactors{};
    m_pMotionCore->Read([&] {
        for (int number = 1; number <= 6; ++number) {
            const CServo* servo = FindServo(number);
            if (!servo)
                break;
            angleFactors[number - 1] = servo->m_fAngleFactor;
        }
        return 0;
    });
    const CServoShaper::Rates rates = ShaperRates(limits, angleFactors);
    m_serialCom.SetShaping(rates);
}

void CKelmarindApp::CreateRecorder()
{
    m_pPlaybackHost = std::make_unique<CQtPlaybackHost>();
    m_pRecorder = std::make_unique<CRecorder>(*m_pPlaybackHost, *m_pMotionCore);
    m_pPlaybackHost->SetRecorder(m_pRecorder.get());
    m_pMotionOutput->SetRecorder(m_pRecorder.get());
    CMainFrame::SetScriptExistsHook([] { return !RecorderIdle(); });
}

void CKelmarindApp::StartNetwork()
{
    m_pNetworkHost = std::make_unique<CAppNetworkHost>(m_pRecorder.get());
    m_pNetwork = std::make_unique<CNetworkServer>(*m_pMotionCore, &m_serialCom, m_pNetworkHost.get());
    m_pMainFrame->m_dlgNetwork.SetServer(m_pNetwork.get());
    const networkSettings settings = ReadNetworkSettings(m_iniFile);
    std::string problem;
    if (settings.Enabled() && !m_pNetwork->Start(settings, problem))
        ShowMessage(problem, MessageIcon::Warning, MessageButtons::Ok);
}

void CKelmarindApp::DestroyRecorder()
{
    if (!m_pRecorder)
        return;
    if (m_pMainFrame)
        m_pMainFrame->View().SetRecorder(nullptr);
    // A finished playback's queued end finds no recorder: the recorder's
    // destructor deals with the script itself.
    m_pPlaybackHost->SetRecorder(nullptr);
    m_pMotionOutput->SetRecorder(nullptr);
    // A move that found the recorder before has finished once the core's
    // lock is free; later moves find none.
    m_pMotionCore->Read([] { return 0; });
    // Stops a playback while the frame and the view still answer its
    // hand-offs (handled here, outside the event loop, until its thread has
    // ended).
    m_pRecorder.reset();
    m_pPlaybackHost.reset();
    CMainFrame::SetScriptExistsHook({});
}

void CKelmarindApp::OnAppAbout()
{
    CAboutDlg dlg(m_pMainFrame.get());
    dlg.exec();
}

void CKelmarindApp::CloseMainWindow()
{
    if (m_pMainFrame)
        m_pMainFrame->close();
    else
        QCoreApplication::quit();
}

bool CKelmarindApp::InstallSignalHandlers()
{
    if (theSignalPipe[0] < 0 && ::pipe2(theSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(sig, &action, nullptr) != 0)
            return false;
    }
    return true;
}

bool CKelmarindApp::SignalWaiting()
{
    if (theSignalPipe[0] < 0)
        return false;
    // The byte stays in the pipe for the event loop to read.
    struct pollfd waiting {theSignalPipe[0], POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN);
}

void CKelmarindApp::WatchSignals()
{
    if (theSignalPipe[0] < 0 || !QCoreApplication::instance())
        return;
    m_pSignalNotifier = std::make_unique<QSocketNotifier>(theSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(m_pSignalNotifier.get(), &QSocketNotifier::activated, m_pSignalNotifier.get(), [this] {
        char bytes[16];
        while (::read(theSignalPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (m_bEventLoopRunning) {
            CloseMainWindow();
            return;
        }
        // Still starting or already ending (a message box waits for the
        // user): closing the window from the box's loop would leave the
        // program running. Every loop ends, and every box after this one
        // returns at once (the application's loop does not run again to
        // clear the request): start-up stops, Run does not begin, and the
        // shutdown goes on without waiting for a click.
        m_bQuitRequested = true;
        QCoreApplication::exit(0);
    });
}

void CKelmarindApp::ScheduleScreenshot()
{
    // A hidden aid for the documentation: KELMARIND_SCREENSHOT=file.png
    // grabs the main window from the screen (the GL view included) once the
    // scene is drawn, then ends the program as the user would.
    const char* path = std::getenv("KELMARIND_SCREENSHOT");
    if (!path || !*path)
        return;
    int delayMs = 1500;
    if (const char* delay = std::getenv("KELMARIND_SCREENSHOT_DELAY"))
        delayMs = std::atoi(delay);
    const QString file = QString::fromLocal8Bit(path);
    // KELMARIND_SCREENSHOT_COMMAND=number first runs that menu command as the
    // user would (a dialog opens) and grabs the window it opened.
    const char* command = std::getenv("KELMARIND_SCREENSHOT_COMMAND");
    const int nCommand = command ? std::atoi(command) : 0;
    if (nCommand != 0) {
        QTimer::singleShot(delayMs / 2, m_pMainFrame.get(), [this, nCommand] {
            if (QAction* action = m_pMainFrame->Action(nCommand))
                action->trigger();
            else
                m_pMainFrame->OnCommand(nCommand);
        });
    }
    QTimer::singleShot(delayMs, m_pMainFrame.get(), [this, file] {
        QWidget* window = m_pMainFrame.get();
        if (QWidget* modal = QApplication::activeModalWidget()) {
            window = modal;
        } else {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top != window && top->isVisible() && qobject_cast<QDialog*>(top))
                    window = top;
            }
        }
        // A dialog draws itself; the main window comes from the screen, where
        // the GL view is.
        // KELMARIND_SCREENSHOT_SCREEN=1 takes the whole screen instead:
        // how the windows share a small one.
        const bool bWholeScreen = std::getenv("KELMARIND_SCREENSHOT_SCREEN") != nullptr;
        QPixmap shot;
        if (bWholeScreen) {
            if (QScreen* screen = m_pMainFrame->screen())
                shot = screen->grabWindow(0);
        } else if (window != m_pMainFrame.get()) {
            shot = window->grab();
        } else if (QScreen* screen = window->screen()) {
            const QRect r = window->frameGeometry();
            shot = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height());
        }
        if (shot.isNull() || !shot.save(file))
            std::fprintf(stderr, "kelmarind: cannot write %s\n", file.toLocal8Bit().constData());
        // A modal dialog's own loop ends first; the program then ends.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        QTimer::singleShot(0, m_pMainFrame.get(), [this] { CloseMainWindow(); });
    });
}
