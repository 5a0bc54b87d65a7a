#include "app/screenlayout.h"

#include <climits>
#include <cstdlib>


QRect MaximisedArea(const std::vector<QRect>& screens, QPoint p)
{
    QRect nearest;
    long best = LONG_MAX;
    for (const QRect& screen : screens) {
        if (screen.contains(p))
            return screen;
        const long dx = p.x() < screen.left() ? screen.left() - p.x() : p.x() > screen.right() ? p.x() - screen.right() : 0;
        const long dy = p.y() < screen.top() ? screen.top() - p.y() : p.y() > screen.bottom() ? p.y() - screen.bottom() : 0;
        const long distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest;
}
