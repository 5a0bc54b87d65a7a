#include "app/qtscreenlayout.h"

#include <QGuiApplication>
#include <QScreen>

std::vector<QRect> CQtScreenLayout::Screens() const
{
    std::vector<QRect> screens;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        screens.push_back(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens.push_back(screen->availableGeometry());
    }
    return screens;
}
