#include "dialogs/modelessdialog.h"

#include <algorithm>
#include <charconv>

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

#include "config/inifile.h"

CModelessDialog::CModelessDialog(int nTemplate, const QString& caption, QWidget* parent)
    : QDialog(parent), m_nTemplate(nTemplate)
{
    setObjectName(QStringLiteral("dlg%1").arg(nTemplate));
    setWindowTitle(caption);
    setModal(false);
}

void CModelessDialog::OpenWindow()
{
    OpenFlag() = true;
    show();
    raise();
}

void CModelessDialog::CloseWindow()
{
    OpenFlag() = false;
    hide();
}

void CModelessDialog::done(int result)
{
    // Every way the window closes ends here.
    OpenFlag() = false;
    QDialog::done(result);
}

void CModelessDialog::showEvent(QShowEvent* e)
{
    // After the dialog's own placing (centred over its parent), before the
    // window appears, so it never jumps.
    QDialog::showEvent(e);
    if (!e->spontaneous())
        Place();
}

void CModelessDialog::Place()
{
    // Once shown, a hidden window keeps its place, and the user's moves.
    if (m_bPlaced)
        return;
    m_bPlaced = true;

    std::vector<QRect> areas;
    for (QScreen* screen : QGuiApplication::screens())
        areas.push_back(screen->availableGeometry());
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    // Before its first showing the window manager's border of this window is
    // not known yet; it will be that of the main window.
    QSize frame = size();
    if (main)
        frame += main->frameGeometry().size() - main->size();

    if (theIniFile) {
        const std::optional<QPoint> saved =
            dialogplace::Parse(theIniFile->GetString(kPlacesSection, objectName().toStdString()));
        if (saved && dialogplace::Reachable(QRect(*saved, frame), areas)) {
            MoveFrame(*this, *saved, main);
            return;
        }
    }
    if (!main)
        return;
    const QRect mainFrame = main->frameGeometry();
    QScreen* screen = main->screen();
    MoveFrame(*this, dialogplace::Beside(mainFrame, frame, screen ? screen->availableGeometry() : mainFrame), main);
}

void CModelessDialog::MoveFrame(QWidget& window, const QPoint& place, const QWidget* model)
{
    QPoint client = place;
    if (window.frameGeometry() == window.geometry() && model)
        client += model->geometry().topLeft() - model->frameGeometry().topLeft();
    window.move(client);
}

void CModelessDialog::StorePlace() const
{
    if (!m_bPlaced || !theIniFile)
        return;
    theIniFile->SetString(kPlacesSection, objectName().toStdString(), dialogplace::Format(pos()), true);
}

namespace dialogplace {

namespace {

// The left or top edge that keeps a length inside [lo, lo + room), or lo
// when it does not fit.
int Inside(int edge, int length, int lo, int room)
{
    return std::max(lo, std::min(edge, lo + room - length));
}

}  // namespace

QPoint Beside(const QRect& mainFrame, const QSize& frame, const QRect& area)
{
    const int top = Inside(mainFrame.top(), frame.height(), area.top(), area.height());
    const int right = mainFrame.x() + mainFrame.width();
    if (right >= area.left() && right + frame.width() <= area.x() + area.width())
        return {right, top};
    const int left = mainFrame.x() - frame.width();
    if (left >= area.left() && mainFrame.x() <= area.x() + area.width())
        return {left, top};
    return CentredOver(mainFrame, frame, area);
}

QPoint CentredOver(const QRect& target, const QSize& frame, const QRect& area)
{
    const int x = target.x() + (target.width() - frame.width()) / 2;
    const int y = target.y() + (target.height() - frame.height()) / 2;
    return {Inside(x, frame.width(), area.left(), area.width()), Inside(y, frame.height(), area.top(), area.height())};
}

bool Reachable(const QRect& frame, const std::vector<QRect>& areas)
{
    // The title bar: the top strip, of which a piece wide enough to grab
    // must lie on one display.
    const QRect strip(frame.x(), frame.y(), frame.width(), std::min(frame.height(), 24));
    const int grab = std::min(frame.width(), 60);
    for (const QRect& area : areas) {
        const QRect on = strip.intersected(area);
        if (!on.isEmpty() && on.width() >= grab && on.height() >= std::min(strip.height(), 8))
            return true;
    }
    return false;
}

std::optional<QPoint> Parse(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    auto number = [&](int& value) {
        while (p < end && *p == ' ')
            ++p;
        const auto result = std::from_chars(p, end, value);
        if (result.ec != std::errc())
            return false;
        p = result.ptr;
        while (p < end && *p == ' ')
            ++p;
        return true;
    };
    int x = 0;
    int y = 0;
    if (!number(x) || p == end || *p++ != ',' || !number(y) || p != end)
        return std::nullopt;
    return QPoint(x, y);
}

std::string Format(const QPoint& place)
{
    return std::to_string(place.x()) + "," + std::to_string(place.y());
}

}  // namespace dialogplace
