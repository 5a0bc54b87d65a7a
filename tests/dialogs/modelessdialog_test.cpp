#include <gtest/gtest.h>

#include <memory>

#include "dialogs/dlgconfigjoystick.h"
#include "dialogs/dlgconfigkeyboard.h"
#include "dialogs/dlglightsettings.h"
#include "dialogs/dlgobjectsettings.h"
#include "dialogs/dlgplattformsettings.h"
#include "dialogs/dlgscenenavigation.h"
#include "dialogs/dlgscenesettings.h"
#include "dialogs/dlgservosettings.h"
#include "dialogs/dlgstrgservotester.h"
#include "dialogs/dlgstrgsettings.h"
#include "link/serialcom.h"
#include "qtapp.h"

TEST(ModelessDialog, CaptionsAndNumbers)
{
    TheQtApp();
    CSerialCom link;
    struct row {
        std::unique_ptr<CModelessDialog> dialog;
        int nTemplate;
        const char* caption;
    };
    row rows[] = {
        {std::make_unique<CDlgPlattformSettings>(), 139, "Plattfomeinstellungen"},
        {std::make_unique<CDlgServoSettings>(), 138, "Servoeinstellungen"},
        {std::make_unique<CDlgObjectSettings>(), 136, "Objekte"},
        {std::make_unique<CDlgLightSettings>(), 134, "Beleuchtung"},
        {std::make_unique<CDlgSceneNavigation>(), 133, "SzenenViewpoints"},
        {std::make_unique<CDlgStrgServoTester>(link), 131, "Servotester"},
        {std::make_unique<CDlgStrgSettings>(link), 130, "Steuerungseinstellungen"},
        {std::make_unique<CDlgSceneSettings>(), 132, "Szeneneinstellungen"},
        {std::make_unique<CDlgConfigKeyboard>(), 150, "Tastaturkonfiguration"},
        {std::make_unique<CDlgConfigJoystick>(), 151, "Konfiguration des Joysticks"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(r.dialog->TemplateId(), r.nTemplate);
        EXPECT_EQ(r.dialog->windowTitle(), QString::fromUtf8(r.caption)) << r.nTemplate;
        EXPECT_FALSE(r.dialog->IsOpen()) << r.nTemplate;
    }
}

TEST(ModelessDialog, TheFlagFollowsTheWindowHoweverItCloses)
{
    TheQtApp();
    CDlgLightSettings dlg;
    dlg.OpenWindow();
    EXPECT_TRUE(dlg.m_bOpen);
    EXPECT_TRUE(dlg.isVisible());
    dlg.CloseWindow();
    EXPECT_FALSE(dlg.m_bOpen);
    EXPECT_FALSE(dlg.isVisible());

    // The user closes it (Esc, Cancel, the title bar): the flag goes too.
    dlg.OpenWindow();
    dlg.reject();
    EXPECT_FALSE(dlg.m_bOpen);
    dlg.OpenWindow();
    dlg.close();
    EXPECT_FALSE(dlg.m_bOpen);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(ModelessDialog, KeyboardAndJoystickDialogsUseTheProcessWideFlags)
{
    TheQtApp();
    CDlgConfigKeyboard keyboard;
    CDlgConfigJoystick joystick;
    keyboard.OpenWindow();
    EXPECT_TRUE(theKeyboardDialogOpen);
    EXPECT_FALSE(theJoystickDialogOpen);
    joystick.OpenWindow();
    EXPECT_TRUE(theJoystickDialogOpen);
    keyboard.reject();
    joystick.CloseWindow();
    EXPECT_FALSE(theKeyboardDialogOpen);
    EXPECT_FALSE(theJoystickDialogOpen);
}
