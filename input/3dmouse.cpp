#include "input/3dmouse.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "config/messagebox.h"
#include "input/inputtarget.h"
#include "model/motioncore.h"

C3DMouse* the3DMouse = nullptr;

namespace {

// A full push of the cap gives the factor 1.
constexpr float kFullPush = 840.0f;

// The command of each motion value for a negative and a positive value, in
// the order they are given.
struct axisCommands {
    int nValue;  // index into mouse3DEvent::motion: TX, TY, TZ, RX, RY, RZ
    int nNegative;
    int nPositive;
};

constexpr axisCommands kAxisCommands[] = {
    {0, ID_MOVE_LEFT, ID_MOVE_RIGHT},               // TX
    {1, ID_MOVE_DOWN, ID_MOVE_UP},                  // TY
    {2, ID_MOVE_FORWARD, ID_MOVE_BACKWARD},         // TZ
    {5, ID_ROTATE_Z_LEFT, ID_ROTATE_Z_RIGHT},       // RZ
    {4, ID_ROTATE_Y_RIGHT, ID_ROTATE_Y_LEFT},       // RY
    {3, ID_ROTATE_X_BACK, ID_ROTATE_X_FORWARD},     // RX
};

// Button 9, the zero position.
constexpr unsigned long long kZeroButton = 1ull << 9;

}  // namespace

C3DMouse::CMessage::CMessage(const mouse3DEvent& event) : QEvent(MessageType()), m_event(event) {}

QEvent::Type C3DMouse::CMessage::MessageType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

C3DMouse::C3DMouse(std::unique_ptr<I3DMouseDriver> pDriver, QObject* pView, IInputTarget* pTarget)
    : m_pDriver(std::move(pDriver)), m_pView(pView), m_pTarget(pTarget)
{
    the3DMouse = this;
    if (!m_pDriver->Open()) {
        ShowMessage("Could not open a 3DxWare device", MessageIcon::Error, MessageButtons::Ok);
        m_pDriver->Close();
        return;
    }
    m_bDeviceOpen = true;
    const int fd = m_pDriver->Fd();
    if (fd >= 0) {
        m_pNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, m_pNotifier.get(),
                         [this] { OnReadable(); });
    }
}

C3DMouse::~C3DMouse()
{
    StopWatching();
    if (m_bDeviceOpen) {
        m_pDriver->Close();
        m_bDeviceOpen = false;
    }
    // Messages still queued for the view are of no use any more.
    if (m_pView)
        QCoreApplication::removePostedEvents(m_pView, CMessage::MessageType());
    if (the3DMouse == this)
        the3DMouse = nullptr;
}

void C3DMouse::StopWatching()
{
    if (!m_pNotifier)
        return;
    m_pNotifier->setEnabled(false);
    // May be inside the notifier's own signal.
    m_pNotifier.release()->deleteLater();
}

void C3DMouse::OnReadable()
{
    mouse3DEvent event;
    while (m_pDriver->NextEvent(event)) {
        if (m_pView)
            QCoreApplication::postEvent(m_pView, new CMessage(event));
    }
    // A readable socket without an event: the daemon has gone. Stop
    // watching, or the end of the connection would be reported forever.
    if (m_pDriver->ConnectionLost()) {
        StopWatching();
        m_pDriver->Close();
        m_bDeviceOpen = false;
    }
}

bool C3DMouse::FilterMessage(QEvent* e)
{
    if (!e || e->type() != CMessage::MessageType())
        return false;
    HandleEvent(static_cast<CMessage*>(e)->m_event);
    return true;
}

void C3DMouse::HandleEvent(const mouse3DEvent& event)
{
    if (!m_pTarget)
        return;
    if (event.type == mouse3DEvent::Button) {
        if (event.nCurrentButtons == kZeroButton)
            m_pTarget->ExecuteAndRelease(ID_MOVE_CENTER, 1.0f);
        return;
    }
    if (event.type != mouse3DEvent::Motion)
        return;
    for (const axisCommands& axis : kAxisCommands) {
        const int value = event.motion[axis.nValue];
        if (value == 0)
            continue;
        const float fFactor = static_cast<float>(std::abs(value)) / kFullPush;
        m_pTarget->ExecuteAndRelease(value < 0 ? axis.nNegative : axis.nPositive, fFactor);
    }
}
