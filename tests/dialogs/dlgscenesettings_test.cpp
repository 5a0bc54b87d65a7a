// The scene dialog's colour sliders: labelled, each with its value beside it.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QSlider>

#include "dialogs/dlgscenesettings.h"
#include "qtapp.h"

namespace {

// The texts shown in the slider's row, left and right of it.
struct rowTexts {
    QString left;
    QString right;
};

rowTexts TextsBeside(QWidget& dialog, const QSlider& slider)
{
    dialog.layout()->activate();
    rowTexts texts;
    const QRect bar(slider.mapTo(&dialog, QPoint()), slider.size());
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        const QRect box(label->mapTo(&dialog, QPoint()), label->size());
        if (!label->isVisible() || box.center().y() < bar.top() || box.center().y() > bar.bottom())
            continue;
        (box.right() < bar.left() ? texts.left : texts.right) = label->text();
    }
    return texts;
}

}  // namespace

TEST(SceneSettingsDialog, TheColourSlidersAreLabelledAndShowTheirValues)
{
    TheQtApp();
    CDlgSceneSettings dialog;
    dialog.OpenWindow();
    struct row {
        int nId;
        const char* label;
    };
    for (const row& r : {row{24, "R"}, row{25, "G"}, row{26, "B"}}) {
        SCOPED_TRACE(r.label);
        auto* slider = dialog.findChild<QSlider*>(QStringLiteral("ctl%1").arg(r.nId));
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(TextsBeside(dialog, *slider).left, QString::fromUtf8(r.label));
        EXPECT_EQ(TextsBeside(dialog, *slider).right, QStringLiteral("0 %"));
        const int length = slider->width();
        for (int value : {7, 100, 37}) {
            slider->setValue(value);
            EXPECT_EQ(TextsBeside(dialog, *slider).right, QStringLiteral("%1 %").arg(value));
            // The value's text never takes length from the slider.
            EXPECT_EQ(slider->width(), length) << value;
        }
    }
}
