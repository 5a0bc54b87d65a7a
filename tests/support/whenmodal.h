#pragma once

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

// Answers the next modal window of type T from the event loop, once it is up:
// the action gets the window and must close it (click a button, accept).
// For code under test that runs a real modal dialog or message box.
template <typename T>
void WhenModalShows(std::function<void(T*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(window);
    });
    timer->start();
}
