#include "dialogs/dlgconfigjoystick.h"

#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>

#include "dialogs/dataexchange.h"
#include "input/joystick.h"
#include "ui_dlgconfigjoystick.h"

bool theJoystickDialogOpen = false;

CDlgConfigJoystick::CDlgConfigJoystick(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Konfiguration des Joysticks"), parent),
      m_ui(std::make_unique<Ui::CDlgConfigJoystick>())
{
    m_ui->setupUi(this);
    // The period takes digits only.
    m_ui->ctl1205->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_ui->ctl1205));
    connect(m_ui->ctl1, &QPushButton::clicked, this, &CDlgConfigJoystick::accept);
    connect(m_ui->ctl2, &QPushButton::clicked, this, &CDlgConfigJoystick::reject);
}

CDlgConfigJoystick::~CDlgConfigJoystick() = default;

bool CDlgConfigJoystick::DoDataExchange(bool bSave, bool* pOutOfRange)
{
    if (theJoystick) {
        m_fTranslation = theJoystick->m_translationFactor;
        m_fRotation = theJoystick->m_rotationFactor;
        m_nPeriod = theJoystick->m_sleepTime;
    }
    CDataExchange dx(this, bSave);
    dx.Float(IDC_TRANSLATION, m_fTranslation, 0.0f, kMaximumFactor);
    dx.Float(IDC_ROTATION, m_fRotation, 0.0f, kMaximumFactor);
    dx.Int(IDC_PERIOD, m_nPeriod, 0, kMaximumPeriod);
    if (pOutOfRange)
        *pOutOfRange = dx.OutOfRange();
    return !dx.Failed();
}

void CDlgConfigJoystick::showEvent(QShowEvent* event)
{
    CModelessDialog::showEvent(event);
    if (!event->spontaneous())
        DoDataExchange(false);
}

void CDlgConfigJoystick::accept()
{
    // What was read before a field without a number is applied all the
    // same, and the dialog closes. A number out of range is refused whole:
    // the dialog stays open on it and the joystick keeps its values.
    bool bOutOfRange = false;
    if (!DoDataExchange(true, &bOutOfRange) && bOutOfRange)
        return;
    if (theJoystick) {
        theJoystick->m_translationFactor = m_fTranslation;
        theJoystick->m_rotationFactor = m_fRotation;
        theJoystick->m_sleepTime = m_nPeriod;
    }
    CModelessDialog::accept();
}
