#pragma once

#include <memory>

#include <QEvent>

#include "input/3dmousedriver.h"

class IInputTarget;
class QObject;
class QSocketNotifier;

// A six-axis 3D mouse moves the platform in all six degrees of freedom at
// once: every axis that is pushed runs its movement command with the factor
// |value| / 840; button 9 alone returns the platform to its zero position.
// The other buttons belong to the driver.
//
// The device's events arrive on the user-interface thread: the driver's
// descriptor is watched there, and each event is posted to the main view as
// a message, which the view's pre-dispatch filter hands to FilterMessage.
// When the driver goes away while the program runs, the watch ends quietly.
//
// When no driver or device answers at construction, the message "Could not
// open a 3DxWare device" is shown once; the object stays, closed, and does
// nothing more.
//
// Threads: the user-interface thread only.
class C3DMouse {
public:
    // The message that carries one event to the main view.
    class CMessage : public QEvent {
    public:
        explicit CMessage(const mouse3DEvent& event);
        static QEvent::Type MessageType();
        mouse3DEvent m_event;
    };

    // pView receives the messages; pTarget runs the commands (both are the
    // main view and must outlive this object). Opens the device at once.
    C3DMouse(std::unique_ptr<I3DMouseDriver> pDriver, QObject* pView, IInputTarget* pTarget);
    virtual ~C3DMouse();

    C3DMouse(const C3DMouse&) = delete;
    C3DMouse& operator=(const C3DMouse&) = delete;

    // True when e was a 3D-mouse message, which is then handled and
    // consumed.
    bool FilterMessage(QEvent* e);
    // Turns one event into commands.
    void HandleEvent(const mouse3DEvent& event);

    bool m_bDeviceOpen = false;

private:
    void OnReadable();
    void StopWatching();

    std::unique_ptr<I3DMouseDriver> m_pDriver;
    QObject* m_pView;
    IInputTarget* m_pTarget;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
};

// The one 3D mouse; null when the 3D mouse is off.
extern C3DMouse* the3DMouse;
