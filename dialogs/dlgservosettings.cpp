/*
 * Moves the settings of one servo between the model, the fields and the controls. Init fills the
 * list and selects a name, Refresh copies that servo into the fields and shows them, and Apply and
 * Solution read the controls, change the servo inside EditModel and refresh again. The servo is
 * looked up by m_strServo in each step, so no pointer to it is kept between calls and a name that
 * is no longer found just disables the controls.
 */
#include "dialogs/dlgservosettings.h"

#include <mutex>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/dataexchange.h"
#include "dialogs/modelaccess.h"
#include "model/posemath.h"
#include "model/servo.h"
#include "scene/openglfunctions.h"
#include "ui_dlgservosettings.h"

CDlgServoSettings::CDlgServoSettings(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Servoeinstellungen"), parent),
      m_ui(std::make_unique<Ui::CDlgServoSettings>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("dlg%1").arg(IDD));

    connect(m_ui->ctl1122, &QPushButton::clicked, this, &CDlgServoSettings::Apply);
    // The read fetches the new name; Refresh then loads that servo over the other fields, so
    // values typed but not applied are dropped.
    connect(m_ui->ctl1115, &QComboBox::currentIndexChanged, this, [this] {
        const bool bRead = UpdateData(true);
        Refresh(bRead);
    });
    connect(m_ui->ctl1159, &QRadioButton::clicked, this, &CDlgServoSettings::Solution);
    connect(m_ui->ctl1160, &QRadioButton::clicked, this, &CDlgServoSettings::Solution);
}

CDlgServoSettings::~CDlgServoSettings() = default;

void CDlgServoSettings::DoDataExchange(CDataExchange& dx)
{
    dx.ComboText(IDC_SERVO_LIST, m_strServo);
    dx.Float(IDC_ANGLE, m_fAngle);
    // The housing pose is shown to two decimals; a field left as shown
    // keeps its exact value, so "Update" changes only what was typed.
    for (int i = 0; i < 3; ++i)
        dx.Float(IDC_ORIENTATION_A + i, m_orientation[i], 2);
    for (int i = 0; i < 3; ++i)
        dx.Float(IDC_POSITION_X + i, m_position[i], 2);
    dx.Float(IDC_START_ANGLE, m_fStartAngle);
    dx.Float(IDC_ARM_LENGTH, m_fArmLength);
    dx.Radio(IDC_SOLUTION_1, IDC_SOLUTION_2, m_nUsedAngle);
    dx.Float(IDC_LINK_LENGTH, m_fLinkLength);
    dx.Float(IDC_ANGLE_FACTOR, m_fAngleFactor);
}

bool CDlgServoSettings::UpdateData(bool bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

void CDlgServoSettings::setVisible(bool visible)
{
    // Has to be taken before the base call, after which the window counts as visible. Showing a
    // window that is already up keeps the chosen servo.
    const bool bOpening = visible && !isVisible();
    CModelessDialog::setVisible(visible);
    // Every opening starts at the first servo in name order.
    if (bOpening && !m_bInitialising)
        Init();
}

void CDlgServoSettings::Init()
{
    m_bInitialising = true;
    // Puts the fields' numbers over text left from the last time, so the read further down finds
    // numbers again.
    UpdateData(false);
    {
        // Clearing, filling and selecting would each signal an index change and run the read and
        // Refresh on a half-filled list.
        const QSignalBlocker blocker(m_ui->ctl1115);
        m_ui->ctl1115->clear();
        QStringList names;
        ReadModel([&] {
            for (const CServo* servo : theServos)
                names.append(QString::fromStdString(servo->GetName()));
        });
        // The list shows the names sorted, as a sorted list control does.
        names.sort(Qt::CaseInsensitive);
        m_ui->ctl1115->addItems(names);
        m_ui->ctl1115->setCurrentIndex(names.isEmpty() ? -1 : 0);
    }
    // With the signals blocked nothing has fetched the selected name yet; this read puts it into
    // m_strServo for Refresh.
    UpdateData(true);
    Refresh();
    m_bInitialising = false;
}

void CDlgServoSettings::Refresh(bool bRead)
{
    if (bRead)
        UpdateData(true);
    // Stays false when no servo has the name, as with an empty list; the fields then keep their
    // old values and the controls below are disabled.
    bool bFound = false;
    ReadModel([&] {
        if (const CServo* servo = FindServoByName(m_strServo)) {
            bFound = true;
            const Vector3& p = servo->m_position;
            const Vector3& o = servo->m_orientation;
            m_position = {p.x, p.y, p.z};
            m_orientation = {o.x, o.y, o.z};
            m_fAngle = servo->m_fAngle;
            m_fStartAngle = servo->m_fStartAngle;
            m_fArmLength = servo->m_fArmLength;
            m_fLinkLength = servo->m_fLinkLength;
            m_fAngleFactor = servo->m_fAngleFactor;
            // The model counts the solutions from 1, the radio group from 0: 1 selects the first
            // button, 2 the second, and 0 would give -1, no button.
            m_nUsedAngle = servo->m_nUsedAngle - 1;
        }
    });
    UpdateData(false);

    const int controls[] = {IDC_SERVO_LIST, IDC_POSITION_X, IDC_POSITION_X + 1, IDC_POSITION_X + 2,
                            IDC_ORIENTATION_A, IDC_ORIENTATION_A + 1, IDC_ORIENTATION_A + 2,
                            IDC_ANGLE, IDC_START_ANGLE, IDC_ARM_LENGTH, IDC_LINK_LENGTH,
                            IDC_ANGLE_FACTOR, IDC_SOLUTION_1, IDC_SOLUTION_2, IDC_UPDATE};
    for (int id : controls) {
        if (QWidget* control = findChild<QWidget*>(QStringLiteral("ctl%1").arg(id)))
            control->setEnabled(bFound);
    }
    RedrawViews();
}

void CDlgServoSettings::Apply()
{
    const bool bRead = UpdateData(true);
    EditModel([&] {
        if (CServo* servo = FindServoByName(m_strServo)) {
            servo->m_position = {m_position[0], m_position[1], m_position[2]};
            servo->PlaceObjects();
            servo->m_orientation = {m_orientation[0], m_orientation[1], m_orientation[2]};
            servo->PlaceObjects();
            servo->m_fStartAngle = m_fStartAngle;
            servo->m_fArmLength = m_fArmLength;
            servo->m_fLinkLength = m_fLinkLength;
            // This typed angle remains when ComputeAngle finds the pose out of reach. ComputeAngle
            // comes last because it has to work with the position, orientation and lengths stored
            // above.
            servo->SetAngle(m_fAngle);
            servo->m_fAngleFactor = m_fAngleFactor;
            // Reachable: the computed angle replaces the typed one.
            servo->ComputeAngle();
        }
    });
    // Runs after the edit has ended and reads the servo back, so the angle field shows the
    // computed value.
    Refresh(bRead);
    RedrawViews();
}

void CDlgServoSettings::Solution()
{
    const bool bRead = UpdateData(true);
    EditModel([&] {
        if (CServo* servo = FindServoByName(m_strServo)) {
            // Back to counting from 1: the second button gives 1 here and 2 in the servo. No other
            // field is applied, and Refresh replaces what was typed in them with the servo's
            // values.
            servo->m_nUsedAngle = m_nUsedAngle + 1;
            servo->ComputeAngle();
        }
    });
    RedrawViews();
    Refresh(bRead);
}

void CDlgServoSettings::accept()
{
    Apply();
}

void CDlgServoSettings::done(int result)
{
    // Cancel reads the fields as they stand, though nothing is applied.
    UpdateData(true);
    CModelessDialog::done(result);
    RedrawViews();
}

void CDlgServoSettings::RedrawViews()
{
    if (theOpenGLFunctions)
        theOpenGLFunctions->RedrawViews();
}
