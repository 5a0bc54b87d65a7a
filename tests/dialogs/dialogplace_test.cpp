// Where dialog windows go: the rules, without windows. The dialogs in the
// running program under a window manager: tests/app/dialogplacement_test.cpp.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dialogs/modelessdialog.h"

namespace {

const QRect kScreen(0, 0, 1920, 1080);
const QSize kDialog(400, 300);

}  // namespace

TEST(DialogPlace, BesideTheMainWindowWhereTheScreenHasRoom)
{
    struct row {
        const char* what;
        QRect mainFrame;
        QPoint expected;
    };
    const row rows[] = {
        {"room on the right", QRect(100, 50, 800, 600), QPoint(900, 50)},
        {"exactly room on the right", QRect(720, 50, 800, 600), QPoint(1520, 50)},
        {"room only on the left", QRect(900, 50, 800, 600), QPoint(500, 50)},
        {"exactly room on the left", QRect(400, 50, 1400, 600), QPoint(0, 50)},
        // No room on either side: centred over it.
        {"three quarters of the screen", QRect(240, 135, 1440, 810), QPoint(760, 390)},
        {"maximised", kScreen, QPoint(760, 390)},
        // Level with the main window's top, but the whole dialog on screen.
        {"main window low on the screen", QRect(100, 900, 800, 170), QPoint(900, 780)},
        {"main window above the screen", QRect(100, -40, 800, 600), QPoint(900, 0)},
        // Partly off the screen on the right: the left side has the room.
        {"main window past the right edge", QRect(1500, 50, 800, 600), QPoint(1100, 50)},
    };
    for (const row& r : rows)
        EXPECT_EQ(dialogplace::Beside(r.mainFrame, kDialog, kScreen), r.expected) << r.what;
}

TEST(DialogPlace, CentredOverATargetAndKeptOnTheScreen)
{
    struct row {
        const char* what;
        QRect target;
        QSize frame;
        QPoint expected;
    };
    const row rows[] = {
        {"middle of the screen", QRect(200, 100, 1000, 800), kDialog, QPoint(500, 350)},
        {"target near the left edge", QRect(-300, 100, 400, 400), kDialog, QPoint(0, 150)},
        {"target near the bottom", QRect(200, 1000, 400, 400), kDialog, QPoint(200, 780)},
        {"dialog larger than the screen", QRect(200, 100, 400, 400), QSize(2500, 1200), QPoint(0, 0)},
    };
    for (const row& r : rows)
        EXPECT_EQ(dialogplace::CentredOver(r.target, r.frame, kScreen), r.expected) << r.what;
}

TEST(DialogPlace, AStoredPlaceCountsOnlyWhereTheTitleBarCanBeReached)
{
    const std::vector<QRect> twoScreens = {kScreen, QRect(1920, 0, 1280, 1024)};
    struct row {
        const char* what;
        QPoint place;
        bool bReachable;
    };
    const row rows[] = {
        {"on the first display", QPoint(300, 200), true},
        {"on the second display", QPoint(2500, 500), true},
        {"across both displays", QPoint(1700, 100), true},
        {"mostly off the left edge, title bar still graspable", QPoint(-300, 100), true},
        {"only a sliver on the screen", QPoint(-380, 100), false},
        {"title bar above the screen", QPoint(300, -200), false},
        {"below every display", QPoint(300, 1100), false},
        {"right of every display", QPoint(3300, 100), false},
        {"far away", QPoint(50000, -50000), false},
    };
    for (const row& r : rows)
        EXPECT_EQ(dialogplace::Reachable(QRect(r.place, kDialog), twoScreens), r.bReachable) << r.what;
    EXPECT_FALSE(dialogplace::Reachable(QRect(QPoint(300, 200), kDialog), {})) << "no display";
}

TEST(DialogPlace, PlacesReadBackAsWritten)
{
    for (const QPoint& place : {QPoint(0, 0), QPoint(1234, 56), QPoint(-20, -7), QPoint(2500, 1100)})
        EXPECT_EQ(dialogplace::Parse(dialogplace::Format(place)), place);
    EXPECT_EQ(dialogplace::Format(QPoint(-20, 300)), "-20,300");
    EXPECT_EQ(dialogplace::Parse(" 12 , 34 "), QPoint(12, 34));
    for (const char* text : {"", "12", "12,", ",34", "12;34", "12,34,56", "a,b", "1.5,2", "12,34x",
                             "99999999999,1"})
        EXPECT_EQ(dialogplace::Parse(text), std::nullopt) << '"' << text << '"';
}
