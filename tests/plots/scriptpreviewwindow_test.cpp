// "Aufnahme ansehen" on the demo hexapod: the window built from a real
// script file, its marks and tool tips, and what opening it leaves alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QPointer>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>

#include "config/inifile.h"
#include "config/numbertext.h"
#include "fakemessagebox.h"
#include "model/hexapod.h"
#include "model/motionlimits.h"
#include "model/plattform.h"
#include "plots/previewchart.h"
#include "plots/scriptpreviewwindow.h"
#include "qtapp.h"
#include "support/waituntil.h"
#include "tempdir.h"

namespace {

std::string Part(int n, float x, float y, float z, int start, int end = 0, int type = 0)
{
    auto f = [](float v) { return FormatFloat(v, 6); };
    return "[" + std::to_string(n) + "]\r\nx=" + f(x) + "\r\ny=" + f(y) + "\r\nz=" + f(z)
           + "\r\nrx=0\r\nry=0\r\nrz=0\r\nstarttime=" + std::to_string(start) + "\r\nendtime=" + std::to_string(end)
           + "\r\nmovement_type=" + std::to_string(type) + "\r\n\r\n";
}

// A jump faster than 10 degrees a second, two parts out of reach of servo
// 1, a jump back and a slow move.
std::string MarkedScript()
{
    return Part(1, 0, 21, 0, 0) + Part(2, 3, 21, 0, 100) + Part(3, 0, 60, 0, 1000) + Part(4, 0, 61, 0, 1200)
           + Part(5, 0, 21, 0, 2000) + Part(6, 2, 21, 0, 3000, 13000, 2);
}

QStringList SeriesNames(QChart* chart, bool bAreas)
{
    QStringList names;
    for (QAbstractSeries* s : chart->series()) {
        if ((s->type() == QAbstractSeries::SeriesTypeArea) == bAreas)
            names.append(s->name());
    }
    return names;
}

// The bands of one name in a chart, as the times they cover.
std::vector<std::pair<double, double>> Bands(QChartView* view, const QString& name)
{
    QChart* chart = view->chart();
    QAbstractSeries* series = nullptr;
    for (QAbstractSeries* s : chart->series()) {
        if (s->name() == name)
            series = s;
    }
    std::vector<std::pair<double, double>> bands;
    if (!series)
        return bands;
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* rect = dynamic_cast<QGraphicsRectItem*>(item);
        if (!rect || !rect->toolTip().startsWith(name + QLatin1Char('\n')))
            continue;
        const QRectF r = rect->mapRectToScene(rect->rect());
        bands.emplace_back(chart->mapToValue(r.topLeft(), series).x(), chart->mapToValue(r.topRight(), series).x());
    }
    std::sort(bands.begin(), bands.end());
    return bands;
}

CScriptPreviewWindow* FindPreviewWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* window = dynamic_cast<CScriptPreviewWindow*>(w))
            return window;
    }
    return nullptr;
}

class ScriptPreviewWindowTest : public ::testing::Test {
protected:
    ScriptPreviewWindowTest() { TheQtApp(); }

    void SetUp() override
    {
        m_ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
        ASSERT_TRUE(m_ini.ReadFile());
        m_ini.SetFileName("");
        CreateHexapod();
        ASSERT_NE(thePlattform, nullptr);
    }
    void TearDown() override
    {
        while (CScriptPreviewWindow* window = FindPreviewWindow())
            delete window;
        DestroyHexapod();
    }

    std::string Script(const std::string& text)
    {
        const std::string path = m_dir.File("recordfile.txt");
        WriteTextFile(path, text);
        return path;
    }

    static motionLimits SlowServos()
    {
        motionLimits limits;
        limits.speed.fill(10.0f);
        return limits;
    }

    CTempDir m_dir;
    CFakeMessageBox m_messages;
    CIniFile m_ini;
};

}  // namespace

TEST_F(ScriptPreviewWindowTest, ShowsPoseAndServosWithTheStretchesNamed)
{
    const std::string path = Script(MarkedScript());
    std::deque<scriptPartForHexapod> parts;
    std::vector<std::string> notes;
    std::string failure;
    ASSERT_EQ(ReadScriptForPreview(path, parts, notes, failure), previewRead::Read);
    const scriptPreview preview = ComputeScriptPreview(parts, CapturePreviewModel(SlowServos()));
    CScriptPreviewWindow window(preview, path, notes);

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Aufnahme ansehen – recordfile.txt"));
    EXPECT_EQ(window.SummaryLabel()->text().toStdString(), PreviewSummary(preview));
    EXPECT_NE(window.SummaryLabel()->text().indexOf(QStringLiteral("2 nicht erreichbar")), -1);

    QChart* pose = window.PoseView()->chart();
    QChart* servos = window.ServoView()->chart();
    EXPECT_EQ(SeriesNames(pose, false), (QStringList{"x", "y", "z", "A", "B", "C"}));
    EXPECT_EQ(SeriesNames(servos, false),
              (QStringList{"Servo 1", "Servo 2", "Servo 3", "Servo 4", "Servo 5", "Servo 6"}));
    for (QChart* chart : {pose, servos}) {
        const QStringList bands = SeriesNames(chart, true);
        ASSERT_EQ(bands.size(), 2) << bands.join(" | ").toStdString();
        EXPECT_EQ(bands[0], QStringLiteral("Servo 1 nicht erreichbar"));
        EXPECT_TRUE(bands[1].startsWith(QStringLiteral("gebremst: Servo "))) << bands[1].toStdString();
        QStringList titles;
        for (QAbstractAxis* axis : chart->axes())
            titles.append(axis->titleText());
        EXPECT_TRUE(titles.contains(QStringLiteral("Zeit in s")));
    }
    QStringList poseTitles;
    for (QAbstractAxis* axis : pose->axes())
        poseTitles.append(axis->titleText());
    EXPECT_TRUE(poseTitles.contains(QStringLiteral("cm")));
    EXPECT_TRUE(poseTitles.contains(QStringLiteral("Grad (−180 bis 180)")));
    EXPECT_EQ(servos->axes(Qt::Vertical).value(0)->titleText(), QStringLiteral("Stellwert"));

    // The red band covers the steps out of reach, 1.0 to 1.2 s, in both
    // charts, and says so when the mouse rests on it.
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return !window.PoseView()->chart()->plotArea().isEmpty(); }));
    for (QChartView* view : {window.PoseView(), window.ServoView()}) {
        const auto bands = Bands(view, QStringLiteral("Servo 1 nicht erreichbar"));
        ASSERT_EQ(bands.size(), 1u);
        // Through pixels and back: a little rounding.
        EXPECT_LE(bands[0].first, 1.0 + 1e-6);
        EXPECT_GE(bands[0].second, 1.2 - 1e-6);
        EXPECT_LT(bands[0].second - bands[0].first, 0.5);
    }
}

TEST_F(ScriptPreviewWindowTest, FitsASmallScreenAndTellsTimeAndValueOnHover)
{
    const std::string path = Script(MarkedScript());
    std::deque<scriptPartForHexapod> parts;
    std::vector<std::string> notes;
    std::string failure;
    ASSERT_EQ(ReadScriptForPreview(path, parts, notes, failure), previewRead::Read);
    CScriptPreviewWindow window(ComputeScriptPreview(parts, CapturePreviewModel(motionLimits{})), path, notes);
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return window.isVisible(); }));
    // 1366 x 768 less a panel of 40 pixels and a title bar of 32.
    EXPECT_LE(window.width(), 1366 - 8);
    EXPECT_LE(window.height(), 768 - 40 - 32);
    EXPECT_GE(window.PoseView()->height(), 180);
    EXPECT_GE(window.ServoView()->height(), 180);

    QLineSeries* x = nullptr;
    for (QAbstractSeries* s : window.PoseView()->chart()->series()) {
        if (s->name() == QStringLiteral("x"))
            x = static_cast<QLineSeries*>(s);
    }
    ASSERT_NE(x, nullptr);
    emit x->hovered(QPointF(1.5, 2.0), true);
    ASSERT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("x\nZeit 1.50 s\nWert 2.00 cm"));
    emit x->hovered(QPointF(1.5, 2.0), false);
    EXPECT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }));
}

TEST_F(ScriptPreviewWindowTest, OpeningMovesNothingAndLeavesTheStoreAlone)
{
    const std::string path = Script(MarkedScript());
    m_ini.SetString("recorder", "marker", "kept", true);
    const Vector3 position = thePlattform->GetPosition();

    ShowScriptPreview(nullptr, path, SlowServos());
    CScriptPreviewWindow* window = FindPreviewWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(theIniFile, &m_ini);
    EXPECT_EQ(m_ini.GetString("recorder", "marker"), "kept");
    EXPECT_FALSE(m_ini.SectionExists("1"));
    EXPECT_EQ(thePlattform->GetPosition(), position);
    EXPECT_EQ(m_messages.Count(), 0u);
}

TEST_F(ScriptPreviewWindowTest, AFileWithoutAPreviewGetsAMessageInstead)
{
    const struct {
        const char* name;
        std::string path;
        const char* text;
        MessageIcon icon;
    } cases[] = {
        {"missing", m_dir.File("none.txt"), "kann nicht gelesen werden", MessageIcon::Error},
        {"a folder", m_dir.Path().string(), "kann nicht gelesen werden", MessageIcon::Error},
        {"no parts", Script("[other]\nkey=1\n"), "enthält keine Teile", MessageIcon::Information},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = m_messages.Count();
        ShowScriptPreview(nullptr, c.path, motionLimits{});
        EXPECT_EQ(FindPreviewWindow(), nullptr);
        ASSERT_EQ(m_messages.Count(), before + 1);
        const CFakeMessageBox::Shown shown = m_messages.Messages().back();
        EXPECT_NE(shown.text.find(c.text), std::string::npos) << shown.text;
        EXPECT_NE(shown.text.find(c.path), std::string::npos) << shown.text;
        EXPECT_EQ(shown.icon, c.icon);
    }
}

TEST_F(ScriptPreviewWindowTest, ValuesThatAreNotNumbersAreNamedUnderTheSummary)
{
    const std::string path = Script(Part(1, 0, 21, 0, 0) + "[2]\r\nx=nan\r\ny=21\r\nstarttime=100\r\n");
    ShowScriptPreview(nullptr, path, motionLimits{});
    CScriptPreviewWindow* window = FindPreviewWindow();
    ASSERT_NE(window, nullptr);
    auto* notes = window->findChild<QLabel*>(QStringLiteral("notes"));
    ASSERT_NE(notes, nullptr);
    EXPECT_NE(notes->text().indexOf(QStringLiteral("Teil 2 \"x\" = \"nan\"")), -1) << notes->text().toStdString();
}

TEST_F(ScriptPreviewWindowTest, ManyStepsStayFewPointsAndBands)
{
    // 100,000 parts, every third out of reach.
    std::string text;
    for (int n = 1; n <= 100000; ++n)
        text += Part(n, 0, n % 3 == 0 ? 60.0f : 21.0f + 0.5f * static_cast<float>(n % 7), 0, n * 10);
    const std::string path = Script(text);
    std::deque<scriptPartForHexapod> parts;
    std::vector<std::string> notes;
    std::string failure;
    ASSERT_EQ(ReadScriptForPreview(path, parts, notes, failure), previewRead::Read);
    const scriptPreview preview = ComputeScriptPreview(parts, CapturePreviewModel(motionLimits{}));
    ASSERT_EQ(preview.unreachable.size(), 33333u);
    CScriptPreviewWindow window(preview, path, notes);
    for (QChartView* view : {window.PoseView(), window.ServoView()}) {
        for (QAbstractSeries* s : view->chart()->series()) {
            if (auto* line = qobject_cast<QLineSeries*>(s)) {
                EXPECT_LE(static_cast<std::size_t>(line->count()), kPreviewChartPoints);
            }
        }
        // About 400 bands at most across the axis, however many stretches.
        const auto bands = Bands(view, QStringLiteral("Servo 1 nicht erreichbar"));
        EXPECT_GE(bands.size(), 1u);
        EXPECT_LE(bands.size(), 410u);
    }
}

TEST_F(ScriptPreviewWindowTest, AStretchOfOneStepStaysVisible)
{
    // One step out of reach in a run of over two hours.
    const std::string path = Script(Part(1, 0, 21, 0, 0) + Part(2, 0, 60, 0, 3600000) + Part(3, 0, 21, 0, 3600010)
                                    + Part(4, 0, 21, 0, 8000000));
    std::deque<scriptPartForHexapod> parts;
    std::vector<std::string> notes;
    std::string failure;
    ASSERT_EQ(ReadScriptForPreview(path, parts, notes, failure), previewRead::Read);
    CScriptPreviewWindow window(ComputeScriptPreview(parts, CapturePreviewModel(motionLimits{})), path, notes);
    window.resize(400, 500);
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return window.isVisible(); }));
    for (QChartView* view : {window.PoseView(), window.ServoView()}) {
        for (QGraphicsItem* item : view->scene()->items()) {
            auto* rect = dynamic_cast<QGraphicsRectItem*>(item);
            if (rect && rect->toolTip().startsWith(QStringLiteral("Servo 1 nicht erreichbar"))) {
                EXPECT_TRUE(rect->isVisible());
                EXPECT_GE(rect->rect().width(), 3.0 - 1e-9);
            }
        }
        EXPECT_EQ(Bands(view, QStringLiteral("Servo 1 nicht erreichbar")).size(), 1u);
    }
}

namespace {

// Rectangles of the bands whose tip starts with the name, in view coordinates.
std::vector<QGraphicsRectItem*> BandItems(QChartView* view, const QString& name)
{
    std::vector<QGraphicsRectItem*> items;
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* rect = dynamic_cast<QGraphicsRectItem*>(item);
        if (rect && rect->toolTip().startsWith(name))
            items.push_back(rect);
    }
    return items;
}

}  // namespace

TEST_F(ScriptPreviewWindowTest, HeldValuesAreStepsAndABrakedJumpAtTheStartIsSeen)
{
    // From the start straight to 4 cm aside, held for ten seconds, then back.
    const std::string path = Script(Part(1, 4, 21, 0, 0) + Part(2, 0, 21, 0, 10000));
    std::deque<scriptPartForHexapod> parts;
    std::vector<std::string> notes;
    std::string failure;
    ASSERT_EQ(ReadScriptForPreview(path, parts, notes, failure), previewRead::Read);
    const scriptPreview preview = ComputeScriptPreview(parts, CapturePreviewModel(SlowServos()));
    ASSERT_EQ(preview.ramped.size(), 2u);
    ASSERT_DOUBLE_EQ(preview.ramped.front().fFrom, 0.0);
    CScriptPreviewWindow window(preview, path, notes);
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return window.isVisible(); }));
    for (QChartView* view : {window.PoseView(), window.ServoView()}) {
        for (QAbstractSeries* s : view->chart()->series()) {
            auto* line = qobject_cast<QLineSeries*>(s);
            if (!line || line->count() == 0)
                continue;
            const QList<QPointF> points = line->points();
            for (qsizetype i = 1; i < points.size(); ++i)
                EXPECT_TRUE(points[i].x() == points[i - 1].x() || points[i].y() == points[i - 1].y())
                    << line->name().toStdString() << " from (" << points[i - 1].x() << ", " << points[i - 1].y()
                    << ") to (" << points[i].x() << ", " << points[i].y() << ")";
        }
        // The ramp at the start lies inside the plot, as wide as any band.
        const QRectF plot = view->chart()->plotArea();
        const std::vector<QGraphicsRectItem*> bands = BandItems(view, QStringLiteral("gebremst"));
        ASSERT_EQ(bands.size(), 2u);
        for (QGraphicsRectItem* band : bands) {
            EXPECT_TRUE(band->isVisible());
            EXPECT_GE(band->rect().left(), plot.left());
            EXPECT_LE(band->rect().right(), plot.right());
            EXPECT_GE(band->rect().width(), 3.0 - 1e-9);
        }
        // The ramp back ends after the last step: the axis reaches it.
        auto* time = qobject_cast<QValueAxis*>(view->chart()->axes(Qt::Horizontal).front());
        EXPECT_GE(time->max(), preview.ramped.back().fTo);
    }
}

TEST_F(ScriptPreviewWindowTest, EscClosesTheWindowFromWhereverTheFocusIs)
{
    ShowScriptPreview(nullptr, Script(MarkedScript()), motionLimits{});
    CScriptPreviewWindow* window = FindPreviewWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return window->isVisible(); }));
    QPointer<CScriptPreviewWindow> alive(window);
    QTest::keyClick(window->ServoView(), Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return alive.isNull() || !alive->isVisible(); }));
}
