#include "plots/workspacechart.h"

#include <algorithm>
#include <cmath>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

// A decimal point whatever the locale (as the program writes numbers
// everywhere), and never "-0.00".
QString Number(float value, int decimals)
{
    QString text = QString::number(static_cast<double>(value), 'f', decimals);
    const bool bZero = text.count(QLatin1Char('0')) + text.count(QLatin1Char('.')) == text.size() - 1;
    if (text.startsWith(QLatin1Char('-')) && bZero)
        text.remove(0, 1);
    return text;
}

// Axes first to last - 1 of the ranges as one chart.
QChartView* AxisChart(const workspaceRanges& ranges, int first, const QString& title, const QString& unit,
                      int decimals, QWidget* parent)
{
    static const char* const kAxes[6] = {"x", "y", "z", "A", "B", "C"};
    auto* minus = new QBarSet(QStringLiteral("in Minusrichtung"));
    auto* plus = new QBarSet(QStringLiteral("in Plusrichtung"));
    minus->setColor(QColor(31, 119, 180));
    plus->setColor(QColor(255, 127, 14));
    QStringList categories;
    float extent = 1.0f;
    for (int a = first; a < first + 3; ++a) {
        minus->append(ranges.lo[a]);
        plus->append(ranges.hi[a]);
        categories.append(QStringLiteral("%1: %2 bis %3")
                              .arg(QString::fromLatin1(kAxes[a]), Number(ranges.lo[a], decimals),
                                   Number(ranges.hi[a], decimals)));
        extent = std::max({extent, std::fabs(ranges.lo[a]), std::fabs(ranges.hi[a])});
    }
    // Stacked: the negative set goes down from 0, the positive up, so each
    // axis is one bar from its minimum to its maximum.
    auto* series = new QStackedBarSeries;
    series->append(minus);
    series->append(plus);
    series->setLabelsVisible(true);
    series->setLabelsPrecision(decimals == 0 ? 3 : 4);

    auto* chart = new QChart;
    chart->setTitle(title);
    chart->addSeries(series);
    auto* categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    categoryAxis->setTitleText(QStringLiteral("Achse"));
    auto* valueAxis = new QValueAxis;
    valueAxis->setTitleText(unit);
    valueAxis->setRange(-extent * 1.1, extent * 1.1);
    valueAxis->applyNiceNumbers();
    chart->addAxis(categoryAxis, Qt::AlignBottom);
    chart->addAxis(valueAxis, Qt::AlignLeft);
    series->attachAxis(categoryAxis);
    series->attachAxis(valueAxis);
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

}  // namespace

QWidget* CreateWorkspaceChart(const workspaceRanges& ranges, const Pose& from, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    const QString text = QStringLiteral("Spielraum je Achse ab der Lage x %1, y %2, z %3 cm, A %4, B %5, C %6 Grad")
                             .arg(Number(from.position.x, 2), Number(from.position.y, 2), Number(from.position.z, 2),
                                  Number(from.orientation.x, 1), Number(from.orientation.y, 1),
                                  Number(from.orientation.z, 1));
    auto* heading = new QLabel(text, widget);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* charts = new QHBoxLayout;
    charts->addWidget(AxisChart(ranges, 0, QStringLiteral("Verschieben"), QStringLiteral("cm"), 2, widget));
    charts->addWidget(AxisChart(ranges, 3, QStringLiteral("Drehen"), QStringLiteral("Grad"), 0, widget));
    layout->addLayout(charts, 1);
    return widget;
}
