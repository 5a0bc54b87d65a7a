#include "dialogs/dlginfo3dmaus.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include "qtapp.h"

// Its texts come from the form as drawn; whether they fit is checked with
// the other dialogs (dialogfit_test.cpp). What the code adds is the OK button's
// wiring and that the window does not block the main window.
TEST(DlgInfo3DMaus, OkClosesTheModelessWindow)
{
    TheQtApp();
    DlgInfo3DMaus dialog;
    EXPECT_FALSE(dialog.isModal());
    dialog.show();
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("ctl1"));
    ASSERT_NE(ok, nullptr);
    ok->click();
    EXPECT_FALSE(dialog.isVisible());
}
