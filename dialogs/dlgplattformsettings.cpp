#include "dialogs/dlgplattformsettings.h"

#include <algorithm>

#include <cmath>
#include <mutex>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "dialogs/dataexchange.h"
#include "dialogs/modelaccess.h"
#include "model/plattform.h"
#include "model/posemath.h"
#include "model/servo.h"
#include "scene/openglfunctions.h"
#include "ui_dlgplattformsettings.h"

namespace {

// Position steps per unit of value: tenths of a centimetre, whole degrees.
constexpr float kStepsPerUnit[6] = {10.0f, 10.0f, 10.0f, 1.0f, 1.0f, 1.0f};
// Slider position of the centre value.
constexpr int kSliderMiddle[6] = {100, 100, 100, 50, 50, 50};
// Twice the middle, which puts the centre value halfway. Either end is then 100 / 10 = 10 units
// away for a position and 50 / 1 = 50 degrees for an angle.
constexpr int kSliderMaximum[6] = {200, 200, 200, 100, 100, 100};
constexpr int kShownDecimals = 2;

}  // namespace

CDlgPlattformSettings::CDlgPlattformSettings(CSerialCom&, QWidget* parent)
    : CDlgPlattformSettings(parent)
{
}

CDlgPlattformSettings::CDlgPlattformSettings(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Plattfomeinstellungen"), parent),
      m_ui(std::make_unique<Ui::CDlgPlattformSettings>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("dlg%1").arg(IDD));

    connect(m_ui->ctl1151, &QPushButton::clicked, this, &CDlgPlattformSettings::Apply);
    // Refresh reads the new index first and then loads that link point's coordinates over the
    // fields.
    connect(m_ui->ctl1152, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    QSlider* sliders[6] = {m_ui->ctl16400, m_ui->ctl16401, m_ui->ctl16402,
                           m_ui->ctl16403, m_ui->ctl16404, m_ui->ctl16405};
    for (int i = 0; i < 6; ++i) {
        // Showing the members never signals (the exchange blocks it), so
        // these are the user's moves only: each step while dragging, and
        // the end of the drag.
        connect(sliders[i], &QSlider::valueChanged, this, [this, i] { Slide(i, false); });
        connect(sliders[i], &QSlider::sliderReleased, this, [this, i] { Slide(i, true); });
    }
    // Created stopped; setVisible starts and stops it.
    m_pFollowTimer = new QTimer(this);
    m_pFollowTimer->setInterval(kFollowPeriodMs);
    connect(m_pFollowTimer, &QTimer::timeout, this, &CDlgPlattformSettings::FollowPose);
}

CDlgPlattformSettings::~CDlgPlattformSettings() = default;

// Only the three positions have a movable centre; angles are centred on 0. With Y centred on 15, a
// value of 17.26 gives 2.26 * 10 + 100 = 122.6 and so position 122. A value that is not a number
// fails the first comparison and goes to the low end.
int CDlgPlattformSettings::SliderPosition(int nSlider, float value) const
{
    const float centre = nSlider < 3 ? m_sliderCentres[nSlider] : 0.0f;
    const float position = (value - centre) * kStepsPerUnit[nSlider] + static_cast<float>(kSliderMiddle[nSlider]);
    // Far outside the slider's range any position shows it at its end; the
    // conversion to int must not overflow.
    if (!(position > -1.0e6f))
        return -1000000;
    if (position > 1.0e6f)
        return 1000000;
    return static_cast<int>(std::trunc(position));
}

// Inverse of SliderPosition except for the fraction lost there: position 122 on Y gives 22 / 10 +
// 15 = 17.2, not the 17.26 it came from.
float CDlgPlattformSettings::SliderValue(int nSlider, int nPosition) const
{
    const float centre = nSlider < 3 ? m_sliderCentres[nSlider] : 0.0f;
    return static_cast<float>(nPosition - kSliderMiddle[nSlider]) / kStepsPerUnit[nSlider] + centre;
}

void CDlgPlattformSettings::DoDataExchange(CDataExchange& dx)
{
    // The pose and the link point are shown to two decimals; a field left
    // as shown keeps its exact value, so "Update" and the sliders move
    // nothing the user did not touch.
    for (int i = 0; i < 3; ++i)
        dx.Float(IDC_POSITION_X + i, m_position[i], kShownDecimals);
    for (int i = 0; i < 3; ++i)
        dx.Float(IDC_ORIENTATION_A + i, m_orientation[i], kShownDecimals);
    // Counts from 0, whereas the platform numbers its link points from 1; hence the + 1 wherever
    // m_nLinkPoint is passed on.
    dx.ComboIndex(IDC_LINKPOINT_LIST, m_nLinkPoint);
    for (int i = 0; i < 3; ++i)
        dx.Float(IDC_LINKPOINT_X + i, m_linkPoint[i], kShownDecimals);
    for (int i = 0; i < 6; ++i)
        dx.Slider(IDC_SLIDER_X + i, m_sliderPositions[i]);
    dx.Float(IDC_INCR_TRANSLATION, m_fIncrTranslation);
    dx.Float(IDC_INCR_ROTATION, m_fIncrRotation);
}

bool CDlgPlattformSettings::UpdateData(bool bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

void CDlgPlattformSettings::setVisible(bool visible)
{
    // Taken before the base call, which changes what isVisible() returns.
    const bool bOpening = visible && !isVisible();
    CModelessDialog::setVisible(visible);
    // Every opening shows the platform as it is now.
    if (bOpening && !m_bInitialising)
        Init();
    if (visible)
        m_pFollowTimer->start();
    else
        m_pFollowTimer->stop();
}

// Typing sets a line edit's modified flag and setText clears it, so showing the values again ends
// the editing state.
bool CDlgPlattformSettings::Editing() const
{
    const QList<QLineEdit*> fields = findChildren<QLineEdit*>();
    return std::any_of(fields.begin(), fields.end(), [](const QLineEdit* field) { return field->isModified(); });
}

// Leaving early because of an edit does not update m_nShownGeneration, so a move made meanwhile is
// shown on the first tick after the editing ends. Refresh need not read the controls, as no field
// was changed.
void CDlgPlattformSettings::FollowPose()
{
    if (!theMotionCore || theMotionCore->Generation() == m_nShownGeneration || Editing())
        return;
    Refresh(false);
}

void CDlgPlattformSettings::Init()
{
    m_bInitialising = true;
    UpdateData(false);
    // Centres Y on 15, so its slider spans 5 to 25. Needed before Refresh computes any slider
    // position.
    m_sliderCentres = {0.0f, 15.0f, 0.0f};
    {
        const QSignalBlocker blocker(m_ui->ctl1152);
        m_ui->ctl1152->setCurrentIndex(0);
    }
    UpdateData(true);
    QSlider* sliders[6] = {m_ui->ctl16400, m_ui->ctl16401, m_ui->ctl16402,
                           m_ui->ctl16403, m_ui->ctl16404, m_ui->ctl16405};
    for (int i = 0; i < 6; ++i) {
        // A new range can push the slider's value inside it and signal a change, which would reach
        // Slide and move the platform merely by opening the dialog.
        const QSignalBlocker blocker(sliders[i]);
        sliders[i]->setRange(0, kSliderMaximum[i]);
    }
    UpdateData(false);
    // The increments are loaded here and not in Refresh, so typed increments survive a refresh
    // until Apply stores them.
    ReadModel([&] {
        m_fIncrTranslation = thePlattform ? thePlattform->m_fIncrTranslation : 0.0f;
        m_fIncrRotation = thePlattform ? thePlattform->m_fIncrRotation : 0.0f;
    });
    // Must come before Refresh, whose first reading would otherwise replace the increments just
    // loaded with the old text of the fields.
    UpdateData(false);
    Refresh();
    m_bInitialising = false;
}

void CDlgPlattformSettings::Refresh(bool bRead)
{
    if (bRead)
        UpdateData(true);

    bool bPlattform = false;
    Vector3 position;
    Vector3 orientation;
    Vector3 linkPoint;
    // Noted before the pose is read. A move falling between the two leaves an older number here,
    // and FollowPose shows the pose once more; in the opposite order that move could be missed.
    if (theMotionCore)
        m_nShownGeneration = theMotionCore->Generation();
    ReadModel([&] {
        if (thePlattform) {
            bPlattform = true;
            position = thePlattform->GetPosition();
            orientation = thePlattform->GetOrientation();
            thePlattform->GetLocalLinkPoint(m_nLinkPoint + 1, linkPoint);
        }
    });

    for (int i = 0; i < 3; ++i) {
        findChild<QWidget*>(QStringLiteral("ctl%1").arg(IDC_POSITION_X + i))->setEnabled(bPlattform);
        findChild<QWidget*>(QStringLiteral("ctl%1").arg(IDC_ORIENTATION_A + i))->setEnabled(bPlattform);
    }
    m_ui->ctl1151->setEnabled(bPlattform);

    if (bPlattform) {
        // Same order as the sliders, X, Y, Z, A, B, C, so one index serves both below.
        const float pose[6] = {position.x, position.y, position.z, orientation.x, orientation.y, orientation.z};
        for (int i = 0; i < 3; ++i) {
            m_position[i] = pose[i];
            m_orientation[i] = pose[3 + i];
        }
        m_linkPoint = {linkPoint.x, linkPoint.y, linkPoint.z};
        UpdateData(false);
        // From the unrounded pose; the sliders hold what lies outside their range at their ends.
        for (int i = 0; i < 6; ++i)
            m_sliderPositions[i] = SliderPosition(i, pose[i]);
        UpdateData(false);
        // Takes back the positions the sliders really hold: a far value computed as 1000000 comes
        // back as the slider's end, for example 200.
        UpdateData(true);
        UpdateData(false);
        RedrawViews();
    }
    UpdateData(false);
}

void CDlgPlattformSettings::Apply()
{
    const bool bRead = UpdateData(true);
    // The link point goes in before the pose, so the move that follows already finds the new one.
    EditModel([&] {
        if (thePlattform) {
            thePlattform->SetLocalLinkPoint(m_nLinkPoint + 1, {m_linkPoint[0], m_linkPoint[1], m_linkPoint[2]});
            thePlattform->m_fIncrTranslation = m_fIncrTranslation;
            thePlattform->m_fIncrRotation = m_fIncrRotation;
        }
    });
    // The pose takes the motion core's path for moves rather than a plain edit. Refresh afterwards
    // reads the platform again, so the fields show the resulting pose and not just the typed one.
    MoveFromDialog([&] {
        if (thePlattform) {
            thePlattform->SetPosition({m_position[0], m_position[1], m_position[2]});
            thePlattform->SetOrientation({m_orientation[0], m_orientation[1], m_orientation[2]});
        }
    });
    Refresh(bRead);
    RedrawViews();
}

void CDlgPlattformSettings::Slide(int nSlider, bool bEnd)
{
    const bool bRead = UpdateData(true);
    MoveFromDialog([&] {
        if (thePlattform && nSlider >= 0 && nSlider < 6) {
            // The end of a drag, or a click on the handle that moved
            // nothing, applies the edits as they stand: a value typed there
            // goes to the platform, not back to the old one. The slider's
            // own component is in its edit already, or lies beyond the
            // slider's end and must stay.
            if (!bEnd) {
                const float value = SliderValue(nSlider, m_sliderPositions[nSlider]);
                if (nSlider < 3)
                    m_position[nSlider] = value;
                else
                    m_orientation[nSlider - 3] = value;
            }
            thePlattform->SetPosition({m_position[0], m_position[1], m_position[2]});
            thePlattform->SetOrientation({m_orientation[0], m_orientation[1], m_orientation[2]});
        }
    });
    Refresh(bRead);
}

// Leaves out the base call, which would close the dialog.
void CDlgPlattformSettings::accept()
{
    Apply();
}

void CDlgPlattformSettings::done(int result)
{
    CModelessDialog::done(result);
    RedrawViews();
}

void CDlgPlattformSettings::RedrawViews()
{
    if (theOpenGLFunctions)
        theOpenGLFunctions->RedrawViews();
}
