// Charts as files: SVG and PNG at the fixed size, clear refusals, and the
// room per axis as bars.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QStackedBarSeries>
#include <QWidget>

#include "plots/plotfile.h"
#include "plots/workspacechart.h"
#include "qtapp.h"
#include "tempdir.h"

namespace {

workspaceRanges SomeRanges()
{
    workspaceRanges ranges;
    ranges.lo = {-9.0f, -5.0f, -9.0f, -67.0f, -40.0f, -36.0f};
    ranges.hi = {9.0f, 5.0f, 10.25f, 67.0f, 43.0f, 36.0f};
    return ranges;
}

}  // namespace

TEST(PlotFile, WritesSvgAndPngAtTheFixedSizeAndRefusesOtherNames)
{
    TheQtApp();
    CTempDir dir;
    const struct {
        std::string name;
        bool bWritten;
        const char* error;
    } cases[] = {
        {dir.File("room.svg"), true, nullptr},
        {dir.File("ROOM.PNG"), true, nullptr},
        {dir.File("room.pdf"), false, "must end in .svg or .png"},
        {dir.File("room"), false, "must end in .svg or .png"},
        {dir.File("missing/room.svg"), false, "cannot write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> chart(CreateWorkspaceChart(SomeRanges(), Pose{{0, 21, 0}, {0, 0, 0}}));
        std::string error;
        EXPECT_EQ(WritePlotFile(*chart, c.name, error), c.bWritten);
        if (!c.bWritten) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        if (PlotFormatOf(c.name) == plotFormat::Svg) {
            const std::string svg = ReadTextFile(c.name);
            EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
            EXPECT_NE(svg.find("<svg"), std::string::npos);
            EXPECT_NE(svg.find("width=\"1600"), std::string::npos);
            EXPECT_NE(svg.find("</svg>"), std::string::npos);
        } else {
            QImage image;
            ASSERT_TRUE(image.load(QString::fromStdString(c.name), "PNG"));
            EXPECT_EQ(image.size(), QSize(1600, 1000));
            // Something was drawn: not a white page.
            bool bInk = false;
            for (int y = 0; y < image.height() && !bInk; y += 7) {
                for (int x = 0; x < image.width() && !bInk; x += 7)
                    bInk = image.pixel(x, y) != qRgb(255, 255, 255);
            }
            EXPECT_TRUE(bInk);
        }
    }
}

TEST(WorkspaceChart, OneBarPerAxisFromItsMinimumToItsMaximum)
{
    TheQtApp();
    std::unique_ptr<QWidget> widget(CreateWorkspaceChart(SomeRanges(), Pose{{0, 21, 0}, {0, 0, 0}}));
    const QList<QChartView*> views = widget->findChildren<QChartView*>();
    ASSERT_EQ(views.size(), 2);
    const QStringList expected[2] = {{"x: -9.00 bis 9.00", "y: -5.00 bis 5.00", "z: -9.00 bis 10.25"},
                                     {"A: -67 bis 67", "B: -40 bis 43", "C: -36 bis 36"}};
    for (int v = 0; v < 2; ++v) {
        QChart* chart = views[v]->chart();
        auto* categories = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
        ASSERT_NE(categories, nullptr);
        EXPECT_EQ(categories->categories(), expected[v]);
        auto* bars = qobject_cast<QStackedBarSeries*>(chart->series().value(0));
        ASSERT_NE(bars, nullptr);
        ASSERT_EQ(bars->count(), 2);
        for (int a = 0; a < 3; ++a) {
            EXPECT_FLOAT_EQ(static_cast<float>(bars->barSets()[0]->at(a)), SomeRanges().lo[3 * v + a]);
            EXPECT_FLOAT_EQ(static_cast<float>(bars->barSets()[1]->at(a)), SomeRanges().hi[3 * v + a]);
        }
    }
}
