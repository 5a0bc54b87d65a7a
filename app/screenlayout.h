#pragma once

#include <vector>

#include <QRect>

// Where the displays lie on the desktop, for 3D mode. The frame asks for the
// layout each time it enters 3D mode; tests hand in a layout of their own
// where the X server cannot offer a second display.
class IScreenLayout {
public:
    virtual ~IScreenLayout() = default;
    // The area a maximised window takes on each display, in desktop
    // coordinates; the first display first.
    virtual std::vector<QRect> Screens() const = 0;
};

// The area a window maximised at point p takes: the display that holds p, or
// the nearest one when none does (a window moved off the desktop is
// maximised on the display nearest to it). Empty without displays.
QRect MaximisedArea(const std::vector<QRect>& screens, QPoint p);
