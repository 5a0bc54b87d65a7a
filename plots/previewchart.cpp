#include "plots/previewchart.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include <QAreaSeries>
#include <QChart>
#include <QGraphicsRectItem>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

#include "model/motionlimits.h"
#include "plots/heldsteps.h"
#include "plots/seriescolours.h"

namespace {

// The run's time range, with a ramp that ends after the last step; a run of
// one moment still gets an axis.
std::pair<double, double> TimeRange(const scriptPreview& preview)
{
    double end = std::max(preview.fRunTime, preview.steps.empty() ? 0.0 : preview.steps.back().fTime);
    for (const previewStretch& s : preview.ramped)
        end = std::max(end, s.fTo);
    return {0.0, end > 0.0 ? end : 1.0};
}

// Narrowest band drawn: a quarter of a percent of the time axis, three
// pixels on a chart 1200 pixels wide.
double MinBandWidth(const std::pair<double, double>& range)
{
    return (range.second - range.first) / 400.0;
}

QValueAxis* TimeAxis(const std::pair<double, double>& range)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(QStringLiteral("Zeit in s"));
    axis->setRange(range.first, range.second);
    axis->applyNiceNumbers();
    return axis;
}

QValueAxis* ValueAxis(const QString& title, float lo, float hi)
{
    if (!(lo <= hi)) {
        lo = -1.0f;
        hi = 1.0f;
    }
    const float pad = hi > lo ? (hi - lo) * 0.05f : 1.0f;
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(lo - pad, hi + pad);
    axis->applyNiceNumbers();
    return axis;
}

// One curve, thinned and drawn as held steps, with the range of its values.
struct curve {
    QList<QPointF> points;
    float lo = INFINITY;
    float hi = -INFINITY;
};

curve ThinnedCurve(const scriptPreview& preview, int series, std::size_t maxPoints)
{
    curve c;
    // Half the points: each may gain the corner of its step.
    const std::vector<previewPoint> points = ThinSeries(preview.steps, series, maxPoints / 2);
    QList<QPointF> held;
    held.reserve(static_cast<qsizetype>(points.size()));
    for (const previewPoint& p : points) {
        held.append(QPointF(p.fTime, p.fValue));
        c.lo = std::min(c.lo, p.fValue);
        c.hi = std::max(c.hi, p.fValue);
    }
    c.points = HeldSteps(held);
    return c;
}

// Added after the bands, so the curves lie on top of them.
void AddCurve(QChart* chart, const curve& c, const QString& name, const QColor& colour, Qt::PenStyle style,
              QValueAxis* timeAxis, QValueAxis* valueAxis, const char* unit)
{
    auto* line = new QLineSeries;
    line->setName(name);
    line->setProperty(kUnitProperty, QString::fromUtf8(unit));
    // One pixel: the raster engine draws such lines directly, while a wider
    // pen's outline of a dense curve takes seconds to fill.
    QPen pen(colour);
    pen.setWidth(1);
    pen.setStyle(style);
    line->setPen(pen);
    line->replace(c.points);
    chart->addSeries(line);
    line->attachAxis(timeAxis);
    line->attachAxis(valueAxis);
}

// Band edges narrower than this many pixels are widened about their middle.
constexpr double kMinBandPixels = 3.0;

// The bands of stretches of one kind, drawn as rectangles over the plot
// area's height in the chart's own scene. A single area series with a few
// hundred full-height bands takes the raster engine seconds to fill;
// rectangles take microseconds. Beside them an area series without points
// carries their name and colour into the legend and ties them to the axes.
void AddBands(QChart* chart, const std::vector<previewStretch>& stretches, const QString& name, const QColor& colour,
              double minWidth, QValueAxis* timeAxis, QValueAxis* valueAxis)
{
    std::vector<previewStretch> drawn = WidenForDrawing(stretches, minWidth);
    if (drawn.empty())
        return;
    auto* legendSeries = new QAreaSeries(new QLineSeries);
    legendSeries->setName(name);
    legendSeries->setColor(colour);
    legendSeries->setBorderColor(colour);
    chart->addSeries(legendSeries);
    legendSeries->attachAxis(timeAxis);
    legendSeries->attachAxis(valueAxis);

    std::vector<QGraphicsRectItem*> items;
    items.reserve(drawn.size());
    for (const previewStretch& s : drawn) {
        auto* item = new QGraphicsRectItem(chart);
        item->setBrush(colour);
        item->setPen(Qt::NoPen);
        // Over the plot area's background and shades, under the grid, the
        // axes and the curves.
        item->setZValue(1.5);
        item->setToolTip(QStringLiteral("%1\n%2 bis %3 s")
                             .arg(name, QString::number(std::max(s.fFrom, 0.0), 'f', 2),
                                  QString::number(s.fTo, 'f', 2)));
        items.push_back(item);
    }
    auto layOut = [chart, legendSeries, items, drawn = std::move(drawn)] {
        const QRectF plot = chart->plotArea();
        for (std::size_t i = 0; i < items.size(); ++i) {
            double x0 = chart->mapToPosition(QPointF(drawn[i].fFrom, 0.0), legendSeries).x();
            double x1 = chart->mapToPosition(QPointF(drawn[i].fTo, 0.0), legendSeries).x();
            if (x1 - x0 < kMinBandPixels) {
                const double middle = (x0 + x1) / 2.0;
                x0 = middle - kMinBandPixels / 2.0;
                x1 = middle + kMinBandPixels / 2.0;
            }
            // A band at either end of the axis keeps its width inside the
            // plot rather than half of it behind the axis.
            const bool bInside = x1 >= plot.left() && x0 <= plot.right();
            x0 = std::max(x0, plot.left());
            x1 = std::min(x1, plot.right());
            if (bInside && x1 - x0 < kMinBandPixels) {
                if (x0 == plot.left())
                    x1 = std::min(x0 + kMinBandPixels, plot.right());
                else
                    x0 = std::max(x1 - kMinBandPixels, plot.left());
            }
            items[i]->setVisible(x1 > x0);
            items[i]->setRect(QRectF(x0, plot.top(), std::max(x1 - x0, 0.0), plot.height()));
        }
    };
    QObject::connect(chart, &QChart::plotAreaChanged, legendSeries, layOut);
    QObject::connect(timeAxis, &QValueAxis::rangeChanged, legendSeries, layOut);
    layOut();
}

// Every kind of band of a preview: the red ones one series per servo or
// axis, then the orange ramps.
void AddAllBands(QChart* chart, const scriptPreview& preview, QValueAxis* timeAxis, QValueAxis* valueAxis,
                 double minWidth)
{
    std::map<std::pair<int, int>, std::vector<previewStretch>> groups;
    for (const previewStretch& s : preview.unreachable)
        groups[{static_cast<int>(s.issue), s.nDetail}].push_back(s);
    int shade = 0;
    for (const auto& [key, stretches] : groups) {
        // Reds a little apart, so neighbouring bands of two servos still part.
        const QColor red = QColor::fromHsv((360 - 8 * (shade++ % 4)) % 360, 230, 220, 80);
        AddBands(chart, stretches, BandName(stretches.front()), red, minWidth, timeAxis, valueAxis);
    }
    if (!preview.ramped.empty()) {
        previewStretch all{0.0, 0.0, previewIssue::Ramped, 0};
        for (const previewStretch& s : preview.ramped)
            all.nDetail |= s.nDetail;
        AddBands(chart, preview.ramped, BandName(all), QColor(255, 165, 0, 60), minWidth, timeAxis, valueAxis);
    }
}

QChart* NewChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

}  // namespace

QString BandName(const previewStretch& stretch)
{
    switch (stretch.issue) {
    case previewIssue::Unreachable:
        return QStringLiteral("Servo %1 nicht erreichbar").arg(stretch.nDetail);
    case previewIssue::NotFinite:
        return QStringLiteral("ungültige Pose");
    case previewIssue::OutOfBounds:
        return QStringLiteral("Achse %1 außerhalb der Grenzen").arg(QString::fromLatin1(AxisName(stretch.nDetail)));
    case previewIssue::Ramped: {
        QStringList servos;
        for (int n = 0; n < 6; ++n) {
            if (stretch.nDetail & (1 << n))
                servos.append(QString::number(n + 1));
        }
        return QStringLiteral("gebremst: Servo %1").arg(servos.join(QStringLiteral(", ")));
    }
    case previewIssue::None:
        break;
    }
    return QString();
}

QChart* CreatePoseChart(const scriptPreview& preview, std::size_t maxPoints)
{
    QChart* chart = NewChart(QStringLiteral("Lage der Plattform"));
    const auto range = TimeRange(preview);
    static const char* const kNames[6] = {"x", "y", "z", "A", "B", "C"};
    curve curves[6];
    float lo[2] = {INFINITY, INFINITY};
    float hi[2] = {-INFINITY, -INFINITY};
    for (int s = 0; s < 6; ++s) {
        curves[s] = ThinnedCurve(preview, s, maxPoints);
        lo[s / 3] = std::min(lo[s / 3], curves[s].lo);
        hi[s / 3] = std::max(hi[s / 3], curves[s].hi);
    }
    QValueAxis* time = TimeAxis(range);
    QValueAxis* cm = ValueAxis(QStringLiteral("cm"), lo[0], hi[0]);
    QValueAxis* degrees = ValueAxis(QStringLiteral("Grad (−180 bis 180)"), lo[1], hi[1]);
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(cm, Qt::AlignLeft);
    chart->addAxis(degrees, Qt::AlignRight);
    AddAllBands(chart, preview, time, cm, MinBandWidth(range));
    for (int s = 0; s < 6; ++s) {
        AddCurve(chart, curves[s], QString::fromLatin1(kNames[s]), SeriesColour(s),
                 s < 3 ? Qt::SolidLine : Qt::DashLine, time, s < 3 ? cm : degrees, s < 3 ? "cm" : "Grad");
    }
    return chart;
}

QChart* CreateServoChart(const scriptPreview& preview, std::size_t maxPoints)
{
    QChart* chart = NewChart(QStringLiteral("Stellwerte der Servos"));
    const auto range = TimeRange(preview);
    curve curves[6];
    float lo = INFINITY;
    float hi = -INFINITY;
    for (int n = 0; n < 6; ++n) {
        curves[n] = ThinnedCurve(preview, 6 + n, maxPoints);
        lo = std::min(lo, curves[n].lo);
        hi = std::max(hi, curves[n].hi);
    }
    QValueAxis* time = TimeAxis(range);
    QValueAxis* values = ValueAxis(QStringLiteral("Stellwert"), lo, hi);
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);
    AddAllBands(chart, preview, time, values, MinBandWidth(range));
    for (int n = 0; n < 6; ++n)
        AddCurve(chart, curves[n], QStringLiteral("Servo %1").arg(n + 1), SeriesColour(n), Qt::SolidLine, time,
                 values, "");
    return chart;
}
