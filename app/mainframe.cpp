#include "app/mainframe.h"

#include <algorithm>

#include <poll.h>

#include <QCloseEvent>
#include <QFileDialog>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include "app/appmotionoutput.h"
#include "app/lockkeys.h"
#include "app/namedwindows.h"
#include "app/servoplotpanel.h"
#include "app/workspaceowner.h"
#include "app/workspacepanel.h"
#include "config/inifile.h"
#include "config/messagebox.h"
#include "link/serialcom.h"
#include "link/servocommands.h"
#include "model/motioncore.h"
#include "model/servo.h"
#include "plots/scriptpreviewwindow.h"
#include "recorder/script.h"
#include "resources/strings.h"
#include "scene/openglfunctions.h"
#include "scene/openglscene.h"

namespace {

// The idle refresh of update states and lock lights.
constexpr int kIdlePeriodMs = 100;
// One drain takes at most this much before the event loop gets its turn
// again, so a controller that floods the line cannot freeze the window: a
// bound on bytes for junk, and on keypad messages, each of which may run a
// move. What is left stays in the line's buffer; the watch fires again on
// the next turn of the loop. 32 messages is more than the line carries
// between two frames (about 190 presses a second at 9600 baud).
constexpr std::size_t kMaxDrainBytes = 64 * 1024;
constexpr std::size_t kMaxDrainMessages = 32;

std::function<bool()> theScriptExistsHook;

// The line reports a hang-up or an error (the device or its peer is gone).
bool LineHungUp(int fd)
{
    if (fd < 0)
        return true;
    pollfd pfd{fd, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool OnUserInterfaceThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The render context finds the frame through this lookup.
IMainFrame* LookupMainFrame()
{
    return dynamic_cast<IMainFrame*>(LookupNamedWindow("m_pCMainFrame"));
}

}  // namespace

CMainFrame::CMainFrame(CSerialCom& link)
    : QMainWindow(nullptr),
      m_dlgPlattformSettings(link, this),
      m_dlgServoSettings(this),
      m_dlgObjectSettings(this),
      m_dlgLightSettings(this),
      m_dlgSceneNavigation(this),
      m_dlgStrgServoTester(link, this),
      m_dlgStrgSettings(link, this),
      m_dlgNetwork(this),
      m_dlgSceneSettings(this),
      m_dlgConfigKeyboard(this),
      m_dlgConfigJoystick(this),
      m_dlgInfo3DMaus(this),
      m_dlgError3D(this),
      m_wndView2A(156),
      m_wndView2B(155),
      m_link(link),
      m_wndStatusBar(new QStatusBar(this)),
      m_wndToolBar(new QToolBar(this)),
      m_wndMoveBar(new QToolBar(this)),
      m_pPollTimer(new QTimer(this)),
      m_pIdleTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("CMainFrame"));
    theNamedWindows().RegisterNamedWindow("m_pMainWnd", this, 0, std::string());
    theNamedWindows().RegisterNamedWindow("m_pMainWnd", this, 0, "CMainFrame");
    SetMainFrameLookup(&LookupMainFrame);

    m_remoteKeypad.SetHandler([this](const std::string& text) { HandleRemoteMessage(text); });
    // The connection dialog shows what the controller sends while it is open.
    connect(this, &CMainFrame::SerialBytesReceived, &m_dlgStrgSettings,
            [this](const QByteArray& bytes) { m_dlgStrgSettings.AppendReceived(bytes.constData(), static_cast<std::size_t>(bytes.size())); });

    m_pPollTimer->setInterval(kPollPeriodMs);
    m_pPollTimer->setObjectName(QStringLiteral("timer%1").arg(kPollTimerId));
    connect(m_pPollTimer, &QTimer::timeout, this, &CMainFrame::OnPollTimer);
    m_pIdleTimer->setInterval(kIdlePeriodMs);
    connect(m_pIdleTimer, &QTimer::timeout, this, [this] {
        UpdateCommandUI();
        UpdateIndicators();
        UpdateLinePane();
    });

    // A writer thread that finds the device gone closes the link and calls
    // this from its own thread: the timer change is queued, never waited
    // for, and follows the link's state when it runs.
    m_link.SetPollTimerHook([this](bool bRunning) {
        // A ramp needs a start: once the link is open the machine is taken
        // to stand where the model shows it.
        if (bRunning && theMotionCore) {
            m_link.SetLastSentValues(theMotionCore->Read([] {
                std::array<int, 6> values{};
                for (int n = 1; n <= 6; ++n) {
                    if (const CServo* servo = FindServo(n))
                        values[n - 1] = CommandValue(*servo);
                }
                return values;
            }));
        }
        if (OnUserInterfaceThread())
            SetPollTimer(bRunning);
        else
            QMetaObject::invokeMethod(this, [this] { SetPollTimer(m_link.IsOpen()); }, Qt::QueuedConnection);
    });
}

CMainFrame::~CMainFrame()
{
    // The view's destroy handler, while the frame is still whole (when the
    // window was not closed first).
    m_wndView.OnDestroy();
    m_pWorkspace.reset();
    m_link.SetPollTimerHook({});
    // From here on nobody finds the frame; the view and the scene go next.
    theNamedWindows().ClearMainWindow(this);
}

bool CMainFrame::Create()
{
    setWindowTitle(Text(LoadStringResource(IDR_MAINFRAME)));
    CreateMenu();
    CreateStopKey();
    if (theIniFile && theIniFile->KeyExists("keypad", "stop")) {
        const std::string letter = theIniFile->GetString("keypad", "stop");
        if (!letter.empty())
            m_strStopMessage = "K" + letter.substr(0, 1) + "0";
    }

    QWidget* view = m_wndView.Widget(this);
    if (!view)
        return false;
    setCentralWidget(view);
    if (!m_wndView.Create())
        return false;

    // Their results do not matter: 3D mode copes without them.
    m_wndView2A.Create(this);
    m_wndView2B.Create(this);

    if (!CreateToolBar() || !CreateStatusBar() || !CreateMoveBar())
        return false;

    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    addToolBar(Qt::TopToolBarArea, m_wndMoveBar);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    CreateWorkspace();
    CreateServoPlot();

    // The window system's usual first size: three quarters of the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(area.width() * 3 / 4, area.height() * 3 / 4);
        move(area.x() + area.width() / 8, area.y() + area.height() / 8);
    }

    UpdateCommandUI();
    UpdateIndicators();
    m_pIdleTimer->start();
    view->setFocus();
    return true;
}

QAction* CMainFrame::AddAction(const frameCommand& command)
{
    const int nId = command.nId;
    auto* action = new QAction(this);
    action->setObjectName(QStringLiteral("cmd%1").arg(nId));
    action->setData(nId);
    if (command.text)
        action->setText(Text(command.text));
    if (command.prompt)
        action->setStatusTip(Text(command.prompt));
    if (command.tip)
        action->setToolTip(Text(command.tip));
    else if (!command.text && command.prompt)
        action->setToolTip(Text(command.prompt));
    if (command.icon)
        action->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(command.icon))));
    action->setCheckable(command.Tickable());
    // Greyed from the start where its state says so ("&Stopp" without a script).
    if (command.enabled)
        action->setEnabled(command.enabled(*this, nId));
    // No shortcut: the keys in the menu texts ("\tF8") are shown only; the
    // main view handles them, so no action may take them away.
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, [this, nId] { OnCommand(nId); });
    m_actions[nId] = action;
    return action;
}

void CMainFrame::CreateMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menu128"));
    // The menus appear on the bar in the order of their first rows.
    std::map<CommandMenu, QMenu*> menus;
    for (const frameCommand& command : CFrameCommands::Rows()) {
        QAction* action = AddAction(command);
        if (command.menu == CommandMenu::NoMenu)
            continue;
        if (command.menu == CommandMenu::MenuBar) {
            bar->addAction(action);
            continue;
        }
        QMenu*& menu = menus[command.menu];
        if (!menu) {
            menu = bar->addMenu(Text(CFrameCommands::MenuTitle(command.menu)));
            connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
        }
        if (command.bMenuSeparator)
            menu->addSeparator();
        menu->addAction(action);
    }
}

void CMainFrame::CreateStopKey()
{
    // It never releases, however often it is pressed (unlike the command).
    auto* pauseKey = new QShortcut(QKeySequence(Qt::Key_Pause), this);
    pauseKey->setObjectName(QStringLiteral("emergencyStopKey"));
    pauseKey->setContext(Qt::ApplicationShortcut);
    connect(pauseKey, &QShortcut::activated, this, [this] { EmergencyStop(); });
}

void CMainFrame::AddBarButtons(QToolBar* bar, CommandBar which)
{
    for (const frameCommand& command : CFrameCommands::Rows()) {
        if (command.bar != which)
            continue;
        if (command.bBarSeparator)
            bar->addSeparator();
        bar->addAction(Action(command.nId));
    }
}

bool CMainFrame::CreateToolBar()
{
    m_wndToolBar->setObjectName(QStringLiteral("bar128"));
    m_wndToolBar->setWindowTitle(Text("Symbolleiste"));
    m_wndToolBar->setIconSize(QSize(24, 24));
    m_wndToolBar->setMovable(true);
    m_wndToolBar->setFloatable(true);
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    AddBarButtons(m_wndToolBar, CommandBar::ToolBar);
    return true;
}

bool CMainFrame::CreateStatusBar()
{
    m_wndStatusBar->setObjectName(QStringLiteral("ctl59393"));
    setStatusBar(m_wndStatusBar);
    m_pLinePane = new QLabel(m_wndStatusBar);
    m_pLinePane->setObjectName(QStringLiteral("paneLine"));
    m_pLinePane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pLinePane->setToolTip(Text("Serielle Leitung: gesendete Posen pro Sekunde, größter Rückstand der Leitung "
                                 "in der letzten Sekunde, seit dem Verbinden durch neuere ersetzte Posen"));
    m_wndStatusBar->addPermanentWidget(m_pLinePane);
    UpdateLinePane();
    static const char* const kIndicators[] = {"UF", "NUM", "RF"};
    for (int i = 0; i < 3; ++i) {
        auto* pane = new QLabel(Text(kIndicators[i]), m_wndStatusBar);
        pane->setObjectName(QStringLiteral("ind%1").arg(ID_INDICATOR_CAPS + i));
        pane->setAlignment(Qt::AlignCenter);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(pane->text()) + 12);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_pIndicators[i] = pane;
        m_wndStatusBar->addPermanentWidget(pane);
    }
    SetMessageText(Text(LoadStringResource(AFX_IDS_IDLEMESSAGE)));
    return true;
}

bool CMainFrame::CreateMoveBar()
{
    m_wndMoveBar->setObjectName(QStringLiteral("bar142"));
    m_wndMoveBar->setWindowTitle(Text("Bewegungsleiste"));
    m_wndMoveBar->setIconSize(QSize(24, 24));
    m_wndMoveBar->setMovable(true);
    m_wndMoveBar->setFloatable(true);
    m_wndMoveBar->setAllowedAreas(Qt::AllToolBarAreas);
    AddBarButtons(m_wndMoveBar, CommandBar::MoveBar);
    return true;
}

QAction* CMainFrame::Action(int nId) const
{
    const auto it = m_actions.find(nId);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::SetCommandHandler(std::function<bool(int nId)> handler)
{
    m_commandHandler = std::move(handler);
}

void CMainFrame::OnCommand(int nId)
{
    if (const frameCommand* command = CFrameCommands::Find(nId))
        command->run(*this, nId);
    else if (CFrameCommands::InToolBarRange(nId))
        RedrawViews();
    else
        PassToApplication(nId);
    UpdateCommandUI();
}

void CMainFrame::PassToApplication(int nId)
{
    if (m_commandHandler)
        m_commandHandler(nId);
}

void CMainFrame::CreateWorkspace()
{
    m_pWorkspacePanel = new CWorkspacePanel(this);
    addDockWidget(Qt::RightDockWidgetArea, m_pWorkspacePanel);
    // The workspace's volume and progress in a pane of their own, so they
    // never hide the other status texts.
    m_pWorkspacePane = new QLabel(m_wndStatusBar);
    m_pWorkspacePane->setObjectName(QStringLiteral("paneWorkspace"));
    m_pWorkspacePane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pWorkspacePane->setToolTip(Text("Arbeitsraum: Rauminhalt der erreichbaren Positionen"));
    m_wndStatusBar->insertPermanentWidget(0, m_pWorkspacePane);
    m_pWorkspace = std::make_unique<CWorkspaceOwner>();
    m_pWorkspace->SetStatusHandler([this](const QString& text) { m_pWorkspacePane->setText(text); });
    m_pWorkspace->SetRangesHandler([this](const workspaceRanges& ranges) { m_pWorkspacePanel->ShowRanges(ranges); });
    m_pWorkspace->SetRedrawHandler([this] { RedrawViews(); });
    const bool bShown = theOpenGLFunctions && theOpenGLFunctions->IsShown(SHOW_WORKSPACE);
    m_pWorkspacePanel->setVisible(bShown);
    m_pWorkspacePane->setVisible(bShown);
    m_pWorkspace->SetShown(bShown);
    // The platform and the servos have just been loaded with the view.
    m_pWorkspace->GeometryChanged();
}

void CMainFrame::ToggleWorkspace()
{
    const bool bOn = !(theOpenGLFunctions && theOpenGLFunctions->IsShown(SHOW_WORKSPACE));
    // Without a scene there is nothing to show it in.
    if (!theOpenGLFunctions || !theOpenGLFunctions->SetShown(SHOW_WORKSPACE, bOn))
        return;
    if (theIniFile)
        theIniFile->SetInt("SCENE", "workspace_show", bOn ? 1 : 0, true);
    if (m_pWorkspacePanel)
        m_pWorkspacePanel->setVisible(bOn);
    if (m_pWorkspacePane) {
        m_pWorkspacePane->clear();
        m_pWorkspacePane->setVisible(bOn);
    }
    if (m_pWorkspace)
        m_pWorkspace->SetShown(bOn);
    RedrawViews();
}

void CMainFrame::CreateServoPlot()
{
    m_pServoPlotPanel = new CServoPlotPanel(this);
    addDockWidget(Qt::RightDockWidgetArea, m_pServoPlotPanel);
    CServoPlotPanel::source source;
    // The moves record into the program's motion output.
    if (auto* output = theMotionCore ? dynamic_cast<CAppMotionOutput*>(theMotionCore->Output()) : nullptr)
        source.pTrace = &output->ServoTrace();
    source.lineStats = [this] { return m_link.LineStats(); };
    source.stopped = [] { return theMotionCore && theMotionCore->IsStopped(); };
    source.limits = [] { return theMotionCore ? theMotionCore->Limits() : motionLimits{}; };
    m_pServoPlotPanel->SetSource(std::move(source));
    m_pServoPlotPanel->setVisible(theIniFile && theIniFile->GetInt("SCENE", "servoplot_show") > 0);
}

void CMainFrame::ToggleServoPlot()
{
    const bool bOn = m_pServoPlotPanel->isHidden();
    // Written at once like "workspace_show": a recording's switch of the
    // store to the script saves the configuration first.
    if (theIniFile)
        theIniFile->SetInt("SCENE", "servoplot_show", bOn ? 1 : 0, true);
    m_pServoPlotPanel->setVisible(bOn);
}

void CMainFrame::RedrawViews()
{
    if (theOpenGLFunctions)
        theOpenGLFunctions->RedrawViews();
}

void CMainFrame::UpdateCommandUI()
{
    for (const frameCommand& command : CFrameCommands::Rows())
        UpdateState(command);
}

void CMainFrame::UpdateMoveBar()
{
    for (const frameCommand& command : CFrameCommands::Rows()) {
        if (command.bar == CommandBar::MoveBar)
            UpdateState(command);
    }
}

void CMainFrame::UpdateState(const frameCommand& command)
{
    QAction* action = Action(command.nId);
    if (!action)
        return;
    if (command.ticked)
        action->setChecked(command.ticked(*this, command.nId));
    if (command.enabled)
        action->setEnabled(command.enabled(*this, command.nId));
}

void CMainFrame::UpdateIndicators()
{
    lockKeys keys;
    const bool bKnown = ReadLockKeys(keys);
    const bool on[3] = {keys.bCaps, keys.bNum, keys.bScroll};
    static const char* const kTexts[] = {"UF", "NUM", "RF"};
    for (int i = 0; i < 3; ++i) {
        QLabel* pane = m_pIndicators[i];
        if (!pane)
            continue;
        // Where the lights cannot be read the panes stay, greyed.
        pane->setEnabled(bKnown);
        pane->setText(!bKnown || on[i] ? Text(kTexts[i]) : QString());
    }
}

void CMainFrame::UpdateLinePane()
{
    if (!m_pLinePane)
        return;
    const linkStats stats = m_link.LineStats();
    const QString text = QStringLiteral("Leitung: %1/s, %2 ms, %3 ersetzt")
                             .arg(stats.nBatchesPerSecond)
                             .arg(stats.nPeakLagMs)
                             .arg(stats.nReplaced);
    if (m_pLinePane->text() != text)
        m_pLinePane->setText(text);
    // Greyed while not connected.
    m_pLinePane->setEnabled(stats.bOpen);
}

void CMainFrame::SetActiveMove(int nCommand)
{
    m_nActiveMove.store(nCommand);
    // Other threads leave the button to the idle refresh.
    if (OnUserInterfaceThread())
        UpdateMoveBar();
}

int CMainFrame::GetActiveMove() const
{
    return m_nActiveMove.load();
}

QWindow* CMainFrame::StereoView(int nIndex) const
{
    const CView2& view = nIndex == 0 ? m_wndView2A : m_wndView2B;
    return view.windowHandle();
}

void CMainFrame::SetMessageText(const QString& text)
{
    // While the stop holds, no other text may hide it.
    m_wndStatusBar->showMessage(theMotionCore && theMotionCore->IsStopped() ? IdleText() : text);
}

QString CMainFrame::MessageText() const
{
    return m_wndStatusBar->currentMessage();
}

bool CMainFrame::event(QEvent* e)
{
    // Pointing at a command shows its prompt; pointing away shows "Bereit".
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        SetMessageText(tip.isEmpty() ? IdleText() : tip);
        return true;
    }
    // The keys belong to the main view whenever the frame is active.
    if (e->type() == QEvent::WindowActivate) {
        if (QWidget* view = centralWidget())
            view->setFocus();
    }
    // The view's activation handler starts and suspends the joystick.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate ||
        e->type() == QEvent::WindowStateChange) {
        const bool bActive = e->type() == QEvent::WindowActivate ||
                             (e->type() == QEvent::WindowStateChange && isActiveWindow());
        m_wndView.OnActivate(bActive, isMinimized());
    }
    // Keys that come to the frame itself (its window has the focus, no widget
    // in it does) go to the view too, Tab included, which would otherwise
    // move the focus.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        QCoreApplication::sendEvent(&m_wndView, e);
        return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    e->accept();
    m_pIdleTimer->stop();
    // The window goes: the view's destroy handler stops the joystick (after
    // its current pass) and closes the 3D mouse while everything is whole.
    m_wndView.OnDestroy();
    // The program ends with its main window, whatever other windows are up.
    // quit(), not exit(): outside the event loop it does nothing, while
    // exit() would make every later modal loop return at once.
    QCoreApplication::quit();
}

void CMainFrame::ToggleSerialConnection()
{
    if (m_link.IsOpen()) {
        m_link.ClosePort();
        return;
    }
    m_link.ClosePort();
    const int port = theIniFile ? theIniFile->GetInt("COM", "port") : 0;
    m_link.OpenPort(port);
}

bool CMainFrame::IsPollTimerRunning() const
{
    return m_pPollTimer->isActive();
}

void CMainFrame::SetPollTimer(bool bRunning)
{
    if (m_pSerialNotifier) {
        m_pSerialNotifier->setEnabled(false);
        // May be inside the notifier's own signal (a write during the drain
        // found the device gone).
        m_pSerialNotifier->deleteLater();
        m_pSerialNotifier = nullptr;
    }
    if (!bRunning) {
        m_pPollTimer->stop();
        UpdateCommandUI();
        return;
    }
    m_pPollTimer->start();
    const int fd = m_link.NativeHandle();
    if (fd >= 0) {
        m_pSerialNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_pSerialNotifier, &QSocketNotifier::activated, this, &CMainFrame::DrainSerial);
    }
    UpdateCommandUI();
}

void CMainFrame::OnPollTimer()
{
    if (!m_link.IsOpen())
        return;
    // A watch that found only a hang-up was switched off; look again.
    if (m_pSerialNotifier && !m_pSerialNotifier->isEnabled())
        m_pSerialNotifier->setEnabled(true);
    DrainSerial();
}

void CMainFrame::DrainSerial()
{
    char buffer[256];
    std::size_t total = 0;
    m_nDrainedMessages = 0;
    while (total < kMaxDrainBytes && m_nDrainedMessages < kMaxDrainMessages) {
        // A byte can end a message (a second ')' hands the last one over
        // again), so reading no more bytes than messages are still allowed
        // keeps the bound exact without holding bytes back in the frame.
        const std::size_t nWant = std::min(sizeof buffer, kMaxDrainMessages - m_nDrainedMessages);
        const std::size_t n = m_link.ReadAvailable(buffer, nWant);
        if (n == 0)
            break;
        total += n;
        m_remoteKeypad.Feed(buffer, n);
        emit SerialBytesReceived(QByteArray(buffer, static_cast<qsizetype>(n)));
    }
    // Readable without a byte can mean a hang-up (controller gone): then
    // stop watching until the next tick instead of spinning on it.
    if (total == 0 && m_pSerialNotifier && LineHungUp(m_link.NativeHandle()))
        m_pSerialNotifier->setEnabled(false);
}

void CMainFrame::HandleRemoteMessage(const std::string& text)
{
    ++m_nDrainedMessages;
    if (text == m_strStopMessage) {
        EmergencyStop();
        return;
    }
    const CRemoteKeypad::message message = CRemoteKeypad::Decode(text);
    // Only a press leaves a button pressed: a release or any other text
    // (an unknown key's release, garbage, an empty message) leaves none.
    if (message.kind == CRemoteKeypad::Kind::Press)
        ExecuteCommand(message.nCommand, 1.0f);
    else
        SetActiveMove(0);
}

QString CMainFrame::IdleText() const
{
    // While the stop holds, the status line keeps saying so.
    if (theMotionCore && theMotionCore->IsStopped())
        return QString::fromStdString(theMotionCore->StopStatusText());
    return Text(LoadStringResource(AFX_IDS_IDLEMESSAGE));
}

void CMainFrame::EmergencyStop()
{
    if (theMotionCore)
        theMotionCore->EmergencyStop();
    // The playback ends; a recording goes on and records nothing new.
    if (CScript* script = theScript.load(); script && script->IsPlayback()) {
        const bool bEndsPlayback = !script->PlaybackFinished();
        ExecuteCommand(ID_RECORD_STOP, 1.0f);
        if (bEndsPlayback && theMotionCore)
            theMotionCore->NoteStopEndedPlayback();
    }
    SetActiveMove(0);
    SetMessageText(IdleText());
    UpdateCommandUI();
}

void CMainFrame::ReleaseEmergencyStop(bool bConfirm)
{
    if (!theMotionCore || !theMotionCore->IsStopped()) {
        UpdateCommandUI();
        return;
    }
    if (bConfirm) {
        const MessageAnswer answer = ShowMessage(
            "Not-Halt aufheben?\n\nDie Maschine bleibt stehen, wo sie ist; die nächste Bewegung "
            "beginnt an dieser Pose.",
            MessageIcon::Question, MessageButtons::YesNoDefaultNo);
        if (answer != MessageAnswer::Yes) {
            UpdateCommandUI();
            return;
        }
    }
    theMotionCore->Release();
    UpdateCommandUI();
}

void CMainFrame::SetFullScreen(bool bOn)
{
    if (m_b3DActive)
        return;
    if (bOn && !m_bFullScreen) {
        // The bars go through their own commands, as if chosen in the menu.
        m_bToolBarWasVisible = !m_wndToolBar->isHidden();
        if (m_bToolBarWasVisible)
            OnCommand(ID_VIEW_TOOLBAR);
        m_bMoveBarWasVisible = !m_wndMoveBar->isHidden();
        if (m_bMoveBarWasVisible)
            OnCommand(ID_VIEW_MOVEBAR);
        m_bStatusBarWasVisible = !m_wndStatusBar->isHidden();
        if (m_bStatusBarWasVisible)
            OnCommand(ID_VIEW_STATUS_BAR);
        m_hSavedMenu = menuBar();
        m_hSavedMenu->hide();
        m_savedStyle = windowState();
        m_savedGeometry = normalGeometry().isValid() ? normalGeometry() : geometry();
        // The window system's full-screen state: maximised over the whole
        // display, without caption and border.
        showFullScreen();
        m_bFullScreen = true;
    } else if (!bOn && m_bFullScreen) {
        if (m_savedStyle & Qt::WindowMaximized) {
            showMaximized();
        } else {
            showNormal();
            setGeometry(m_savedGeometry);
        }
        if (m_hSavedMenu)
            m_hSavedMenu->show();
        m_bFullScreen = false;
        if (m_bToolBarWasVisible)
            OnCommand(ID_VIEW_TOOLBAR);
        if (m_bMoveBarWasVisible)
            OnCommand(ID_VIEW_MOVEBAR);
        if (m_bStatusBarWasVisible)
            OnCommand(ID_VIEW_STATUS_BAR);
    }
    UpdateCommandUI();
    repaint();
}

void CMainFrame::Set3DMode(bool bOn)
{
    if (bOn == m_b3DActive)
        return;
    m_b3DRequested = bOn;
    Apply3DMode();
}

void CMainFrame::Apply3DMode()
{
    if (m_b3DRequested && !m_b3DActive)
        Enter3DMode();
    else
        Leave3DMode();
}

void CMainFrame::SetScreenLayout(const IScreenLayout* pLayout)
{
    m_pScreenLayout = pLayout ? pLayout : &m_qtScreenLayout;
}

void CMainFrame::Enter3DMode()
{
    // The displays are found as the window system would maximise: A at the
    // desktop's origin fills the first display; B moved to A's right edge
    // and maximised fills a second display there, or falls back onto the
    // first when there is none.
    const std::vector<QRect> screens = m_pScreenLayout->Screens();
    const QRect r1 = MaximisedArea(screens, QPoint(0, 0));
    const int w1 = r1.width();
    const int h1 = r1.height();
    const int r1Right = r1.x() + w1;
    const QRect r2 = MaximisedArea(screens, QPoint(r1Right, r1.y()));

    m_wndView2A.setGeometry(r1);
    m_wndView2A.show();
    if (r2.x() < r1Right) {
        m_dlgError3D.adjustSize();
        const int w3 = m_dlgError3D.width();
        m_dlgError3D.move(r1.x() + w1 / 2 - w3 / 2, r1.y() + h1 / 2);
        m_dlgError3D.show();
        m_dlgError3D.repaint();
        m_wndView2A.setGeometry(r1.x(), r1.y(), w1 / 2, h1 / 2);
        m_wndView2B.setGeometry(r1.x() + w1 / 2, r1.y(), w1 / 2, h1 / 2);
    } else {
        m_wndView2B.setGeometry(r2);
    }
    m_wndView2B.show();
    m_wndView2A.raise();
    m_wndView2A.activateWindow();
    m_wndView2A.setFocus();
    hide();
    m_b3DActive = true;
    RedrawViews();
}

void CMainFrame::Leave3DMode()
{
    m_wndView2A.hide();
    m_wndView2B.hide();
    m_dlgError3D.hide();
    show();
    activateWindow();
    m_b3DActive = false;
    RedrawViews();
}

void CMainFrame::SetScriptExistsHook(std::function<bool()> hook)
{
    theScriptExistsHook = std::move(hook);
}

bool CMainFrame::ScriptExists()
{
    return theScriptExistsHook && theScriptExistsHook();
}

void CMainFrame::OpenScriptPreview()
{
    // The recording of the working folder is offered first; any script can
    // be chosen instead. Looking moves nothing.
    const QString path = QFileDialog::getOpenFileName(this, QString::fromUtf8("Aufnahme ansehen"),
                                                      QString::fromLatin1(kScriptFileName),
                                                      QString::fromUtf8("Skripte (*.txt);;Alle Dateien (*)"));
    if (path.isEmpty())
        return;
    ShowScriptPreview(this, path.toStdString(), theMotionCore ? theMotionCore->Limits() : motionLimits{});
}
