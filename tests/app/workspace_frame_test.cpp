// The view option "Arbeitsraum" in the running program with the demo
// hexapod: menu item with tick and prompt, the surface computed in the
// background and drawn, the room-left panel following every move, and the
// setting kept in "SCENE" "workspace_show".

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>

#include "app/workspaceowner.h"
#include "app/workspacepanel.h"
#include "appfixture.h"
#include "config/inifile.h"
#include "model/motioncore.h"
#include "model/plattform.h"
#include "model/servo.h"
#include "scene/workspacedrawing.h"
#include "support/guidefigure.h"

namespace {

class WorkspaceFrameTest : public CAppFixture {
protected:
    void SetUp() override
    {
        CopyDemo();
        ASSERT_TRUE(Start());
    }

    QAction* WorkspaceAction() { return Frame().Action(ID_VIEW_WORKSPACE); }
    CWorkspaceOwner& Owner() { return *Frame().Workspace(); }
    CWorkspacePanel& Panel() { return *Frame().WorkspacePanel(); }
    QLabel* Pane() { return Frame().findChild<QLabel*>(QStringLiteral("paneWorkspace")); }

    bool Drawn()
    {
        return Owner().RequestedGeneration() != 0 && Owner().DrawnGeneration() == Owner().RequestedGeneration();
    }
};

TEST_F(WorkspaceFrameTest, MenuItemShowsTheWorkspaceAndKeepsTheSetting)
{
    QAction* action = WorkspaceAction();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8("&Arbeitsraum"));
    EXPECT_EQ(action->statusTip(),
              QString::fromUtf8("Zeigt den Raum, den die Plattform erreichen kann, oder blendet ihn aus"));
    EXPECT_TRUE(action->isCheckable());
    EXPECT_FALSE(action->isChecked());
    EXPECT_FALSE(Panel().isVisibleTo(&Frame()));

    Frame().OnCommand(ID_VIEW_WORKSPACE);
    EXPECT_TRUE(action->isChecked());
    EXPECT_TRUE(Panel().isVisibleTo(&Frame()));
    EXPECT_EQ(theIniFile->GetInt("SCENE", "workspace_show"), 1);
    ASSERT_TRUE(WaitUntil([&] { return Drawn(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(Pane()->isVisibleTo(&Frame()));
    EXPECT_TRUE(Pane()->text().startsWith(QString::fromUtf8("Arbeitsraum: "))) << Pane()->text().toStdString();
    EXPECT_TRUE(Pane()->text().endsWith(QString::fromUtf8(" cm³")));
    ASSERT_NE(theWorkspaceDrawing, nullptr);
    ASSERT_NE(theWorkspaceDrawing->Result(), nullptr);
    EXPECT_GT(theWorkspaceDrawing->Result()->surface.TriangleCount(), 1000u);

    Frame().OnCommand(ID_VIEW_WORKSPACE);
    EXPECT_FALSE(action->isChecked());
    EXPECT_FALSE(Panel().isVisibleTo(&Frame()));
    EXPECT_FALSE(Pane()->isVisibleTo(&Frame()));
    EXPECT_EQ(theWorkspaceDrawing->Result(), nullptr);
    EXPECT_EQ(theIniFile->GetInt("SCENE", "workspace_show"), 0);

    // Switched on again, then saved at exit and shown at the next start.
    Frame().OnCommand(ID_VIEW_WORKSPACE);
    Stop();
    CIniFile saved;
    saved.SetFileName(Ini());
    ASSERT_TRUE(saved.ReadFile());
    EXPECT_EQ(saved.GetInt("SCENE", "workspace_show"), 1);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(WorkspaceAction()->isChecked());
    EXPECT_TRUE(WaitUntil([&] { return Drawn(); }, std::chrono::seconds(20)));
}

TEST_F(WorkspaceFrameTest, PanelFollowsEveryMove)
{
    Frame().OnCommand(ID_VIEW_WORKSPACE);
    // The centre pose: the reach table of the demo.
    ASSERT_TRUE(WaitUntil([&] { return Panel().Text(0, 1) == "9.00 cm"; })) << Panel().Text(0, 1).toStdString();
    EXPECT_EQ(Panel().Text(0, 0), "-9.00 cm");
    EXPECT_EQ(Panel().Text(3, 0), QString::fromUtf8("-67°"));
    EXPECT_EQ(Panel().Text(3, 1), QString::fromUtf8("67°"));

    // Half a centimetre to the right leaves half a centimetre less that way.
    Frame().OnCommand(ID_MOVE_RIGHT);
    ASSERT_TRUE(WaitUntil([&] { return Panel().Text(0, 1) == "8.50 cm"; })) << Panel().Text(0, 1).toStdString();
    EXPECT_EQ(Panel().Text(0, 0), "-9.50 cm");

    // A turn changes the orientation: a new workspace is computed and drawn.
    ASSERT_TRUE(WaitUntil([&] { return Drawn(); }, std::chrono::seconds(20)));
    const long before = Owner().DrawnGeneration();
    Frame().OnCommand(ID_ROTATE_Z_LEFT);
    EXPECT_TRUE(WaitUntil([&] { return Drawn() && Owner().DrawnGeneration() > before; }, std::chrono::seconds(20)));
    EXPECT_EQ(Panel().Note(), "");
}

TEST_F(WorkspaceFrameTest, DialogChangesOfTheGeometryAreNoticed)
{
    Frame().OnCommand(ID_VIEW_WORKSPACE);
    ASSERT_TRUE(WaitUntil([&] { return Drawn(); }, std::chrono::seconds(20)));
    const long before = Owner().DrawnGeneration();
    // As the servo dialog does: fields changed through the core, and nobody
    // tells the owner; its watch notices.
    theMotionCore->Edit([] {
        for (CServo* servo : theServos)
            servo->m_fArmLength = 5.5f;
    });
    ASSERT_TRUE(WaitUntil([&] { return Drawn() && Owner().DrawnGeneration() > before; }, std::chrono::seconds(20)));
    // Longer levers reach farther.
    EXPECT_NE(Panel().Text(0, 1), "9.00 cm");
}

// The volume has a pane of its own: a new workspace leaves the text of the
// status line, here the player's, as it was.
TEST_F(WorkspaceFrameTest, VolumeLeavesTheStatusTextAlone)
{
    Frame().OnCommand(ID_VIEW_WORKSPACE);
    ASSERT_TRUE(WaitUntil([&] { return Drawn(); }, std::chrono::seconds(20)));
    Frame().SetMessageText(QString::fromUtf8("Wiedergabe gestartet"));
    const long before = Owner().DrawnGeneration();
    theMotionCore->Edit([] {
        for (CServo* servo : theServos)
            servo->m_fArmLength = 5.5f;
    });
    ASSERT_TRUE(WaitUntil([&] { return Drawn() && Owner().DrawnGeneration() > before; }, std::chrono::seconds(20)));
    EXPECT_EQ(Frame().MessageText(), QString::fromUtf8("Wiedergabe gestartet"));
    EXPECT_TRUE(Pane()->text().endsWith(QString::fromUtf8(" cm³"))) << Pane()->text().toStdString();
}

// With the demo's section "limits" (x up to 8 cm): at x = 8 nothing is left
// that way and the panel says the bound ends it, while the reach ends the
// other way; the step the bound refuses is refused.
class WorkspaceLimitsFrameTest : public WorkspaceFrameTest {
protected:
    void SetUp() override
    {
        CopyDemo(true);
        ASSERT_TRUE(Start());
    }
};

// The demo's volume as the guide gives it, from the centre pose.
TEST_F(WorkspaceLimitsFrameTest, PaneShowsTheGuidesVolume)
{
    Frame().OnCommand(ID_VIEW_WORKSPACE);
    ASSERT_TRUE(WaitUntil([&] { return Drawn(); }, std::chrono::seconds(20)));
    const std::string volume = GuideFigure("volume");
    ASSERT_FALSE(volume.empty());
    EXPECT_EQ(Pane()->text(), QString::fromStdString("Arbeitsraum: " + volume + " cm³"));
}

TEST_F(WorkspaceLimitsFrameTest, PanelSaysTheBoundEndsTheRoom)
{
    Frame().OnCommand(ID_VIEW_WORKSPACE);
    for (int i = 0; i < 16; ++i)
        Frame().OnCommand(ID_MOVE_RIGHT);
    ASSERT_EQ(thePlattform->GetPosition().x, 8.0f);
    ASSERT_TRUE(WaitUntil([&] { return Panel().Text(0, 1) == "0.00 cm"; })) << Panel().Text(0, 1).toStdString();
    EXPECT_EQ(Panel().End(0, 1), QString::fromUtf8("Grenze"));
    EXPECT_EQ(Panel().Text(0, 0), "-16.00 cm");
    EXPECT_EQ(Panel().End(0, 0), QString::fromUtf8("Grenze"));
    // y is bounded from 16 to 26 around 21, beyond the demo's reach of 5.
    EXPECT_EQ(Panel().End(1, 1), QString::fromUtf8("Reichweite"));
    EXPECT_EQ(Panel().Note(), "");

    Frame().OnCommand(ID_MOVE_RIGHT);
    EXPECT_EQ(thePlattform->GetPosition().x, 8.0f);
    EXPECT_EQ(Frame().MessageText(), "Achse X außerhalb der Grenzen: Pose nicht gesendet");
    // The hull keeps to the bounds too: its volume is drawn in its own pane
    // and the refusal stays in the status line.
    ASSERT_TRUE(WaitUntil([&] { return Drawn(); }, std::chrono::seconds(20)));
    EXPECT_EQ(Frame().MessageText(), "Achse X außerhalb der Grenzen: Pose nicht gesendet");
}

}  // namespace
