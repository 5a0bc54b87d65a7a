#include "dialogs/dlgconfigkeyboard.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "input/autoresetevent.h"
#include "input/keytranslation.h"
#include "ui_dlgconfigkeyboard.h"

bool theKeyboardDialogOpen = false;

namespace {

QString ControlName(int nControl)
{
    return QStringLiteral("ctl%1").arg(nControl);
}

}  // namespace

CDlgConfigKeyboard::CDlgConfigKeyboard(QWidget* parent)
    : CModelessDialog(IDD, QString::fromUtf8("Tastaturkonfiguration"), parent),
      m_ui(std::make_unique<Ui::CDlgConfigKeyboard>())
{
    m_ui->setupUi(this);
    for (int i = 0; i < KEY_BINDING_COUNT; ++i) {
        m_fields[i] = findChild<QLineEdit*>(ControlName(theKeyBindingTable[i].nField));
        auto* button = findChild<QPushButton*>(ControlName(theKeyBindingTable[i].nButton));
        const int nField = theKeyBindingTable[i].nField;
        connect(button, &QPushButton::clicked, this, [this, nField] { BeginCapture(nField); });
    }
    connect(m_ui->ctl3, &QPushButton::clicked, this, &CDlgConfigKeyboard::OnNew);
    connect(m_ui->ctl1, &QPushButton::clicked, this, &CDlgConfigKeyboard::accept);
    connect(m_ui->ctl2, &QPushButton::clicked, this, &CDlgConfigKeyboard::reject);
}

CDlgConfigKeyboard::~CDlgConfigKeyboard()
{
    StopCaptureSequence();
    qApp->removeEventFilter(this);
}

void CDlgConfigKeyboard::accept()
{
    m_bPersist = m_ui->ctl1187->isChecked();
    theKeyBindings = m_workingBindings;
    if (m_bPersist)
        SaveKeyBindings();
    done(Accepted);
}

void CDlgConfigKeyboard::done(int result)
{
    m_bPersist = false;
    StopCaptureSequence();
    EndCapture();
    m_bWorkingLoaded = false;
    CModelessDialog::done(result);
}

bool CDlgConfigKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    if (m_nCaptureField == 0 && !m_bSequenceAdvancing)
        return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    // Pause reaches the program's stop shortcut as in every other window,
    // and the field goes on waiting for a movement key.
    if (WindowsKeyCode(*keyEvent) == KEY_EMERGENCY_STOP)
        return false;
    // The key goes to the waiting field, so it must not trigger a shortcut
    // either.
    event->accept();
    if (event->type() == QEvent::ShortcutOverride)
        return true;
    // A held key would otherwise fill the following fields of a sequence.
    if (keyEvent->isAutoRepeat())
        return true;
    // A key without a number would look like an empty entry: keep waiting.
    const int nKey = WindowsKeyCode(*keyEvent);
    if (nKey == 0)
        return true;
    if (m_nCaptureField == 0)
        m_typedAhead.push_back(nKey);
    else
        StoreKey(nKey);
    return true;
}

void CDlgConfigKeyboard::showEvent(QShowEvent* event)
{
    CModelessDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (!m_bWorkingLoaded) {
        m_workingBindings = theKeyBindings;
        m_bWorkingLoaded = true;
    }
    for (QLineEdit* field : m_fields)
        field->setFrame(true);
    ShowKeyNames();
    m_ui->ctl1187->setChecked(m_bPersist);
    qApp->installEventFilter(this);
}

void CDlgConfigKeyboard::hideEvent(QHideEvent* event)
{
    CModelessDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    // Closed by the frame's toggle as well: no worker waits on for a window
    // that is gone.
    StopCaptureSequence();
    EndCapture();
    qApp->removeEventFilter(this);
}

QLineEdit* CDlgConfigKeyboard::Field(int nField) const
{
    if (nField < IDC_FIRST_FIELD || nField > IDC_LAST_FIELD)
        return nullptr;
    return m_fields[nField - IDC_FIRST_FIELD];
}

void CDlgConfigKeyboard::ShowKeyNames()
{
    for (int i = 0; i < KEY_BINDING_COUNT; ++i)
        m_fields[i]->setText(KeyName(m_workingBindings[i]));
}

void CDlgConfigKeyboard::MarkField(int nField, bool bMarked)
{
    QLineEdit* field = Field(nField);
    if (!field)
        return;
    if (bMarked) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, Qt::red);
        field->setPalette(palette);
    } else {
        field->setPalette(QPalette());
    }
}

void CDlgConfigKeyboard::BeginCapture(int nField)
{
    MarkField(m_nCaptureField, false);
    m_nCaptureField = nField;
    MarkField(nField, true);
}

void CDlgConfigKeyboard::EndCapture()
{
    MarkField(m_nCaptureField, false);
    m_nCaptureField = 0;
}

void CDlgConfigKeyboard::StoreKey(int nKey)
{
    const int nField = m_nCaptureField;
    m_workingBindings[nField - IDC_FIRST_FIELD] = nKey;
    EndCapture();
    ShowKeyNames();
    Field(nField)->setFrame(false);
    if (IsCaptureSequenceRunning()) {
        m_bSequenceAdvancing = m_nSequenceField < IDC_LAST_FIELD;
        theKeyCaptureEvent.SetEvent();
    }
}

void CDlgConfigKeyboard::OnNew()
{
    m_workingBindings.fill(0);
    m_bWorkingLoaded = true;
    EndCapture();
    ShowKeyNames();
    // A sequence still running is given up; the new one starts at the top.
    StartCaptureSequence();
}

void CDlgConfigKeyboard::StartCaptureSequence()
{
    StopCaptureSequence();
    m_bStopCapture = false;
    // A signal left over from a capture outside the sequence must not skip
    // its first field.
    theKeyCaptureEvent.ResetEvent();
    const unsigned nSequence = ++m_nSequence;
    // Keys typed before the first field is marked belong to it.
    m_nSequenceField = 0;
    m_bSequenceAdvancing = true;
    m_pCaptureThread = std::make_unique<std::thread>([this, nSequence] { RunCaptureSequence(nSequence); });
}

void CDlgConfigKeyboard::StopCaptureSequence()
{
    m_bSequenceAdvancing = false;
    m_typedAhead.clear();
    if (!m_pCaptureThread)
        return;
    // The worker waits on the event only, so it ends as soon as it wakes.
    m_bStopCapture = true;
    theKeyCaptureEvent.SetEvent();
    m_pCaptureThread->join();
    m_pCaptureThread.reset();
    theKeyCaptureEvent.ResetEvent();
    ++m_nSequence;
}

void CDlgConfigKeyboard::RunCaptureSequence(unsigned nSequence)
{
    for (int nField = IDC_FIRST_FIELD; nField <= IDC_LAST_FIELD && !m_bStopCapture; ++nField) {
        QMetaObject::invokeMethod(
            this, [this, nSequence, nField] { OnSequenceField(nSequence, nField); }, Qt::QueuedConnection);
        theKeyCaptureEvent.Wait();
    }
    QMetaObject::invokeMethod(this, [this, nSequence] { OnSequenceEnded(nSequence); }, Qt::QueuedConnection);
}

void CDlgConfigKeyboard::OnSequenceField(unsigned nSequence, int nField)
{
    if (nSequence != m_nSequence)
        return;
    m_nSequenceField = nField;
    m_bSequenceAdvancing = false;
    BeginCapture(nField);
    if (!m_typedAhead.empty()) {
        const int nKey = m_typedAhead.front();
        m_typedAhead.erase(m_typedAhead.begin());
        StoreKey(nKey);
    }
}

void CDlgConfigKeyboard::OnSequenceEnded(unsigned nSequence)
{
    if (nSequence != m_nSequence || !m_pCaptureThread)
        return;
    m_pCaptureThread->join();
    m_pCaptureThread.reset();
    m_bSequenceAdvancing = false;
    m_typedAhead.clear();
}
