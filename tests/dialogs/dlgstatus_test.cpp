#include <gtest/gtest.h>

#include <QLabel>

#include "dialogs/dlgstatus.h"
#include "qtapp.h"

namespace {

class DlgStatusTest : public ::testing::Test {
protected:
    DlgStatusTest() { TheQtApp(); }

    QString Line(const char* name) const { return m_dlg.findChild<QLabel*>(name)->text(); }

    CDlgStatus m_dlg;
};

}  // namespace

TEST_F(DlgStatusTest, IsTheProcessWideStatusDialogWhileItLives)
{
    EXPECT_EQ(theStatusDialog, &m_dlg);
    {
        CDlgStatus second;
        EXPECT_EQ(theStatusDialog, &second);
    }
    EXPECT_EQ(theStatusDialog, nullptr);
}

TEST_F(DlgStatusTest, StartsEmptyAndHidden)
{
    EXPECT_EQ(m_dlg.windowTitle(), "Status");
    EXPECT_EQ(m_dlg.m_strTextA, "");
    EXPECT_EQ(m_dlg.m_strTextB, "");
    EXPECT_FALSE(m_dlg.IsShown());
    EXPECT_FALSE(m_dlg.isVisible());
    EXPECT_EQ(m_dlg.parentWidget(), nullptr);
}

TEST_F(DlgStatusTest, TextBeforeShowIsKeptUntilShowSetsNone)
{
    m_dlg.SetTextB("lese INI-File");
    EXPECT_EQ(m_dlg.m_strTextB, "lese INI-File");
    EXPECT_FALSE(m_dlg.isVisible());

    m_dlg.ShowStatus();
    EXPECT_TRUE(m_dlg.IsShown());
    EXPECT_TRUE(m_dlg.isVisible());
    EXPECT_EQ(m_dlg.m_strTextA, "none");
    EXPECT_EQ(m_dlg.m_strTextB, "none");
    EXPECT_EQ(Line("ctl1074"), "none");
    EXPECT_EQ(Line("ctl1075"), "none");
}

TEST_F(DlgStatusTest, ASecondShowKeepsTheLines)
{
    m_dlg.ShowStatus();
    m_dlg.SetTextA("InitObjects()...");
    m_dlg.SetTextB("lade: \"grundplatte\"");
    m_dlg.ShowStatus();
    EXPECT_EQ(Line("ctl1074"), "InitObjects()...");
    EXPECT_EQ(Line("ctl1075"), QString::fromUtf8("lade: \"grundplatte\""));

    m_dlg.HideStatus();
    EXPECT_FALSE(m_dlg.IsShown());
    EXPECT_FALSE(m_dlg.isVisible());
    m_dlg.HideStatus();  // nothing to hide
    m_dlg.ShowStatus();
    EXPECT_EQ(Line("ctl1074"), "none");
}
