#include "app/servoplotpanel.h"

#include <algorithm>

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QLabel>
#include <QPen>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

#include "plots/heldsteps.h"
#include "plots/seriescolours.h"

namespace {

using Clock = CServoPlotPanel::Clock;

constexpr double kWindow = CServoPlotPanel::kWindowSeconds;
// The top of the value axis; the stop band reaches it, the bounds marks sit
// between it and the upper end stop, the replaced marks below the lower one.
constexpr int kTop = 210;
constexpr int kBoundsRow = 205;
constexpr int kReplacedRow = 4;
// Every point costs each refresh (the curves move left as time goes on), and
// half a minute across a few hundred pixels shows no more than about one
// point per tenth of a second. So the last second keeps every pose (at most
// kMaxRecent of them) and older stretches keep the newest pose of each tenth.
constexpr auto kRecent = std::chrono::seconds(1);
constexpr std::size_t kMaxRecent = 500;
constexpr auto kThinnedSpacing = std::chrono::milliseconds(100);
// Marks of one kind this close together make one mark that counts them: a
// mover held against a bound drops a pose every few milliseconds.
constexpr auto kDropMarkSpacing = std::chrono::milliseconds(500);
constexpr auto kReplacedMarkSpacing = std::chrono::seconds(1);

long long Tenth(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()) / kThinnedSpacing;
}

QString Number(double value)
{
    // Without the user's locale, as every number of the program.
    return QString::number(value, 'g', 6);
}

QString BoundText(const axisBounds& bounds)
{
    const QString lo = bounds.bMin ? Number(bounds.fMin) : QString();
    const QString hi = bounds.bMax ? Number(bounds.fMax) : QString();
    return lo + QString::fromUtf8("…") + hi;
}

// One number when every servo has the same, else one per servo ("–": none).
QString PerServo(const std::array<float, 6>& values)
{
    if (std::all_of(values.begin(), values.end(), [&](float v) { return v == values[0]; }))
        return Number(values[0]);
    QStringList parts;
    for (float v : values)
        parts << (v > 0 ? Number(v) : QString::fromUtf8("–"));
    return parts.join(QLatin1Char('/'));
}

QString LimitsText(const motionLimits& limits)
{
    QStringList parts;
    if (limits.HasRates()) {
        if (std::any_of(limits.speed.begin(), limits.speed.end(), [](float v) { return v > 0; }))
            parts << QString::fromUtf8("Geschwindigkeit ≤ %1°/s").arg(PerServo(limits.speed));
        if (std::any_of(limits.accel.begin(), limits.accel.end(), [](float v) { return v > 0; }))
            parts << QString::fromUtf8("Beschleunigung ≤ %1°/s²").arg(PerServo(limits.accel));
    }
    QStringList bounds;
    static const char* const kAxes[6] = {"x", "y", "z", "A", "B", "C"};
    for (int a = 0; a < 6; ++a) {
        const axisBounds& b = limits.bounds[a];
        if (b.bMin || b.bMax)
            // One bound is never broken across lines.
            bounds << QString::fromLatin1(kAxes[a]) + QChar(0x00A0) + BoundText(b)
                          + (a < 3 ? QString(QChar(0x00A0)) + QStringLiteral("cm") : QString::fromUtf8("°"));
    }
    if (!bounds.isEmpty())
        parts << QString::fromUtf8("Pose: ") + bounds.join(QStringLiteral(", "));
    if (parts.isEmpty())
        return QString::fromUtf8("Ohne Grenzen (Abschnitt \"limits\")");
    return QString::fromUtf8("Grenzen: ") + parts.join(QStringLiteral("; "));
}

}  // namespace

CServoPlotPanel::CServoPlotPanel(QWidget* parent) : QDockWidget(QString::fromUtf8("Servoverlauf"), parent)
{
    setObjectName(QStringLiteral("servoPlotPanel"));
    // It comes and goes with the view option "Servoverlauf", not on its own.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

    m_pChart = new QChart;
    m_pChart->setMargins(QMargins(2, 2, 2, 2));
    m_pChart->setBackgroundRoundness(0);
    // The chart's own legend takes a line per entry beside the plot (half
    // the panel on a 1366x768 screen) or cuts the names in a single row
    // under it: the legend is a line of text under the chart instead, which
    // wraps as the panel narrows.
    m_pChart->legend()->hide();

    auto* axisX = new QValueAxis(m_pChart);
    axisX->setRange(-kWindow, 0);
    axisX->setTickCount(7);
    axisX->setLabelFormat(QStringLiteral("%d"));
    axisX->setTitleText(QString::fromUtf8("Zeit (s)"));
    auto* axisY = new QValueAxis(m_pChart);
    axisY->setRange(0, kTop);
    axisY->setTickType(QValueAxis::TicksDynamic);
    axisY->setTickAnchor(0);
    axisY->setTickInterval(50);
    axisY->setLabelFormat(QStringLiteral("%d"));
    axisY->setTitleText(QString::fromUtf8("Stellwert"));
    m_pChart->addAxis(axisX, Qt::AlignBottom);
    m_pChart->addAxis(axisY, Qt::AlignLeft);
    auto attach = [&](QAbstractSeries* series) {
        m_pChart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    };

    // Behind everything: the stop band, then the end stops.
    m_pStopEdge = new QLineSeries(this);
    m_pStopBand = new QAreaSeries(m_pStopEdge);
    m_pStopBand->setName(QString::fromUtf8("Not-Halt"));
    m_pStopBand->setBrush(QColor(214, 39, 40, 60));
    m_pStopBand->setPen(Qt::NoPen);
    attach(m_pStopBand);
    for (int value : {kLowEnd, kHighEnd}) {
        auto* stop = new QLineSeries;
        stop->append(-kWindow, value);
        stop->append(0, value);
        stop->setPen(QPen(QColor(0x60, 0x60, 0x60), 1, Qt::DashLine));
        attach(stop);
    }

    for (int s = 0; s < 6; ++s) {
        auto* series = new QLineSeries;
        series->setName(QStringLiteral("Servo %1").arg(s + 1));
        series->setPen(QPen(SeriesColour(s), 1));
        attach(series);
        connect(series, &QLineSeries::hovered, this, &CServoPlotPanel::ShowTip);
        m_pServos[s] = series;
    }

    auto marks = [&](const char* name, QScatterSeries::MarkerShape shape, qreal size, const QColor& colour) {
        auto* series = new QScatterSeries;
        series->setName(QString::fromUtf8(name));
        series->setMarkerShape(shape);
        series->setMarkerSize(size);
        series->setColor(colour);
        series->setBorderColor(colour);
        attach(series);
        connect(series, &QScatterSeries::hovered, this, &CServoPlotPanel::ShowTip);
        return series;
    };
    m_pUnreachable = marks("nicht erreichbar", QScatterSeries::MarkerShapeStar, 14, Qt::black);
    m_pBounds = marks("außer Grenzen", QScatterSeries::MarkerShapeTriangle, 10, QColor(214, 39, 40));
    m_pReplaced = marks("ersetzt", QScatterSeries::MarkerShapeRotatedRectangle, 8, QColor(0x7f, 0x7f, 0x7f));

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    m_pView = new QChartView(m_pChart, body);
    m_pView->setObjectName(QStringLiteral("servoPlot"));
    m_pView->setMinimumSize(420, 260);
    layout->addWidget(m_pView, 1);
    m_pLegend = new QLabel(LegendText(), body);
    m_pLegend->setObjectName(QStringLiteral("servoPlotLegend"));
    m_pLegend->setWordWrap(true);
    QFont legendFont = m_pLegend->font();
    legendFont.setPointSizeF(legendFont.pointSizeF() * 0.9);
    m_pLegend->setFont(legendFont);
    layout->addWidget(m_pLegend);
    m_pNote = new QLabel(body);
    m_pNote->setObjectName(QStringLiteral("servoPlotNote"));
    m_pNote->setWordWrap(true);
    layout->addWidget(m_pNote);
    setWidget(body);
    m_strLimits = LimitsText(motionLimits{});
    ShowNote();

    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kRefreshMs);
    connect(m_pTimer, &QTimer::timeout, this, &CServoPlotPanel::Refresh);
}

CServoPlotPanel::~CServoPlotPanel() = default;

QString CServoPlotPanel::LegendText() const
{
    // Each entry its sign in its colour; no break inside an entry.
    QStringList entries;
    auto entry = [&entries](const char* sign, const QColor& colour, const QString& name) {
        QString text = name.toHtmlEscaped();
        text.replace(QLatin1Char(' '), QStringLiteral("&nbsp;")).replace(QLatin1Char('-'), QStringLiteral("&#8209;"));
        entries << QStringLiteral("<span style=\"color:%1\">%2</span>&nbsp;%3")
                       .arg(colour.name(), QString::fromUtf8(sign), text);
    };
    for (const QLineSeries* servo : m_pServos)
        entry("━", servo->pen().color(), servo->name());
    entry("■", QColor(214, 39, 40), m_pStopBand->name());
    entry("★", m_pUnreachable->color(), m_pUnreachable->name());
    entry("▲", m_pBounds->color(), m_pBounds->name());
    entry("◆", m_pReplaced->color(), m_pReplaced->name());
    return entries.join(QStringLiteral(" &nbsp; "));
}

void CServoPlotPanel::SetSource(source src)
{
    m_source = std::move(src);
    m_nSerial = 0;
    m_bStatsKnown = false;
    m_incoming.reserve(m_source.pTrace ? m_source.pTrace->Capacity() : 0);
}

void CServoPlotPanel::ShowNote()
{
    const QString text = m_bLineOpen ? m_strLimits
                                     : QString::fromUtf8("Nicht verbunden: es wird nichts gesendet. ") + m_strLimits;
    if (m_pNote->text() != text)
        m_pNote->setText(text);
}

QString CServoPlotPanel::Note() const
{
    return m_pNote->text();
}

void CServoPlotPanel::showEvent(QShowEvent* e)
{
    QDockWidget::showEvent(e);
    if (m_source.limits) {
        m_strLimits = LimitsText(m_source.limits());
        ShowNote();
    }
    Refresh();
    m_pTimer->start();
}

void CServoPlotPanel::hideEvent(QHideEvent* e)
{
    m_pTimer->stop();
    // What the line replaced meanwhile is not shown as if it happened at
    // the next look.
    m_bStatsKnown = false;
    QDockWidget::hideEvent(e);
}

void CServoPlotPanel::Refresh()
{
    const Clock::time_point now = Clock::now();
    if (m_source.pTrace) {
        m_incoming.clear();
        m_nSerial = m_source.pTrace->ReadSince(m_nSerial, m_incoming);
        Take(m_incoming);
    }
    TakeLineStats(now);
    FollowStop(now);
    Thin(now);
    Forget(now);
    m_now = now;
    Draw();
}

void CServoPlotPanel::AddMark(std::deque<mark>& marks, const mark& next, Clock::duration spacing)
{
    if (!marks.empty() && marks.back().nServo == next.nServo && next.time - marks.back().time < spacing) {
        marks.back().nCount += next.nCount;
        return;
    }
    marks.push_back(next);
}

void CServoPlotPanel::Take(const std::vector<servoTraceEntry>& entries)
{
    for (const servoTraceEntry& entry : entries) {
        switch (entry.kind) {
        case servoTraceEntry::Kind::Sent:
            m_samples.push_back({entry.time, entry.values});
            break;
        case servoTraceEntry::Kind::Unreachable: {
            // On the servo's curve, where it stayed.
            const int nServo = std::clamp<int>(entry.nServo, 1, 6);
            const int nValue = m_samples.empty() ? (kLowEnd + kHighEnd) / 2 : m_samples.back().values[nServo - 1];
            AddMark(m_unreachable, {entry.time, nValue, nServo, 1}, kDropMarkSpacing);
            break;
        }
        case servoTraceEntry::Kind::OutOfBounds:
            AddMark(m_bounds, {entry.time, kBoundsRow, 0, 1}, kDropMarkSpacing);
            break;
        case servoTraceEntry::Kind::Stop:
            if (m_stops.empty() || !m_stops.back().bOpen)
                m_stops.push_back({entry.time, entry.time, true});
            break;
        case servoTraceEntry::Kind::Release:
            if (!m_stops.empty() && m_stops.back().bOpen) {
                m_stops.back().end = entry.time;
                m_stops.back().bOpen = false;
            }
            break;
        }
    }
}

void CServoPlotPanel::TakeLineStats(Clock::time_point now)
{
    if (!m_source.lineStats)
        return;
    const linkStats stats = m_source.lineStats();
    if (stats.bOpen != m_bLineOpen) {
        m_bLineOpen = stats.bOpen;
        ShowNote();
    }
    // The count starts again when the link opens again.
    if (m_bStatsKnown && stats.nReplaced > m_nReplaced)
        AddMark(m_replaced, {now, kReplacedRow, 0, stats.nReplaced - m_nReplaced}, kReplacedMarkSpacing);
    m_nReplaced = stats.nReplaced;
    m_bStatsKnown = true;
}

void CServoPlotPanel::FollowStop(Clock::time_point now)
{
    // The trace tells when; this catches a stop whose entry the ring no
    // longer holds, and a tick that sees the stop before its entry.
    const bool bStopped = m_source.stopped && m_source.stopped();
    const bool bOpen = !m_stops.empty() && m_stops.back().bOpen;
    if (bStopped && !bOpen) {
        m_stops.push_back({now, now, true});
    } else if (!bStopped && bOpen) {
        m_stops.back().end = now;
        m_stops.back().bOpen = false;
    }
    if (!m_stops.empty() && m_stops.back().bOpen)
        m_stops.back().end = now;
}

void CServoPlotPanel::Thin(Clock::time_point now)
{
    const Clock::time_point recent = now - kRecent;
    std::size_t end = m_nThinned;
    while (end < m_samples.size() && (m_samples[end].time < recent || m_samples.size() - end > kMaxRecent))
        ++end;
    // The newest pose of each tenth of a second stays.
    std::size_t write = m_nThinned;
    for (std::size_t i = m_nThinned; i < end; ++i) {
        if (write > 0 && Tenth(m_samples[write - 1].time) == Tenth(m_samples[i].time))
            m_samples[write - 1] = m_samples[i];
        else
            m_samples[write++] = m_samples[i];
    }
    m_samples.erase(m_samples.begin() + static_cast<std::ptrdiff_t>(write),
                    m_samples.begin() + static_cast<std::ptrdiff_t>(end));
    m_nThinned = write;
}

void CServoPlotPanel::Forget(Clock::time_point now)
{
    const Clock::time_point horizon = now - std::chrono::seconds(kWindowSeconds);
    // One sample older than the window stays: the curves enter at its left edge.
    while (m_samples.size() >= 2 && m_samples[1].time <= horizon) {
        m_samples.pop_front();
        if (m_nThinned > 0)
            --m_nThinned;
    }
    for (std::deque<mark>* marks : {&m_unreachable, &m_bounds, &m_replaced}) {
        while (!marks->empty() && marks->front().time < horizon)
            marks->pop_front();
    }
    while (!m_stops.empty() && !m_stops.front().bOpen && m_stops.front().end < horizon)
        m_stops.pop_front();
}

double CServoPlotPanel::X(Clock::time_point t) const
{
    return std::chrono::duration<double>(t - m_now).count();
}

void CServoPlotPanel::Draw()
{
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(m_samples.size()) + 1);
    for (int s = 0; s < 6; ++s) {
        points.clear();
        for (const sample& entry : m_samples)
            points.append(QPointF(X(entry.time), entry.values[s]));
        // The servo holds its last value until the next pose.
        if (!m_samples.empty())
            points.append(QPointF(0, m_samples.back().values[s]));
        m_pServos[s]->replace(HeldSteps(points));
    }
    auto drawMarks = [&](const std::deque<mark>& marks, QScatterSeries* series) {
        points.clear();
        for (const mark& m : marks)
            points.append(QPointF(X(m.time), m.nValue));
        series->replace(points);
    };
    drawMarks(m_unreachable, m_pUnreachable);
    drawMarks(m_bounds, m_pBounds);
    drawMarks(m_replaced, m_pReplaced);
    points.clear();
    for (const stopSpan& span : m_stops) {
        const double x0 = std::max(X(span.begin), -kWindow - 1);
        const double x1 = span.bOpen ? 0.0 : X(span.end);
        points << QPointF(x0, 0) << QPointF(x0, kTop) << QPointF(x1, kTop) << QPointF(x1, 0);
    }
    m_pStopEdge->replace(points);
}

QString CServoPlotPanel::TipAt(double x) const
{
    const auto offset = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(x));
    const Clock::time_point t = m_now + offset;
    QStringList lines;
    lines << (x > -0.05 ? QString::fromUtf8("jetzt") : QString::fromUtf8("vor %1 s").arg(QString::number(-x, 'f', 1)));
    // The values in force then: those of the last pose sent before.
    auto after = std::upper_bound(m_samples.begin(), m_samples.end(), t,
                                  [](Clock::time_point when, const sample& s) { return when < s.time; });
    if (after != m_samples.begin()) {
        const sample& in = *std::prev(after);
        for (int s = 0; s < 6; ++s)
            lines << QStringLiteral("Servo %1: %2").arg(s + 1).arg(in.values[s]);
    } else {
        lines << QString::fromUtf8("noch kein Stellwert gesendet");
    }
    // Marks within a few pixels' time of the point.
    const auto near = std::chrono::milliseconds(300);
    auto close = [&](Clock::time_point when) { return when > t - near && when < t + near; };
    for (const mark& m : m_unreachable) {
        if (close(m.time))
            lines << QString::fromUtf8("Servo %1 erreicht die Pose nicht (%2×)").arg(m.nServo).arg(m.nCount);
    }
    for (const mark& m : m_bounds) {
        if (close(m.time))
            lines << QString::fromUtf8("Pose außerhalb der Grenzen (%1×)").arg(m.nCount);
    }
    for (const mark& m : m_replaced) {
        if (close(m.time))
            lines << QString::fromUtf8("%1 Posen durch neuere ersetzt").arg(m.nCount);
    }
    for (const stopSpan& span : m_stops) {
        if (t >= span.begin && t <= span.end)
            lines << QString::fromUtf8("Not-Halt");
    }
    return lines.join(QLatin1Char('\n'));
}

void CServoPlotPanel::ShowTip(const QPointF& point, bool bOn)
{
    if (bOn)
        QToolTip::showText(QCursor::pos(), TipAt(point.x()), m_pView);
    else
        QToolTip::hideText();
}
