#include "plots/plotfile.h"

#include <algorithm>
#include <cctype>

#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QWidget>

namespace {

bool EndsWith(const std::string& path, const char* ending)
{
    const std::string tail(ending);
    if (path.size() < tail.size())
        return false;
    return std::equal(tail.begin(), tail.end(), path.end() - static_cast<std::ptrdiff_t>(tail.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The widget at its final size with every layout and chart in place, as
// it would be on screen, without showing it: shown, it would be painted
// once more for nothing.
void LayOut(QWidget& widget, QSize size)
{
    widget.ensurePolished();
    widget.resize(size);
    if (QLayout* layout = widget.layout())
        layout->activate();
    for (QLayout* inner : widget.findChildren<QLayout*>())
        inner->activate();
    QCoreApplication::sendPostedEvents();
}

}  // namespace

plotFormat PlotFormatOf(const std::string& path)
{
    if (EndsWith(path, ".svg"))
        return plotFormat::Svg;
    if (EndsWith(path, ".png"))
        return plotFormat::Png;
    return plotFormat::Unknown;
}

bool WritePlotFile(QWidget& widget, const std::string& path, std::string& error, QSize size)
{
    const plotFormat format = PlotFormatOf(path);
    if (format == plotFormat::Unknown) {
        error = path + ": the name must end in .svg or .png";
        return false;
    }
    LayOut(widget, size);

    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = "cannot write " + path + ": " + file.errorString().toStdString();
        return false;
    }
    if (format == plotFormat::Svg) {
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(widget.windowTitle());
        QPainter painter(&generator);
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        widget.render(&painter);
        painter.end();
    } else {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        widget.render(&painter);
        painter.end();
        if (!image.save(&file, "PNG")) {
            error = "cannot write " + path + ": " + file.errorString().toStdString();
            return false;
        }
    }
    if (!file.commit()) {
        error = "cannot write " + path + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}
