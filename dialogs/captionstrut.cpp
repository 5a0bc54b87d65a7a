#include "dialogs/captionstrut.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>

namespace {

// Icon, three buttons and the borders, in lines of the title font: a title
// bar button is a square a little taller than a line.
constexpr int kDecorationLines = 6;

}  // namespace

int CaptionWidth(const QWidget& window)
{
    // Window managers draw captions in bold; where the platform names a
    // title-bar font it is the one the application keeps for that class.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    // A tenth more for window managers whose title font runs wider.
    const int caption = metrics.horizontalAdvance(window.windowTitle());
    return caption + caption / 10 + kDecorationLines * metrics.height();
}

CCaptionStrut::CCaptionStrut(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("captionStrut"));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    if (parent)
        parent->window()->installEventFilter(this);
}

QSize CCaptionStrut::sizeHint() const
{
    return {CaptionWidth(*window()), 0};
}

QSize CCaptionStrut::minimumSizeHint() const
{
    return sizeHint();
}

bool CCaptionStrut::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == window() && (e->type() == QEvent::WindowTitleChange || e->type() == QEvent::FontChange ||
                                e->type() == QEvent::ApplicationFontChange))
        updateGeometry();
    return QWidget::eventFilter(watched, e);
}
