/*
 * Copies camera settings between the live scene, four stored viewpoints and a table of standard
 * views, and selects what dragging the mouse does. The scene holds the state; the dialog keeps
 * just the radio choice, which a timer brings in line with the scene while the dialog is open.
 * Stored viewpoints change in memory at once but reach the configuration only in Close, which runs
 * when the dialog is hidden or the main window closes with it open.
 */
#include "dialogs/dlgscenenavigation.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QTimer>

#include "config/inifile.h"
#include "dialogs/dataexchange.h"
#include "scene/openglfunctions.h"
#include "scene/openglscene.h"
#include "ui_dlgscenenavigation.h"

namespace {

// First numbers of consecutive runs of buttons; the offset is the index given to the handler.
// Recall 1050 to 1053 is directly followed by the eight standard views, 1054 to 1061, so neither
// run can grow without renumbering.
constexpr int kFirstMouseButton = 1043;
constexpr int kFirstRecall = 1050;
constexpr int kFirstSet = 1070;
constexpr int kFirstStandard = 1054;

// In the order of the radio buttons. OnMouseChoice goes from index to mode, and Sync searches the
// table for the way back.
const int kMouseModes[3] = {MOUSE_TRANSLATE_PLANE, MOUSE_TRANSLATE_DEPTH, MOUSE_ROTATE};

// The eight standard viewpoints' scene angles: vorn, hinten, links, rechts,
// oben, unten, iso1, iso2.
const Vector3 kStandardAngles[8] = {
    {0, 0, 0}, {180, 0, 0}, {90, 0, 0}, {270, 0, 0}, {0, 90, 0}, {0, -90, 0}, {-45, 45, 0}, {-30, 30, 0},
};

// Entry i belongs to m_viewpoints[i]. Changing the order would store viewpoints under each other's
// sections.
const char* const kViewpointSections[4] = {"SCENE_VP_A", "SCENE_VP_B", "SCENE_VP_C", "SCENE_VP_D"};

// Fetched anew for each use and may be null; callers check it before touching the scene.
COpenGLScene* Scene()
{
    return theOpenGLFunctions ? theOpenGLFunctions->m_pScene.get() : nullptr;
}

void RedrawViews()
{
    if (theOpenGLFunctions)
        theOpenGLFunctions->RedrawViews();
}

}  // namespace

CDlgSceneNavigation::CDlgSceneNavigation(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("SzenenViewpoints"), parent),
      m_pUi(std::make_unique<Ui::CDlgSceneNavigation>()),
      m_pTimer(new QTimer(this))
{
    m_pUi->setupUi(this);
    m_pTimer->setObjectName(QStringLiteral("timer%1").arg(IDT_SYNC));
    m_pTimer->setInterval(kSyncPeriodMs);
    connect(m_pTimer, &QTimer::timeout, this, &CDlgSceneNavigation::Sync);

    auto button = [this](int nId) { return findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(nId)); };
    for (int i = 0; i < 3; ++i)
        connect(button(kFirstMouseButton + i), &QAbstractButton::clicked, this, &CDlgSceneNavigation::OnMouseChoice);
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value, as the loop variable is gone by the time of a click.
        connect(button(kFirstRecall + i), &QAbstractButton::clicked, this, [this, i] { OnRecall(i); });
        connect(button(kFirstSet + i), &QAbstractButton::clicked, this, [this, i] { OnSet(i); });
    }
    for (int i = 0; i < 8; ++i)
        connect(button(kFirstStandard + i), &QAbstractButton::clicked, this, [this, i] { OnStandard(i); });
    connect(m_pUi->ctl1, &QAbstractButton::clicked, this, &QDialog::reject);
    // The program ends with its main window: the viewpoints are stored then
    // too, while the scene is still there.
    if (parent)
        parent->installEventFilter(this);
}

// Stores while the dialog is still open; a hidden one has already done so in hideEvent. The event
// is passed on, so the main window closes as usual.
bool CDlgSceneNavigation::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == parent() && e->type() == QEvent::Close && isVisible())
        Close();
    return CModelessDialog::eventFilter(watched, e);
}

CDlgSceneNavigation::~CDlgSceneNavigation() = default;

void CDlgSceneNavigation::showEvent(QShowEvent* e)
{
    CModelessDialog::showEvent(e);
    // A spontaneous event comes from the window system, for instance on restoring a minimised
    // window. hideEvent ignores its counterpart, so the timer is still running then.
    if (e->spontaneous())
        return;
    m_pTimer->start();
    UpdateData(false);
    Sync();
}

void CDlgSceneNavigation::hideEvent(QHideEvent* e)
{
    CModelessDialog::hideEvent(e);
    if (!e->spontaneous())
        Close();
}

void CDlgSceneNavigation::UpdateData(bool bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    dx.Radio(kFirstMouseButton, kFirstMouseButton + 2, m_nMouseChoice);
}

// Finds the button for the scene's current mode, for example index 2 for MOUSE_ROTATE. A mode
// outside the table, or no scene, leaves -1, which matches no button.
void CDlgSceneNavigation::Sync()
{
    const COpenGLScene* scene = Scene();
    const int mode = scene ? scene->m_mouseMode : MOUSE_NONE;
    m_nMouseChoice = -1;
    for (int i = 0; i < 3; ++i) {
        if (mode == kMouseModes[i])
            m_nMouseChoice = i;
    }
    UpdateData(false);
}

void CDlgSceneNavigation::OnMouseChoice()
{
    UpdateData(true);
    COpenGLScene* scene = Scene();
    if (scene && m_nMouseChoice >= 0 && m_nMouseChoice < 3)
        scene->m_mouseMode = kMouseModes[m_nMouseChoice];
    RedrawViews();
}

// Overwrites the live view without keeping it; a view not stored with OnSet before is lost.
void CDlgSceneNavigation::OnRecall(int nViewpoint)
{
    if (COpenGLScene* scene = Scene()) {
        const Viewpoint& viewpoint = scene->m_viewpoints[nViewpoint];
        scene->m_viewPosition = viewpoint.viewposition;
        scene->m_sceneAngle = viewpoint.sceneangle;
        scene->m_scenePosition = viewpoint.sceneposition;
    }
    RedrawViews();
}

// The reverse of OnRecall. The picture does not change, so no redraw is needed.
void CDlgSceneNavigation::OnSet(int nViewpoint)
{
    if (COpenGLScene* scene = Scene()) {
        Viewpoint& viewpoint = scene->m_viewpoints[nViewpoint];
        viewpoint.viewposition = scene->m_viewPosition;
        viewpoint.sceneangle = scene->m_sceneAngle;
        viewpoint.sceneposition = scene->m_scenePosition;
    }
}

// Sets all three parts, so the result does not depend on the previous view. Button 1058 gives
// index 4 and the angles {0, 90, 0}, the view from above.
void CDlgSceneNavigation::OnStandard(int nIndex)
{
    if (COpenGLScene* scene = Scene()) {
        scene->m_viewPosition = Vector3{0, 0, 30};
        scene->m_scenePosition = Vector3{0, 0, 0};
        scene->m_sceneAngle = kStandardAngles[nIndex];
    }
    RedrawViews();
}

// May run twice, on the main window's close and again on hiding; the second run writes the current
// viewpoints once more. Without a scene or a configuration nothing is stored, but the timer still
// stops.
void CDlgSceneNavigation::Close()
{
    m_pTimer->stop();
    const COpenGLScene* scene = Scene();
    if (scene && theIniFile) {
        for (int i = 0; i < 4; ++i) {
            const Viewpoint& viewpoint = scene->m_viewpoints[i];
            theIniFile->SetVector(viewpoint.viewposition, kViewpointSections[i], "viewposition", true);
            theIniFile->SetVector(viewpoint.sceneangle, kViewpointSections[i], "sceneangle", true);
            theIniFile->SetVector(viewpoint.sceneposition, kViewpointSections[i], "sceneposition", true);
        }
    }
    RedrawViews();
}
