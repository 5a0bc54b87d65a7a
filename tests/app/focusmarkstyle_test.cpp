// A flat push button shows where the keys are: drawn with the focus it looks
// different from drawn without, as a raised button does, in the program's
// style; the platform's style alone draws both alike.

#include <gtest/gtest.h>

#include <memory>

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include "app/focusmarkstyle.h"
#include "qtapp.h"

namespace {

QImage Drawn(const QStyle& style, bool bFlat, bool bFocus)
{
    QPushButton button(QStringLiteral("Set"));
    button.resize(80, 24);
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.features = bFlat ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    option.state = QStyle::State_Enabled | QStyle::State_Raised;
    // As after Tab: the style marks the focus only once keys moved it.
    if (bFocus)
        option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    style.drawControl(QStyle::CE_PushButton, &option, &painter, &button);
    return image;
}

}  // namespace

TEST(FocusMarkStyle, AFlatButtonWithTheFocusIsMarked)
{
    TheQtApp();
    const std::unique_ptr<QStyle> platform(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_NE(platform, nullptr);
    // What the dialogs showed before: the focus left no mark on a flat button.
    EXPECT_EQ(Drawn(*platform, true, true), Drawn(*platform, true, false));

    CFocusMarkStyle marked(QStyleFactory::create(QStringLiteral("Fusion")));
    EXPECT_NE(Drawn(marked, true, true), Drawn(marked, true, false));
    EXPECT_EQ(Drawn(marked, true, false), Drawn(*platform, true, false));
    // Raised buttons stay as the platform draws them.
    EXPECT_EQ(Drawn(marked, false, true), Drawn(*platform, false, true));
}
