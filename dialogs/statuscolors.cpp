#include "dialogs/statuscolors.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace {

const QColor kOpen(0, 130, 0);
const QColor kClosed(200, 0, 0);

}  // namespace

void SetStatusColor(QWidget* pText, bool bOpen)
{
    QPalette palette = pText->palette();
    palette.setColor(QPalette::WindowText, bOpen ? kOpen : kClosed);
    pText->setPalette(palette);
}

bool StatusColorIsOpen(const QWidget* pText)
{
    return pText->palette().color(QPalette::WindowText) == kOpen;
}
