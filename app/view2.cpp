#include "app/view2.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QMouseEvent>

#include "app/mainframe.h"
#include "app/namedwindows.h"

CView2::CView2(int nTemplate)
    : QWidget(nullptr), m_nTemplate(nTemplate)
{
    setObjectName(QStringLiteral("dlg%1").arg(nTemplate));
    // Movement without a button navigates too (Shift, Ctrl or a held key).
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The render context's picture covers the window; nothing to clear.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

bool CView2::Create(QWidget* parent)
{
    setParent(parent, Qt::Window | Qt::FramelessWindowHint);
    hide();
    return true;
}

QWindow* CView2::MainView()
{
    auto* frame = dynamic_cast<CMainFrame*>(LookupNamedWindow("m_pCMainFrame"));
    return frame ? &frame->View() : nullptr;
}

bool CView2::event(QEvent* e)
{
    QWindow* view = MainView();
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        // Taken here, before the widget's own handling could use Tab to move
        // the focus; the coordinates stay those of this window.
        if (view)
            QCoreApplication::sendEvent(view, e);
        e->accept();
        return true;
    case QEvent::MouseButtonDblClick: {
        // The view knows presses only: a double click is its second press.
        auto* mouse = static_cast<QMouseEvent*>(e);
        QMouseEvent press(QEvent::MouseButtonPress, mouse->position(), mouse->scenePosition(),
                          mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                          mouse->pointingDevice());
        if (view)
            QCoreApplication::sendEvent(view, &press);
        e->accept();
        return true;
    }
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // The main view's activation handling (the joystick polls only while
        // the program is active).
        if (view) {
            QEvent activation(e->type());
            QCoreApplication::sendEvent(view, &activation);
        }
        break;
    case QEvent::FocusIn:
        if (view) {
            QFocusEvent focus(QEvent::FocusIn, static_cast<QFocusEvent*>(e)->reason());
            QCoreApplication::sendEvent(view, &focus);
        }
        break;
    case QEvent::ShortcutOverride:
        // No shortcut may take a key from the view.
        e->accept();
        return true;
    default:
        break;
    }
    return QWidget::event(e);
}

void CView2::paintEvent(QPaintEvent*)
{
    // The main view's paint handling draws every view anew.
    if (QWindow* view = MainView()) {
        QEvent update(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(view, &update);
    }
}
