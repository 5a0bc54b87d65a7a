#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include <QDockWidget>

#include "link/linkwriter.h"
#include "link/servotrace.h"
#include "model/motionlimits.h"

class QAreaSeries;
class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QPointF;
class QScatterSeries;
class QTimer;

// "Servoverlauf": the command value (10 to 200) of each servo over the last
// half minute, as the moves handed them to the line, one colour per servo.
// Marked on it: the end stops 10 and 200; each pose dropped because a servo
// cannot reach it (on that servo's curve) or because it is outside the
// bounds of section "limits" (along the top); the moments the link writer
// replaced waiting poses by newer ones (along the bottom); and the emergency
// stop, shaded while it holds. Pointing at a curve or a mark tells its time
// and values. The limits themselves are a speed per servo and bounds of the
// pose, neither a range of command values: the note below the chart names
// them.
//
// The moves only record into the trace; the panel takes what is new from
// there five times a second while it is shown, and nothing while it is
// hidden, so the plot never slows a move and costs the window one short
// update per tick (ten a second cost the 3D view about 9 % of its frame
// time on llvmpipe, five about 3 %: docs/performance.md).
//
// Threads: user-interface thread only.
class CServoPlotPanel : public QDockWidget {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kWindowSeconds = 30;
    static constexpr int kRefreshMs = 200;
    static constexpr int kLowEnd = 10;
    static constexpr int kHighEnd = 200;

    // Where the panel looks: the trace the moves record into, the link's
    // counters (replaced poses), whether the emergency stop holds, and the
    // limits the note names (read each time the panel is shown).
    struct source {
        const CServoTrace* pTrace = nullptr;
        std::function<linkStats()> lineStats;
        std::function<bool()> stopped;
        std::function<motionLimits()> limits;
    };

    explicit CServoPlotPanel(QWidget* parent = nullptr);
    ~CServoPlotPanel() override;

    void SetSource(source src);

    // Takes what the trace gained and redraws; the timer calls it while the
    // panel is shown.
    void Refresh();

    // What is drawn, for tests. Servo 1 to 6; x in seconds before the last
    // refresh (negative), y the command value.
    QChart* Chart() const { return m_pChart; }
    QChartView* ChartView() const { return m_pView; }
    QLineSeries* ServoSeries(int nServo) const { return m_pServos[nServo - 1]; }
    QScatterSeries* UnreachableMarks() const { return m_pUnreachable; }
    QScatterSeries* BoundsMarks() const { return m_pBounds; }
    QScatterSeries* ReplacedMarks() const { return m_pReplaced; }
    QAreaSeries* StopBand() const { return m_pStopBand; }
    QString Note() const;
    QLabel* NoteLabel() const { return m_pNote; }
    QLabel* LegendLabel() const { return m_pLegend; }
    // The text shown when pointing at x (seconds before the last refresh).
    QString TipAt(double x) const;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    struct sample {
        Clock::time_point time;
        std::array<std::int16_t, 6> values;
    };
    struct mark {
        Clock::time_point time;  // of the first event it stands for
        int nValue;              // where it is drawn
        int nServo;              // unreachable: the servo
        unsigned long nCount;    // events it stands for (poses dropped or replaced)
    };
    struct stopSpan {
        Clock::time_point begin;
        Clock::time_point end;
        bool bOpen;
    };

    static void AddMark(std::deque<mark>& marks, const mark& next, Clock::duration spacing);
    void Take(const std::vector<servoTraceEntry>& entries);
    void TakeLineStats(Clock::time_point now);
    void FollowStop(Clock::time_point now);
    void Thin(Clock::time_point now);
    void Forget(Clock::time_point now);
    void Draw();
    double X(Clock::time_point t) const;
    void ShowTip(const QPointF& point, bool bOn);
    void ShowNote();
    // The series' signs, colours and names, as rich text.
    QString LegendText() const;

    source m_source;
    std::uint64_t m_nSerial = 0;
    std::vector<servoTraceEntry> m_incoming;  // reused from tick to tick
    std::deque<sample> m_samples;
    std::size_t m_nThinned = 0;  // the leading samples already thinned
    std::deque<mark> m_unreachable;
    std::deque<mark> m_bounds;
    std::deque<mark> m_replaced;
    std::deque<stopSpan> m_stops;
    bool m_bStatsKnown = false;
    unsigned long m_nReplaced = 0;
    Clock::time_point m_now;  // x = 0 of the last drawing
    QString m_strLimits;
    bool m_bLineOpen = true;  // until the link's counters say otherwise

    QChart* m_pChart = nullptr;
    QChartView* m_pView = nullptr;
    std::array<QLineSeries*, 6> m_pServos{};
    QScatterSeries* m_pUnreachable = nullptr;
    QScatterSeries* m_pBounds = nullptr;
    QScatterSeries* m_pReplaced = nullptr;
    QLineSeries* m_pStopEdge = nullptr;  // the upper edge of the stop band
    QAreaSeries* m_pStopBand = nullptr;
    QLabel* m_pNote = nullptr;
    QLabel* m_pLegend = nullptr;
    QTimer* m_pTimer = nullptr;
};
