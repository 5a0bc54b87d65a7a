// The main frame's command table, and what the frame builds and dispatches
// from it. What each command does is tested in mainframe_test.cpp and the
// other frame tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "app/commandtable.h"
#include "appfixture.h"

namespace {

std::vector<int> RowNumbers()
{
    std::vector<int> numbers;
    for (const frameCommand& command : CFrameCommands::Rows())
        numbers.push_back(command.nId);
    return numbers;
}

TEST(CommandTable, EveryNumberHasOneRow)
{
    // A second row of a number would never run: dispatch finds the first.
    std::set<int> seen;
    for (const frameCommand& command : CFrameCommands::Rows()) {
        EXPECT_TRUE(seen.insert(command.nId).second) << command.nId;
        EXPECT_EQ(CFrameCommands::Find(command.nId), &command) << command.nId;
    }
    EXPECT_EQ(CFrameCommands::Find(ID_TOOLBAR_RANGE_LAST), nullptr);
}

TEST(CommandTable, EveryRowCanBeChosenAndDoesSomething)
{
    for (const frameCommand& command : CFrameCommands::Rows()) {
        EXPECT_TRUE(command.menu != CommandMenu::NoMenu || command.bar != CommandBar::NoBar)
            << command.nId << " shows nowhere";
        EXPECT_NE(command.run, nullptr) << command.nId;
        // A menu item without text is an empty line; a button without a
        // picture an empty square (its text is not shown).
        EXPECT_EQ(command.menu != CommandMenu::NoMenu, command.text != nullptr) << command.nId;
        if (command.bar != CommandBar::NoBar) {
            EXPECT_NE(command.icon, nullptr) << command.nId;
        }
        if (command.menu != CommandMenu::NoMenu && command.menu != CommandMenu::MenuBar) {
            EXPECT_NE(CFrameCommands::MenuTitle(command.menu), nullptr) << command.nId;
        }
    }
}

TEST(CommandTable, TheBasicCommandsKeepTheirOrder)
{
    // Menu items top to bottom, then the tool bar and the movement bar.
    // Newer commands go between them; none of these moves.
    const std::vector<int> basic = {
        57665, 59392, 59393, 32905, 32939, 32936, 32943, 32882, 32872, 32871, 32902, 32903, 32904, 32891,
        32892, 32934, 32933, 32935, 32940, 32941, 32942, 57664, 32770, 32771, 32772, 32773, 32778, 32779,
        32780, 32781, 32782, 32783, 32784, 32785, 32786, 32787, 32788, 32789, 32790,
    };
    std::vector<int> inTable;
    std::ranges::copy_if(RowNumbers(), std::back_inserter(inTable),
                         [&](int nId) { return std::ranges::find(basic, nId) != basic.end(); });
    EXPECT_EQ(inTable, basic);
}

// The application on the demo hexapod.
class CommandTableFrameTest : public CAppFixture {
protected:
    void SetUp() override
    {
        CopyDemo();
        ASSERT_TRUE(Start());
    }
    void TearDown() override { Stop(); }

    // Every item and button the user can reach, with the menu or bar it is in.
    struct placed {
        QAction* action;
        CommandMenu menu;
        CommandBar bar;
    };
    std::vector<placed> Reachable()
    {
        std::vector<placed> found;
        for (QAction* top : Frame().menuBar()->actions()) {
            if (!top->menu()) {
                found.push_back({top, CommandMenu::MenuBar, CommandBar::NoBar});
                continue;
            }
            for (QAction* action : top->menu()->actions()) {
                if (!action->isSeparator())
                    found.push_back({action, MenuTitled(top->menu()->title()), CommandBar::NoBar});
            }
        }
        for (auto [bar, which] : {std::pair{Frame().ToolBar(), CommandBar::ToolBar},
                                  std::pair{Frame().MoveBar(), CommandBar::MoveBar}}) {
            for (QAction* action : bar->actions()) {
                if (!action->isSeparator())
                    found.push_back({action, CommandMenu::NoMenu, which});
            }
        }
        return found;
    }

    static CommandMenu MenuTitled(const QString& title)
    {
        for (CommandMenu menu : {CommandMenu::ViewMenu, CommandMenu::SettingsMenu, CommandMenu::ControlMenu,
                                 CommandMenu::RecorderMenu, CommandMenu::HelpMenu}) {
            if (title == QString::fromUtf8(CFrameCommands::MenuTitle(menu)))
                return menu;
        }
        return CommandMenu::NoMenu;
    }
};

TEST_F(CommandTableFrameTest, EveryItemAndButtonIsARowsAndEveryRowShows)
{
    std::set<int> inMenus;
    std::set<int> inBars;
    for (const placed& p : Reachable()) {
        const int nId = p.action->data().toInt();
        const frameCommand* command = CFrameCommands::Find(nId);
        ASSERT_NE(command, nullptr) << p.action->text().toStdString() << " has no row";
        EXPECT_EQ(Frame().Action(nId), p.action) << nId;
        // Its check mark follows its state only when it can show one.
        EXPECT_EQ(p.action->isCheckable(), command->Tickable()) << nId;
        if (p.bar == CommandBar::NoBar) {
            EXPECT_EQ(p.menu, command->menu) << nId;
            EXPECT_TRUE(inMenus.insert(nId).second) << nId << " twice in the menus";
        } else {
            EXPECT_EQ(p.bar, command->bar) << nId;
            EXPECT_TRUE(inBars.insert(nId).second) << nId << " twice in the bars";
        }
    }
    for (const frameCommand& command : CFrameCommands::Rows()) {
        EXPECT_EQ(inMenus.count(command.nId) == 1, command.menu != CommandMenu::NoMenu) << command.nId;
        EXPECT_EQ(inBars.count(command.nId) == 1, command.bar != CommandBar::NoBar) << command.nId;
    }
}

TEST_F(CommandTableFrameTest, OnlyTheAboutBoxAndNumbersWithoutARowGoToTheApplication)
{
    std::vector<int> passedOn;
    Frame().SetCommandHandler([&passedOn](int nId) {
        passedOn.push_back(nId);
        return true;
    });
    // Chosen in the menu: the about box is the application's, the light
    // dialog's item runs its own row.
    Frame().Action(ID_APP_ABOUT)->trigger();
    Frame().Action(ID_SETTINGS_LIGHT)->trigger();
    EXPECT_TRUE(Frame().m_dlgLightSettings.IsOpen());
    // The tool bar's spare number only redraws; any other number without a
    // row is the application's to handle or drop.
    for (int nId : {int(ID_TOOLBAR_RANGE_LAST), 32775, 32999})
        Frame().OnCommand(nId);
    EXPECT_EQ(passedOn, (std::vector<int>{ID_APP_ABOUT, 32775, 32999}));
    Frame().Action(ID_SETTINGS_LIGHT)->trigger();
}

}  // namespace
