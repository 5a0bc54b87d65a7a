// The view option "Servoverlauf" in the running program with the demo
// hexapod and the virtual controller: the menu item and its setting in
// "SCENE" "servoplot_show", the curves carrying the values the controller
// received, the marks of dropped and replaced poses and of the emergency
// stop, the tip when pointing at a curve, and moves from another thread.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTimer>
#include <QToolTip>

#include "app/servoplotpanel.h"
#include "config/inifile.h"
#include "link/servocommands.h"
#include "linkedappfixture.h"
#include "model/motioncore.h"
#include "model/servo.h"
#include "plots/previewchart.h"
#include "recorder/recorder.h"
#include "recorder/script.h"

using namespace std::chrono_literals;

namespace {

using Values = std::array<int, 6>;

class ServoPlotFrameTest : public CLinkedAppFixture {
protected:
    // The demo (with its limits when asked), connected to the controller
    // (at the real line speed when asked), the panel shown.
    void Begin(bool bLimits = false, bool bLineSpeed = false)
    {
        CopyDemo(bLimits);
        ASSERT_TRUE(m_controller.Start(bLineSpeed ? CVirtualController::kLineSpeed : 0));
        ASSERT_TRUE(StartWithController());
        ASSERT_TRUE(OpenLink());
        Frame().OnCommand(ID_VIEW_SERVOPLOT);
        ASSERT_TRUE(Panel().isVisible());
    }

    CServoPlotPanel& Panel() { return *Frame().ServoPlotPanel(); }

    Values ModelValues()
    {
        return m_app->MotionCore().Read([] {
            Values values{};
            for (int n = 1; n <= 6; ++n)
                values[n - 1] = CommandValue(*FindServo(n));
            return values;
        });
    }

    bool ControllerHas(const Values& values)
    {
        const auto batches = m_controller.Batches();
        return !batches.empty() && batches.back().values == values;
    }

    // The newest pose on the curves: the point before the one that holds
    // it up to now. Empty curves give -1.
    Values Plotted()
    {
        Values values{};
        for (int s = 0; s < 6; ++s) {
            const QList<QPointF> points = Panel().ServoSeries(s + 1)->points();
            values[s] = points.size() < 2 ? -1 : static_cast<int>(points[points.size() - 2].y());
        }
        return values;
    }
    // The poses on servo 1's curve: each point but the corners of the
    // steps (which share the time of the pose after them) and the one now.
    qsizetype PosesPlotted()
    {
        const QList<QPointF> points = Panel().ServoSeries(1)->points();
        qsizetype poses = 0;
        for (qsizetype i = 0; i + 1 < points.size(); ++i)
            poses += points[i + 1].x() != points[i].x() ? 1 : 0;
        return poses;
    }

    // Moves with one key and waits until the controller has the new pose.
    Values MoveWithKey(Qt::Key key)
    {
        Tap(key);
        const Values values = ModelValues();
        EXPECT_TRUE(WaitUntil([&] { return ControllerHas(values); })) << "key " << key;
        return values;
    }
};

}  // namespace

TEST_F(ServoPlotFrameTest, MenuItemShowsThePanelAndKeepsTheSetting)
{
    CopyDemo();
    ASSERT_TRUE(Start());
    QAction* action = Frame().Action(ID_VIEW_SERVOPLOT);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8("Servover&lauf"));
    EXPECT_EQ(action->statusTip(),
              QString::fromUtf8("Zeigt den Stellwert jedes Servos über die letzten 30 Sekunden oder blendet ihn aus"));
    EXPECT_TRUE(action->isCheckable());
    EXPECT_FALSE(action->isChecked());
    EXPECT_FALSE(Panel().isVisibleTo(&Frame()));
    auto* timer = Panel().findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive()) << "a hidden panel takes nothing";

    action->trigger();
    EXPECT_TRUE(action->isChecked());
    EXPECT_TRUE(Panel().isVisible());
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(Panel().Note().startsWith(QString::fromUtf8("Nicht verbunden: es wird nichts gesendet.")))
        << Panel().Note().toStdString();
    EXPECT_EQ(theIniFile->GetInt("SCENE", "servoplot_show"), 1);

    action->trigger();
    EXPECT_FALSE(action->isChecked());
    EXPECT_FALSE(Panel().isVisibleTo(&Frame()));
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(theIniFile->GetInt("SCENE", "servoplot_show"), 0);

    // On again, saved at exit, shown at the next start.
    action->trigger();
    Stop();
    CIniFile saved;
    saved.SetFileName(Ini());
    ASSERT_TRUE(saved.ReadFile());
    EXPECT_EQ(saved.GetInt("SCENE", "servoplot_show"), 1);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Frame().Action(ID_VIEW_SERVOPLOT)->isChecked());
    EXPECT_TRUE(Panel().isVisible());
}

// Servo 2 is drawn in one colour, live and in a script's preview. Before,
// the two plots had their own lists of colours in different orders.
TEST_F(ServoPlotFrameTest, OnA1366x768ScreenThePlotKeepsItsWidthAndTheTextsStayUnderIt)
{
    Begin(true);
    Frame().resize(1366, 768 - 40 - 32);
    QChartView* view = Panel().ChartView();
    ASSERT_TRUE(WaitUntil([&] { return view->chart()->plotArea().width() > 0 && Frame().width() == 1366; }));
    // The legend beside the plot took half of it.
    EXPECT_GE(view->chart()->plotArea().width(), 0.75 * view->chart()->size().width());
    // Chart, legend and the note of the limits one under the other, none
    // over another (the note hid the axis title), all inside the panel.
    const QLabel* legend = Panel().LegendLabel();
    const QLabel* note = Panel().NoteLabel();
    EXPECT_TRUE(legend->isVisible());
    EXPECT_TRUE(legend->text().contains(QStringLiteral("Servo&nbsp;6")));
    EXPECT_GE(legend->geometry().top(), view->geometry().bottom());
    EXPECT_GE(note->geometry().top(), legend->geometry().bottom());
    EXPECT_LE(note->geometry().bottom(), Panel().widget()->height());
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
}

TEST_F(ServoPlotFrameTest, EachServoHasTheSameColourLiveAndInAScriptsPreview)
{
    CopyDemo();
    ASSERT_TRUE(Start());
    scriptPreview preview;
    preview.steps.resize(2);
    preview.steps[1].fTime = 1.0;
    preview.fRunTime = 1.0;
    const std::unique_ptr<QChart> previewChart(CreateServoChart(preview));
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const QString name = QStringLiteral("Servo %1").arg(n);
        QLineSeries* inPreview = nullptr;
        for (QAbstractSeries* series : previewChart->series()) {
            if (series->name() == name)
                inPreview = qobject_cast<QLineSeries*>(series);
        }
        ASSERT_NE(inPreview, nullptr);
        EXPECT_EQ(Panel().ServoSeries(n)->name(), name);
        EXPECT_EQ(Panel().ServoSeries(n)->pen().color(), inPreview->pen().color());
    }
}

// While a recording runs, a switch of the option goes into the
// configuration, not into the script the recording's stop writes.
TEST_F(ServoPlotFrameTest, TheSettingChangedDuringARecordingStaysInTheConfiguration)
{
    CopyDemo();
    ASSERT_TRUE(Start());
    Frame().OnCommand(ID_RECORD_RECORD);
    ASSERT_FALSE(RecorderIdle());
    Frame().OnCommand(ID_VIEW_SERVOPLOT);
    Frame().OnCommand(ID_MOVE_RIGHT);
    Frame().OnCommand(ID_RECORD_STOP);
    ASSERT_TRUE(RecorderIdle());

    EXPECT_EQ(theIniFile->GetInt("SCENE", "servoplot_show"), 1);
    const std::string script = ReadTextFile(m_dir.File(kScriptFileName));
    EXPECT_NE(script.find("[1]"), std::string::npos) << script;
    EXPECT_EQ(script.find("servoplot_show"), std::string::npos) << script;
    Stop();
    EXPECT_NE(ReadTextFile(Ini()).find("servoplot_show=1\r\n"), std::string::npos);
}

TEST_F(ServoPlotFrameTest, PosesMovedWithKeysAndCommandsShowTheValuesTheControllerReceived)
{
    Begin();
    const qsizetype before = PosesPlotted();
    // Keys of the demo: right, up (page up), turn about y (D); then a command.
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_PageUp, Qt::Key_D}) {
        const Values received = MoveWithKey(key);
        ASSERT_TRUE(WaitUntil([&] { return Plotted() == received; })) << "key " << key;
    }
    Frame().OnCommand(ID_MOVE_DOWN);
    const Values received = ModelValues();
    ASSERT_TRUE(WaitUntil([&] { return ControllerHas(received); }));
    ASSERT_TRUE(WaitUntil([&] { return Plotted() == received; }));
    EXPECT_EQ(PosesPlotted(), before + 4) << "one point per pose";

    // The newest pose lies within the last half minute and is held up to now.
    for (int s = 1; s <= 6; ++s) {
        const QList<QPointF> points = Panel().ServoSeries(s)->points();
        const QPointF newest = points[points.size() - 2];
        EXPECT_LE(newest.x(), 0.0);
        EXPECT_GT(newest.x(), -CServoPlotPanel::kWindowSeconds);
        EXPECT_EQ(points.back(), QPointF(0, newest.y()));
        EXPECT_EQ(Panel().ServoSeries(s)->name(), QStringLiteral("Servo %1").arg(s));
        // Each value is held until the next: level lines and upright edges.
        for (qsizetype i = 1; i < points.size(); ++i)
            EXPECT_TRUE(points[i].x() == points[i - 1].x() || points[i].y() == points[i - 1].y())
                << "servo " << s << " from (" << points[i - 1].x() << ", " << points[i - 1].y() << ") to ("
                << points[i].x() << ", " << points[i].y() << ")";
    }
    const QString tip = Panel().TipAt(0.0);
    for (int s = 0; s < 6; ++s)
        EXPECT_TRUE(tip.contains(QStringLiteral("Servo %1: %2").arg(s + 1).arg(received[s]))) << tip.toStdString();
}

TEST_F(ServoPlotFrameTest, PointingAtACurveTellsTimeAndValues)
{
    Begin();
    const Values received = MoveWithKey(Qt::Key_Right);
    ASSERT_TRUE(WaitUntil([&] { return Plotted() == received; }));
    // The stretch where servo 1 holds the newest pose, half way to now.
    QLineSeries* series = Panel().ServoSeries(1);
    ASSERT_TRUE(WaitUntil([&] { return series->points()[series->count() - 2].x() < -1.0; }));
    const QPointF newest = series->points()[series->count() - 2];
    const QPointF on = Panel().Chart()->mapToPosition(QPointF(newest.x() / 2, newest.y()), series);
    QChartView* view = Panel().ChartView();
    const QPoint at = view->mapFromScene(on);
    QTest::mouseMove(view->viewport(), at + QPoint(0, 5));
    QTest::mouseMove(view->viewport(), at);
    ASSERT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }));
    const QString tip = QToolTip::text();
    EXPECT_TRUE(tip.startsWith(QString::fromUtf8("vor "))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Servo 1: %1\n").arg(received[0]))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Servo 6: %1").arg(received[5]))) << tip.toStdString();
}

TEST_F(ServoPlotFrameTest, AnUnreachablePoseIsMarkedOnTheCurveOfTheServoThatCannotReachIt)
{
    Begin();
    const Values received = MoveWithKey(Qt::Key_Right);
    const moveOutcome outcome = m_app->MotionCore().MoveToPose({{0, 60, 0}, {0, 0, 0}});
    ASSERT_EQ(outcome.result, moveOutcome::Result::Unreachable);
    QScatterSeries* marks = Panel().UnreachableMarks();
    ASSERT_TRUE(WaitUntil([&] { return marks->count() == 1; }));
    const QPointF mark = marks->at(0);
    EXPECT_EQ(mark.y(), received[outcome.nServo - 1]);
    EXPECT_LE(mark.x(), 0.0);
    const QString tip = Panel().TipAt(mark.x());
    EXPECT_TRUE(tip.contains(QString::fromUtf8("Servo %1 erreicht die Pose nicht").arg(outcome.nServo)))
        << tip.toStdString();
    EXPECT_EQ(Panel().BoundsMarks()->count(), 0);
    EXPECT_EQ(Plotted(), received) << "nothing was sent";
}

TEST_F(ServoPlotFrameTest, APoseOutsideTheBoundsIsMarkedAndTheLimitsAreNamed)
{
    Begin(true);
    // The demo allows x up to 8 cm: the seventeenth step of 0.5 cm leaves it.
    for (int i = 0; i < 17; ++i)
        Frame().OnCommand(ID_MOVE_RIGHT);
    QScatterSeries* marks = Panel().BoundsMarks();
    ASSERT_TRUE(WaitUntil([&] { return marks->count() == 1; }));
    EXPECT_GT(marks->at(0).y(), CServoPlotPanel::kHighEnd) << "along the top, above the end stop";
    EXPECT_TRUE(Panel().TipAt(marks->at(0).x()).contains(QString::fromUtf8("Pose außerhalb der Grenzen")));
    EXPECT_EQ(Panel().UnreachableMarks()->count(), 0);
    const QString note = Panel().Note();
    EXPECT_TRUE(note.startsWith(QString::fromUtf8("Grenzen: "))) << "connected: " << note.toStdString();
    // Each bound with no-break spaces: never broken across lines.
    for (const char* part : {"Geschwindigkeit ≤ 200°/s", "Beschleunigung ≤ 2000°/s²", "x\u00a0-8…8\u00a0cm",
                             "y\u00a016…26\u00a0cm", "B\u00a0-35…35°", "C\u00a0-30…30°"})
        EXPECT_TRUE(note.contains(QString::fromUtf8(part))) << note.toStdString() << " / " << part;
}

TEST_F(ServoPlotFrameTest, TheEmergencyStopIsShadedWhileItHolds)
{
    Begin();
    MoveWithKey(Qt::Key_Right);
    QLineSeries* edge = Panel().StopBand()->upperSeries();
    EXPECT_EQ(edge->count(), 0);
    Frame().EmergencyStop();
    // Open to the right while it holds: the band reaches now.
    ASSERT_TRUE(WaitUntil([&] { return edge->count() == 4 && edge->at(2).x() == 0.0; }));
    EXPECT_EQ(edge->at(1).y(), edge->at(2).y());
    EXPECT_GT(edge->at(1).y(), CServoPlotPanel::kHighEnd);
    EXPECT_TRUE(Panel().TipAt(0.0).contains(QString::fromUtf8("Not-Halt")));

    Frame().ReleaseEmergencyStop(false);
    ASSERT_TRUE(WaitUntil([&] { return edge->count() == 4 && edge->at(2).x() < 0.0; }));
    EXPECT_LT(edge->at(0).x(), edge->at(2).x());
    // The next move is plotted as before.
    const Values received = MoveWithKey(Qt::Key_Left);
    EXPECT_TRUE(WaitUntil([&] { return Plotted() == received; }));
    EXPECT_FALSE(Panel().TipAt(0.0).contains(QString::fromUtf8("Not-Halt")));
}

TEST_F(ServoPlotFrameTest, PosesTheLineReplacedAreMarked)
{
    Begin(false, true);
    // Far more poses at once than the line at 9600 baud carries: the link
    // writer replaces waiting ones by newer ones.
    for (int i = 0; i < 40; ++i)
        Frame().OnCommand(i % 2 == 0 ? ID_MOVE_LEFT : ID_MOVE_RIGHT);
    ASSERT_TRUE(WaitUntil([&] { return m_app->m_serialCom.LineStats().nReplaced > 0; }));
    QScatterSeries* marks = Panel().ReplacedMarks();
    ASSERT_TRUE(WaitUntil([&] { return marks->count() > 0; }));
    EXPECT_LT(marks->at(0).y(), CServoPlotPanel::kLowEnd) << "along the bottom, below the end stop";
    EXPECT_TRUE(Panel().TipAt(marks->at(0).x()).contains(QString::fromUtf8("durch neuere ersetzt")));
}

// Hidden, the panel takes nothing; the trace keeps the moves, so they are
// there when it is shown again.
TEST_F(ServoPlotFrameTest, MovesWhileHiddenShowWhenThePanelComesBack)
{
    Begin();
    Frame().OnCommand(ID_VIEW_SERVOPLOT);
    ASSERT_FALSE(Panel().isVisibleTo(&Frame()));
    const qsizetype before = PosesPlotted();
    MoveWithKey(Qt::Key_Right);
    const Values received = MoveWithKey(Qt::Key_PageUp);
    RunEventsFor(300ms);
    EXPECT_EQ(PosesPlotted(), before) << "a hidden panel takes nothing";

    Frame().OnCommand(ID_VIEW_SERVOPLOT);
    ASSERT_TRUE(WaitUntil([&] { return Plotted() == received; }));
    EXPECT_EQ(PosesPlotted(), before + 2);
}

// A mover on its own thread (as the joystick's) records while the window
// reads; ThreadSanitizer watches the trace's lock.
TEST_F(ServoPlotFrameTest, MovesFromAnotherThreadArePlotted)
{
    Begin();
    std::atomic<bool> bDone{false};
    std::thread mover([&] {
        for (int i = 0; i < 200; ++i)
            m_app->MotionCore().MoveRelative(1, i % 40 < 20 ? 0.05f : -0.05f, 0, 0, 0, 0, 0);
        bDone.store(true);
    });
    const bool bFinished = WaitUntil([&] { return bDone.load(); });
    mover.join();
    ASSERT_TRUE(bFinished);
    const Values last = ModelValues();
    ASSERT_TRUE(WaitUntil([&] { return Plotted() == last; }));
    ASSERT_TRUE(WaitUntil([&] { return ControllerHas(last); }));
}
