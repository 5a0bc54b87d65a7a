#include "app/qtmessagebox.h"

#include <cstdio>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "app/namedwindows.h"
#include "config/faultlog.h"
#include "resources/strings.h"

namespace {

QMessageBox::Icon ToQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error:       return QMessageBox::Critical;
    case MessageIcon::Warning:     return QMessageBox::Warning;
    case MessageIcon::Question:    return QMessageBox::Question;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::None:        return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

MessageAnswer Fallback(const std::string& text, MessageButtons buttons)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
}

}  // namespace

MessageAnswer CQtMessageBox::ShowModal(const std::string& text, MessageIcon icon, MessageButtons buttons)
{
    // Over the window the user works in (a dialog whose field was refused),
    // else over the main window while it is shown. When the box closes, the
    // window manager hands the keys back to the box's owner: with the main
    // window as owner, the next keys meant for the dialog's field would
    // move the machine.
    QWidget* owner = QApplication::activeWindow();
    if (!owner || !owner->isVisible())
        owner = qobject_cast<QWidget*>(LookupNamedWindow("m_pMainWnd"));
    if (owner && !owner->isVisible())
        owner = nullptr;

    QMessageBox box(ToQtIcon(icon), QString::fromUtf8(LoadStringResource(IDR_MAINFRAME)),
                    QString::fromStdString(text), QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    if (buttons != MessageButtons::Ok) {
        QPushButton* yes = box.addButton(QString::fromUtf8("&Ja"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QString::fromUtf8("&Nein"), QMessageBox::NoRole);
        box.setDefaultButton(buttons == MessageButtons::YesNoDefaultNo ? no : yes);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    QPushButton* ok = box.addButton(QString::fromUtf8("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return MessageAnswer::Ok;
}

MessageAnswer CQtMessageBox::Show(const std::string& text, MessageIcon icon, MessageButtons buttons)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app))
        return Fallback(text, buttons);
    // At once, from the thread that failed: the box may wait for its turn.
    if (icon == MessageIcon::Error || icon == MessageIcon::Warning)
        LogFault(text);
    if (QThread::currentThread() == app->thread())
        return ShowModal(text, icon, buttons);

    if (buttons == MessageButtons::Ok) {
        QMetaObject::invokeMethod(app, [text, icon, buttons] { ShowModal(text, icon, buttons); },
                                  Qt::QueuedConnection);
        return MessageAnswer::Ok;
    }
    // The worker needs the answer; see the header for when this may wait.
    MessageAnswer answer = MessageAnswer::No;
    QMetaObject::invokeMethod(app, [&answer, text, icon, buttons] { answer = ShowModal(text, icon, buttons); },
                              Qt::BlockingQueuedConnection);
    return answer;
}
