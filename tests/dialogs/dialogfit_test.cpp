// Every dialog fits the screen of a small laptop, 1366 x 768 less a panel,
// with all its controls in view when it opens, and is at least as wide as
// the window manager needs to show its caption whole.

#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QDialog>

#include "demomodelfixture.h"
#include "dialogs/3dfehlermeldung.h"
#include "dialogs/aboutdlg.h"
#include "dialogs/captionstrut.h"
#include "dialogs/dlgconfigjoystick.h"
#include "dialogs/dlgconfigkeyboard.h"
#include "dialogs/dlginfo3dmaus.h"
#include "dialogs/dlgnetwork.h"
#include "dialogs/dlglightsettings.h"
#include "dialogs/dlgobjectadd.h"
#include "dialogs/dlgobjectsettings.h"
#include "dialogs/dlgplattformsettings.h"
#include "dialogs/dlgscenenavigation.h"
#include "dialogs/dlgscenesettings.h"
#include "dialogs/dlgservosettings.h"
#include "dialogs/dlgstatus.h"
#include "dialogs/dlgstrgservotester.h"
#include "dialogs/dlgstrgsettings.h"
#include "link/serialcom.h"

namespace {

// The screen less a panel of 40 pixels, and the window manager's title bar
// and borders around a window's client area.
const QSize kAvailable(1366, 768 - 40);
const QSize kFrame(2 * 4, 32);

class DialogFitTest : public CDemoModelTest {
protected:
    CSerialCom m_link;
};

}  // namespace

TEST_F(DialogFitTest, EveryDialogFitsALaptopScreenAndShowsItsCaptionWhole)
{
    struct row {
        const char* what;
        std::function<std::unique_ptr<QDialog>()> make;
    };
    CSerialCom& link = m_link;
    const row rows[] = {
        {"3D error", [] { return std::make_unique<C3DFehlerMeldung>(); }},
        {"about", [] { return std::make_unique<CAboutDlg>(); }},
        {"joystick", [] { return std::make_unique<CDlgConfigJoystick>(); }},
        {"keyboard", [] { return std::make_unique<CDlgConfigKeyboard>(); }},
        {"3D mouse info", [] { return std::make_unique<DlgInfo3DMaus>(); }},
        {"network", [] { return std::make_unique<CDlgNetwork>(); }},
        {"light", [] { return std::make_unique<CDlgLightSettings>(); }},
        {"object add", [] { return std::make_unique<CDlgObjectAdd>(); }},
        {"objects", [] { return std::make_unique<CDlgObjectSettings>(); }},
        {"platform", [&link] { return std::make_unique<CDlgPlattformSettings>(link); }},
        {"viewpoints", [] { return std::make_unique<CDlgSceneNavigation>(); }},
        {"scene", [] { return std::make_unique<CDlgSceneSettings>(); }},
        {"servos", [] { return std::make_unique<CDlgServoSettings>(); }},
        {"status", [] { return std::make_unique<CDlgStatus>(); }},
        {"servo tester", [&link] { return std::make_unique<CDlgStrgServoTester>(link); }},
        {"connection", [&link] { return std::make_unique<CDlgStrgSettings>(link); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::unique_ptr<QDialog> dialog = r.make();
        // Shown with its contents (the demo's objects and servos in the lists).
        dialog->show();
        for (const QSize& size : {dialog->sizeHint(), dialog->size()}) {
            EXPECT_LE(size.width() + kFrame.width(), kAvailable.width());
            EXPECT_LE(size.height() + kFrame.height(), kAvailable.height());
        }
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->window() == dialog.get()) {
                EXPECT_TRUE(dialog->rect().contains(QRect(button->mapTo(dialog.get(), QPoint()), button->size())))
                    << button->objectName().toStdString();
            }
        }
        // However far the user shrinks it.
        EXPECT_GE(dialog->minimumWidth(), CaptionWidth(*dialog)) << dialog->windowTitle().toStdString();
        dialog->hide();
    }
}
