/*
 * Shows and edits the scene's display flags and colours in place. Refresh, run by the timer,
 * copies the scene into the fields and the fields into the controls; OnToggle and Colour go the
 * other way, reading the controls and writing one flag or one colour component back. The name in
 * m_strColorName decides which colour the three sliders stand for. m_bUpdating keeps the two
 * directions apart, since the sliders and the list also signal changes made by the program. Close
 * hands the settings to theIniFile.
 */
#include "dialogs/dlgscenesettings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>

#include "config/inifile.h"
#include "dialogs/dataexchange.h"
#include "scene/openglfunctions.h"
#include "scene/openglscene.h"
#include "ui_dlgscenesettings.h"

namespace {

// Null until theOpenGLFunctions exists and has a scene. It is asked anew at each use, so the
// dialog keeps no scene pointer of its own.
COpenGLScene* Scene()
{
    return theOpenGLFunctions ? theOpenGLFunctions->m_pScene.get() : nullptr;
}

void RedrawViews()
{
    if (theOpenGLFunctions)
        theOpenGLFunctions->RedrawViews();
}

struct toggleInfo {
    int nId;
    std::uint32_t bit;
};

// The order must match the members array in Refresh, which pairs field and entry by index: entry
// 0, button 1036, goes with m_nGridXz. OnToggle searches by nId and does not depend on the order.
const toggleInfo kToggles[] = {
    {1036, SHOW_GRID_XZ},    {1035, SHOW_GRID_XY},         {1037, SHOW_GRID_YZ},    {1040, SHOW_MARKERS},
    {1038, SHOW_SERVO_DEBUG}, {1039, SHOW_PLATTFORM_DEBUG}, {1041, SHOW_LINK_DEBUG},
};

// A slider's value as its label shows it: the position is the colour
// component in hundredths.
QString ValueText(int nPosition)
{
    return QStringLiteral("%1 %").arg(nPosition);
}

}  // namespace

CDlgSceneSettings::CDlgSceneSettings(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Szeneneinstellungen"), parent),
      m_pUi(std::make_unique<Ui::CDlgSceneSettings>()),
      m_pTimer(new QTimer(this))
{
    m_pUi->setupUi(this);
    m_pTimer->setObjectName(QStringLiteral("timer%1").arg(IDT_REFRESH));
    m_pTimer->setInterval(kRefreshPeriodMs);
    connect(m_pTimer, &QTimer::timeout, this, &CDlgSceneSettings::Refresh);

    for (const toggleInfo& toggle : kToggles) {
        auto* button = findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(toggle.nId));
        const int nId = toggle.nId;
        // setChecked does not emit clicked, so a refresh that changes a button's state does not
        // come back through OnToggle.
        connect(button, &QAbstractButton::clicked, this, [this, nId] { OnToggle(nId); });
    }
    QSlider* sliders[3] = {m_pUi->ctl24, m_pUi->ctl25, m_pUi->ctl26};
    for (int i = 0; i < 3; ++i) {
        sliders[i]->setRange(0, 100);
        connect(sliders[i], &QSlider::valueChanged, this, [this, i] { Colour(24 + i); });
    }
    // As wide as the widest value, so the sliders keep their length whatever
    // they show.
    for (QLabel* value : {m_pUi->valueRed, m_pUi->valueGreen, m_pUi->valueBlue})
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(ValueText(100)));
    // The list's popup is watched to stop the refresh while it is open.
    m_pUi->ctl1048->view()->window()->installEventFilter(this);
    // The program ends with its main window: what the dialog shows is stored
    // then too, while the scene is still there.
    if (parent)
        parent->installEventFilter(this);
    connect(m_pUi->ctl1048, &QComboBox::currentIndexChanged, this, &CDlgSceneSettings::OnColorSelected);
    connect(m_pUi->ctl1, &QAbstractButton::clicked, this, &QDialog::reject);
}

CDlgSceneSettings::~CDlgSceneSettings() = default;

bool CDlgSceneSettings::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == parent()) {
        // The filter sees the event before the parent handles it, so the values are stored while
        // the dialog is still up. A hidden dialog has already stored them in hideEvent.
        if (e->type() == QEvent::Close && isVisible())
            Close();
        return CModelessDialog::eventFilter(watched, e);
    }
    // The popup may also hide because the dialog itself goes away; the timer stopped by Close must
    // then stay stopped, hence the isVisible test.
    if (e->type() == QEvent::Show)
        m_pTimer->stop();
    else if (e->type() == QEvent::Hide && isVisible())
        m_pTimer->start();
    return CModelessDialog::eventFilter(watched, e);
}

void CDlgSceneSettings::showEvent(QShowEvent* e)
{
    CModelessDialog::showEvent(e);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored; they must not reset the chosen colour.
    if (e->spontaneous())
        return;
    m_pTimer->start();
    m_strColorName = "Szenenhintergrund";
    UpdateData(false);
    UpdateData(true);
    ShowValues();
    Refresh();
}

void CDlgSceneSettings::hideEvent(QHideEvent* e)
{
    CModelessDialog::hideEvent(e);
    if (!e->spontaneous())
        Close();
}

void CDlgSceneSettings::UpdateData(bool bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    dx.Check(1036, m_nGridXz);
    dx.Check(1035, m_nGridXy);
    dx.Check(1037, m_nGridYz);
    dx.Check(1040, m_nMarkers);
    dx.Check(1038, m_nServoDebug);
    dx.Check(1039, m_nPlattformDebug);
    dx.Check(1041, m_nLinkDebug);
    dx.Slider(24, m_sliderPositions[0]);
    dx.Slider(25, m_sliderPositions[1]);
    dx.Slider(26, m_sliderPositions[2]);
    dx.ComboText(1048, m_strColorName);
}

// The pointer leads into the scene itself, so a write through it changes the scene directly.
// Colour also compares the address to learn which lists to build again.
Vector3* CDlgSceneSettings::ChosenColor() const
{
    COpenGLScene* scene = Scene();
    if (!scene)
        return nullptr;
    if (m_strColorName == "Szenenhintergrund")
        return &scene->m_backgroundColor;
    if (m_strColorName == "Navigationsmarker")
        return &scene->m_markersColor;
    if (m_strColorName == "Gitternetz_XZ")
        return &scene->m_gridXzColor;
    if (m_strColorName == "Gitternetz_XY")
        return &scene->m_gridXyColor;
    if (m_strColorName == "Gitternetz_YZ")
        return &scene->m_gridYzColor;
    return nullptr;
}

void CDlgSceneSettings::Refresh()
{
    COpenGLScene* scene = Scene();
    if (!scene)
        return;
    const std::uint32_t flags = scene->m_showFlags;
    int* members[] = {&m_nGridXz, &m_nGridXy, &m_nGridYz, &m_nMarkers, &m_nServoDebug, &m_nPlattformDebug, &m_nLinkDebug};
    for (std::size_t i = 0; i < std::size(kToggles); ++i)
        *members[i] = (flags & kToggles[i].bit) ? 1 : 0;
    // Set at each refresh, so choosing another colour switches it off again.
    scene->m_bShowAllMarkers = m_strColorName == "Navigationsmarker";

    Vector3 color;
    if (const Vector3* chosen = ChosenColor())
        color = *chosen;
    // Truncated from the exact product, so 0.29 (stored as 0.28999999) shows
    // 28; in single precision the product would round up to 29.
    m_sliderPositions = {static_cast<int>(static_cast<double>(color.x) * 100.0),
                         static_cast<int>(static_cast<double>(color.y) * 100.0),
                         static_cast<int>(static_cast<double>(color.z) * 100.0)};
    RedrawViews();

    // Moving the sliders signals Colour, which would write the truncated position back: a
    // component of 0.299 gives position 29 and would become 0.29 just by being shown.
    m_bUpdating = true;
    UpdateData(false);
    UpdateData(true);
    m_bUpdating = false;
    ShowValues();
}

void CDlgSceneSettings::ShowValues()
{
    QLabel* values[3] = {m_pUi->valueRed, m_pUi->valueGreen, m_pUi->valueBlue};
    for (int i = 0; i < 3; ++i)
        values[i]->setText(ValueText(m_sliderPositions[i]));
}

void CDlgSceneSettings::OnToggle(int nId)
{
    UpdateData(true);
    COpenGLScene* scene = Scene();
    if (!scene)
        return;
    auto* button = findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(nId));
    // Changes just the clicked button's bit in the current flags, so a flag switched elsewhere
    // since the last refresh is kept.
    for (const toggleInfo& toggle : kToggles) {
        if (toggle.nId != nId)
            continue;
        if (button && button->isChecked())
            scene->m_showFlags |= toggle.bit;
        else
            scene->m_showFlags &= ~toggle.bit;
    }
    RedrawViews();
}

void CDlgSceneSettings::OnColorSelected()
{
    if (m_bUpdating)
        return;
    // The new name has to be read first: Refresh loads the sliders from the colour that
    // m_strColorName names.
    UpdateData(true);
    Refresh();
    if (isVisible())
        m_pTimer->start();
}

void CDlgSceneSettings::Colour(int nSlider)
{
    if (m_bUpdating)
        return;
    UpdateData(true);
    ShowValues();
    COpenGLScene* scene = Scene();
    Vector3* color = ChosenColor();
    const int index = nSlider - 24;
    if (scene && color && index >= 0 && index <= 2) {
        // Position 50 becomes 0.5. Just the moved slider's component is written; the other two
        // keep their exact values, not the truncated ones shown.
        const float value = static_cast<float>(m_sliderPositions[index]) / 100.0f;
        (index == 0 ? color->x : index == 1 ? color->y : color->z) = value;
        // A new marker or grid colour needs its lists built again, with the OpenGL context
        // current; the background has no list. A colour that is not null means Scene() found a
        // scene, so theOpenGLFunctions is set here.
        if (color == &scene->m_markersColor) {
            if (theOpenGLFunctions->MakeCurrent())
                scene->BuildMarkerLists();
        } else if (color != &scene->m_backgroundColor) {
            if (theOpenGLFunctions->MakeCurrent())
                scene->BuildGridLists();
        }
    }
    RedrawViews();
}

// Can run twice at exit, first for the parent's closing and then when the dialog is hidden; the
// second run stores the current values again.
void CDlgSceneSettings::Close()
{
    m_pTimer->stop();
    UpdateData(true);
    COpenGLScene* scene = Scene();
    if (theIniFile) {
        CIniFile& ini = *theIniFile;
        ini.SetInt("SCENE", "grid_xz_show", m_nGridXz ? 1 : 0, true);
        ini.SetInt("SCENE", "grid_xy_show", m_nGridXy ? 1 : 0, true);
        ini.SetInt("SCENE", "grid_yz_show", m_nGridYz ? 1 : 0, true);
        ini.SetInt("SCENE", "plattform_debug", m_nPlattformDebug ? 1 : 0, true);
        ini.SetInt("SCENE", "servo_debug", m_nServoDebug ? 1 : 0, true);
        ini.SetInt("SCENE", "link_debug", m_nLinkDebug ? 1 : 0, true);
        if (scene) {
            // Colours are taken from the scene, not from the sliders, so a component of 0.299 is
            // not cut to 0.29 by storing it.
            ini.SetVector(scene->m_gridXzColor, "SCENE", "grid_xz_color", true);
            ini.SetVector(scene->m_gridXyColor, "SCENE", "grid_xy_color", true);
            ini.SetVector(scene->m_gridYzColor, "SCENE", "grid_yz_color", true);
        }
        ini.SetInt("SCENE", "markers_show", m_nMarkers ? 1 : 0, true);
        if (scene) {
            ini.SetVector(scene->m_markersColor, "SCENE", "markers_color", true);
            ini.SetVector(scene->m_backgroundColor, "SCENE", "background_color", true);
        }
    }
    if (scene)
        scene->m_bShowAllMarkers = false;
    RedrawViews();
}
