#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "dialogs/dlgconfigjoystick.h"
#include "dialogs/dlgconfigkeyboard.h"
#include "dialogs/dlglightsettings.h"
#include "dialogs/dlgnetwork.h"
#include "dialogs/dlgobjectsettings.h"
#include "dialogs/dlgplattformsettings.h"
#include "dialogs/dlgscenenavigation.h"
#include "dialogs/dlgscenesettings.h"
#include "dialogs/dlgservosettings.h"
#include "dialogs/dlgstrgservotester.h"
#include "dialogs/dlgstrgsettings.h"
#include "link/serialcom.h"
#include "qtapp.h"

TEST(ModelessDialog, EveryDialogStartsClosedWithATitleAndAPlaceKeyOfItsOwn)
{
    TheQtApp();
    CSerialCom link;
    std::unique_ptr<CModelessDialog> dialogs[] = {
        std::make_unique<CDlgPlattformSettings>(),
        std::make_unique<CDlgServoSettings>(),
        std::make_unique<CDlgObjectSettings>(),
        std::make_unique<CDlgLightSettings>(),
        std::make_unique<CDlgSceneNavigation>(),
        std::make_unique<CDlgStrgServoTester>(link),
        std::make_unique<CDlgStrgSettings>(link),
        std::make_unique<CDlgSceneSettings>(),
        std::make_unique<CDlgConfigKeyboard>(),
        std::make_unique<CDlgConfigJoystick>(),
        std::make_unique<CDlgNetwork>(),
    };
    // The object name is the dialog's key for its place in the configuration:
    // two dialogs with one key would open at each other's place.
    std::set<QString> keys;
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        EXPECT_TRUE(keys.insert(dialog->objectName()).second);
        EXPECT_FALSE(dialog->windowTitle().isEmpty());
        EXPECT_FALSE(dialog->isModal());
        EXPECT_FALSE(dialog->IsOpen());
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
