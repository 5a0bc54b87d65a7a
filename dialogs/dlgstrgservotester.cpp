#include "dialogs/dlgstrgservotester.h"

#include <mutex>

#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include "config/inifile.h"
#include "dialogs/dataexchange.h"
#include "dialogs/statuscolors.h"
#include "link/serialcom.h"
#include "link/servocommands.h"
#include "dialogs/modelaccess.h"
#include "model/servo.h"
#include "scene/openglfunctions.h"
#include "ui_dlgstrgservotester.h"

namespace {

constexpr int kFirstSlider = 24;
constexpr int kFirstAngleText = 32;
constexpr int kMissingServoAngle = 95;
constexpr int kPageSize = 10;

void RedrawViews()
{
    if (theOpenGLFunctions)
        theOpenGLFunctions->RedrawViews();
}

// The angle, in whole degrees, at which the servo gets the command value.
int AngleOfValue(const CServo& servo, int nValue)
{
    if (servo.m_fAngleFactor == 0.0f)
        return static_cast<int>(servo.m_fAngle);
    return static_cast<int>((static_cast<float>(nValue) - servo.m_fMinValue) * 90.0f / servo.m_fAngleFactor);
}

}  // namespace

CDlgStrgServoTester::CDlgStrgServoTester(CSerialCom& link, QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Servotester"), parent),
      m_link(link),
      m_pUi(std::make_unique<Ui::CDlgStrgServoTester>()),
      m_pFastTimer(new QTimer(this)),
      m_pSlowTimer(new QTimer(this))
{
    m_pUi->setupUi(this);
    m_pFastTimer->setObjectName(QStringLiteral("timer%1").arg(IDT_FAST));
    m_pFastTimer->setInterval(kFastPeriodMs);
    m_pSlowTimer->setObjectName(QStringLiteral("timer%1").arg(IDT_SLOW));
    m_pSlowTimer->setInterval(kSlowPeriodMs);
    connect(m_pFastTimer, &QTimer::timeout, this, &CDlgStrgServoTester::Refresh);
    connect(m_pSlowTimer, &QTimer::timeout, this, &CDlgStrgServoTester::Refresh);
    connect(m_pUi->ctl1022, &QAbstractButton::clicked, this, &CDlgStrgServoTester::OnConnect);

    // The angle texts are as wide as the widest angle (a sign and three
    // digits) from the start, so a column never widens when an angle gains a
    // digit and the sliders stay where they are.
    for (QLabel* angle : {m_pUi->ctl32, m_pUi->ctl33, m_pUi->ctl34, m_pUi->ctl35, m_pUi->ctl36, m_pUi->ctl37})
        angle->setMinimumWidth(angle->fontMetrics().horizontalAdvance(QStringLiteral("-888")));

    m_sliders = {m_pUi->ctl24, m_pUi->ctl25, m_pUi->ctl26, m_pUi->ctl27, m_pUi->ctl28, m_pUi->ctl29};
    for (int i = 0; i < 6; ++i) {
        m_sliders[i]->setRange(0, kMaxPosition);
        m_sliders[i]->setPageStep(kPageSize);
        connect(m_sliders[i], &QAbstractSlider::actionTriggered, this,
                [this, i](int nAction) { OnSliderAction(i, nAction); });
    }
}

CDlgStrgServoTester::~CDlgStrgServoTester() = default;

int CDlgStrgServoTester::AngleOfPosition(int nIndex, int nPosition)
{
    return nIndex % 2 == 0 ? nPosition : kMaxPosition - nPosition;
}

void CDlgStrgServoTester::showEvent(QShowEvent* e)
{
    CModelessDialog::showEvent(e);
    if (e->spontaneous())
        return;
    m_pSlowTimer->start();
    Refresh();
    int angles[6] = {kMissingServoAngle, kMissingServoAngle, kMissingServoAngle,
                     kMissingServoAngle, kMissingServoAngle, kMissingServoAngle};
    ReadModel([&] {
        for (int i = 0; i < 6; ++i) {
            const CServo* servo = FindServo(i + 1);
            angles[i] = servo ? static_cast<int>(servo->m_fAngle) : kMissingServoAngle;
        }
    });
    for (int i = 0; i < 6; ++i) {
        ShowAngle(i, angles[i]);
        PlaceSlider(i, angles[i]);
    }
}

void CDlgStrgServoTester::hideEvent(QHideEvent* e)
{
    CModelessDialog::hideEvent(e);
    if (e->spontaneous())
        return;
    m_pFastTimer->stop();
    m_pSlowTimer->stop();
}

void CDlgStrgServoTester::ShowAngle(int nIndex, int nAngle)
{
    m_nShownAngles[nIndex] = nAngle;
    CDataExchange dx(this, false);
    dx.Int(kFirstAngleText + nIndex, m_nShownAngles[nIndex]);
}

void CDlgStrgServoTester::PlaceSlider(int nIndex, int nAngle)
{
    m_nSliderAngles[nIndex] = nAngle;
    // Moved by the program, not by the user: no servo command.
    const QSignalBlocker blocker(m_sliders[nIndex]);
    m_sliders[nIndex]->setValue(AngleOfPosition(nIndex, nAngle));
}

void CDlgStrgServoTester::Refresh()
{
    const bool bOpen = m_link.IsOpen();
    if (bOpen && !m_pFastTimer->isActive())
        m_pFastTimer->start();
    m_pUi->ctl1012->setText(QString::fromStdString(bOpen ? "verbunden mit " + m_link.GetPortName()
                                                         : std::string("nicht verbunden")));
    SetStatusColor(m_pUi->ctl1012, bOpen);
    m_pUi->ctl1022->setText(QString::fromUtf8(bOpen ? "Trennen" : "verbinden"));

    QLabel* labels[6] = {m_pUi->ctl16, m_pUi->ctl17, m_pUi->ctl18, m_pUi->ctl19, m_pUi->ctl20, m_pUi->ctl21};
    QLabel* angles[6] = {m_pUi->ctl32, m_pUi->ctl33, m_pUi->ctl34, m_pUi->ctl35, m_pUi->ctl36, m_pUi->ctl37};
    for (int i = 0; i < 6; ++i) {
        m_sliders[i]->setEnabled(bOpen);
        labels[i]->setEnabled(bOpen);
        angles[i]->setEnabled(bOpen);
    }

    FollowServos();
}

void CDlgStrgServoTester::FollowServos()
{
    // A move never waits for the line, so reading under the core's lock
    // holds the window for a moment at most.
    const std::array<int, 6> ramps = m_link.ServoRamps();
    int servoAngles[6] = {};
    int machineAngles[6] = {};
    bool present[6] = {};
    ReadModel([&] {
        for (int i = 0; i < 6; ++i) {
            const CServo* servo = FindServo(i + 1);
            present[i] = servo != nullptr;
            servoAngles[i] = servo ? static_cast<int>(servo->m_fAngle) : 0;
            machineAngles[i] = servo && ramps[i] >= 0 ? AngleOfValue(*servo, ramps[i]) : servoAngles[i];
        }
    });
    for (int i = 0; i < 6; ++i) {
        if (!present[i])
            continue;
        if (servoAngles[i] != m_nSliderAngles[i])
            PlaceSlider(i, servoAngles[i]);
        if (machineAngles[i] != m_nShownAngles[i])
            ShowAngle(i, machineAngles[i]);
    }
}

void CDlgStrgServoTester::OnConnect()
{
    if (m_link.IsOpen()) {
        m_link.ClosePort();
    } else {
        m_link.ClosePort();
        m_link.OpenPort(theIniFile ? theIniFile->GetInt("COM", "port") : 0);
    }
    Refresh();
}

void CDlgStrgServoTester::OnSliderAction(int nIndex, int nAction)
{
    // Steps, pages and dragging count; Home, End and the rest do not.
    switch (nAction) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepAdd:
    case QAbstractSlider::SliderPageStepSub:
    case QAbstractSlider::SliderMove:
        break;
    default:
        return;
    }
    // The position the action leads to (the value follows after this signal).
    const int angle = AngleOfPosition(nIndex, m_sliders[nIndex]->sliderPosition());
    m_nSliderAngles[nIndex] = angle;
    ShowAngle(nIndex, angle);
    bool bSent = false;
    SendFromDialog([&] {
        if (CServo* servo = FindServo(nIndex + 1)) {
            servo->SetAngle(static_cast<float>(angle));
            SendServo(m_link, *servo);
            bSent = true;
        }
    });
    // Within the limits the servo gets there in a ramp: the text shows
    // where it stands.
    if (bSent)
        FollowServos();
    RedrawViews();
}
