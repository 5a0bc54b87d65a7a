// Dialogs in the running program, with keys and clicks as the X server sends
// them: what the keys do after a field's message box, and keys on the light
// dialog's sliders.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <GL/gl.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "app/qtmessagebox.h"
#include "linkedappfixture.h"
#include "scene/openglfunctions.h"
#include "scene/opengllight.h"
#include "support/typekeys.h"
#include "support/whenmodal.h"
#include "windowmanagerenvironment.h"

using namespace std::chrono_literals;

// A window manager decides, as on the user's desktop, which window has the
// keys when a message box closes.
const auto* const theWindowManager = ::testing::AddGlobalTestEnvironment(new CWindowManagerEnvironment);

namespace {

class DialogsFrameTest : public CLinkedAppFixture {
protected:
    void SetUp() override
    {
        CopyDemo();
        ASSERT_TRUE(StartWithController());
    }

    template <typename T = QWidget>
    static T* Control(QWidget& dialog, int nId)
    {
        T* control = dialog.findChild<T*>(QStringLiteral("ctl%1").arg(nId));
        EXPECT_NE(control, nullptr) << nId;
        return control;
    }

    // A click of the left button at the middle of a control, from the X server.
    static bool Click(QWidget* control)
    {
        const QPoint at = control->mapToGlobal(control->rect().center());
        return Type("mousemove --sync " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
    }

    // Opens a settings dialog as the user does: the main window active, the
    // menu's keys typed; the window manager then gives the new dialog the
    // keys by itself.
    static bool OpenFromMenu(CMainFrame& frame, const char* keys, CModelessDialog& dialog)
    {
        return Activate(frame) && Type(std::string("key ") + keys) && QTest::qWaitForWindowExposed(&dialog, 5000)
               && QTest::qWaitForWindowActive(&dialog, 5000);
    }

    // Makes a window active through the window manager, as a click of the
    // user's on it does, and raises it too. Qt's own request comes from the
    // application, and the window manager's focus-stealing guard may refuse
    // it: a dialog opened without a click can stay behind the main window,
    // and the main window may stay inactive after a dialog closes. Asked
    // again until it is active: the window manager may not manage a window
    // yet when it is first shown.
    static bool Activate(QWidget& window)
    {
        return WaitUntil([&window] {
            Type("windowactivate --sync " + std::to_string(window.winId()));
            return QTest::qWaitForWindowActive(&window, 500);
        });
    }
};

// The program's own message boxes for the time of a test; the fake ones
// again before the program ends, which may ask questions of its own.
class CRealMessageBoxes {
public:
    explicit CRealMessageBoxes(IMessageBox& fake) : m_fake(fake) { SetMessageBox(&m_real); }
    ~CRealMessageBoxes() { SetMessageBox(&m_fake); }

private:
    IMessageBox& m_fake;
    CQtMessageBox m_real;
};

}  // namespace

// "abc" in a field and "Update" (or a number out of range and "OK"): the
// message box, closed with Enter, hands the keys back to that field in its
// dialog. Before, the box belonged to the main window, which took the keys
// back when it closed: the next keys ('a', Left) drove the platform while
// the dialog still showed the old pose, and Tab closed the link.
TEST_F(DialogsFrameTest, AfterAFieldsMessageTheNextKeysGoToTheFieldNotToTheMachine)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    const char* const kNoNumber = "Geben Sie eine Zahl ein.";
    const struct {
        const char* what;
        const char* menuKeys;  // the menu's and the item's letters
        CModelessDialog* dialog;
        int nField;
        const char* input;
        int nButton;  // "Update", "OK" or "Übernehmen"
        const char* message;
    } rows[] = {
        {"platform, translation increment", "alt+e p", &Frame().m_dlgPlattformSettings,
         CDlgPlattformSettings::IDC_INCR_TRANSLATION, "abc", CDlgPlattformSettings::IDC_UPDATE, kNoNumber},
        {"platform, X", "alt+e p", &Frame().m_dlgPlattformSettings, CDlgPlattformSettings::IDC_POSITION_X, "abc",
         CDlgPlattformSettings::IDC_UPDATE, kNoNumber},
        {"servo, lever arm", "alt+e s", &Frame().m_dlgServoSettings, CDlgServoSettings::IDC_ARM_LENGTH, "abc",
         CDlgServoSettings::IDC_UPDATE, kNoNumber},
        {"objects, position X", "alt+e o", &Frame().m_dlgObjectSettings, CDlgObjectSettings::IDC_POSITION_X, "abc",
         CDlgObjectSettings::IDC_UPDATE, kNoNumber},
        // Out of range: the joystick dialog stays open on the field.
        {"joystick, translation speed", "alt+s j", &Frame().m_dlgConfigJoystick, CDlgConfigJoystick::IDC_TRANSLATION,
         "99", 1, "Geben Sie eine Zahl zwischen 0 und 10 ein."},
        {"network, UDP port", "alt+e n", &Frame().m_dlgNetwork, CDlgNetwork::IDC_UDP_PORT, "abc",
         CDlgNetwork::IDC_APPLY, "Geben Sie eine ganze Zahl ein."},
    };
    const CRealMessageBoxes boxes(m_box);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        CModelessDialog& dialog = *r.dialog;
        ASSERT_TRUE(OpenFromMenu(Frame(), r.menuKeys, dialog));
        auto* field = Control<QLineEdit>(dialog, r.nField);
        const Vector3 position = Position();
        const Vector3 orientation = Orientation();

        // Clicked again until it has the focus: the first click can land
        // while the window manager still places the dialog.
        ASSERT_TRUE(WaitUntil([&] { return field->hasFocus() || (Click(field) && field->hasFocus()); }));
        ASSERT_TRUE(Type(std::string("key ctrl+a type ") + r.input));
        ASSERT_TRUE(WaitUntil([&] { return field->text() == r.input; }));

        QString shown;
        QWidget* owner = nullptr;
        WhenModalShows<QMessageBox>([&shown, &owner](QMessageBox* box) {
            shown = box->text();
            owner = box->parentWidget();
            // Enter once the window manager has given the box the keys.
            WaitUntil([box] { return QGuiApplication::focusWindow() == box->windowHandle(); });
            Type("key Return");
        });
        ASSERT_TRUE(Click(Control(dialog, r.nButton)));
        ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty() && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(shown, r.message);
        // Over the dialog, which the window manager gives the keys back to
        // when the box closes. Over the main window, the keys went there.
        EXPECT_EQ(owner, &dialog);

        // The faulty field has the focus in the active dialog, its text (the
        // old value, shown again) selected.
        EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &dialog && field->hasFocus(); }));
        EXPECT_FALSE(field->text().isEmpty());
        EXPECT_EQ(field->selectedText(), field->text());

        // 'a' is a move of the demo's keyboard; here it replaces the text.
        ASSERT_TRUE(Type("key a Left"));
        EXPECT_TRUE(WaitUntil([&] { return field->text() == "a"; })) << field->text().toStdString();
        EXPECT_EQ(Position(), position);
        EXPECT_EQ(Orientation(), orientation);
        EXPECT_EQ(QApplication::activeWindow(), &dialog);

        // Closed by the frame (Esc would read "a" in the servo dialog). With
        // the main window active again, as the user's next click makes it,
        // the same key drives the machine again.
        dialog.CloseWindow();
        ASSERT_TRUE(Activate(Frame()));
        ASSERT_TRUE(Type("key a"));
        EXPECT_TRUE(WaitUntil([&] { return Position() != position || Orientation() != orientation; }));
    }
}

namespace {

class LightSliderKeysTest : public DialogsFrameTest {
protected:
    CDlgLightSettings& Dialog() { return Frame().m_dlgLightSettings; }
};

}  // namespace

// Each key step moves the slider one step on and the light with it. Before,
// a step to 60.5 % came back from the light as 120.99999 steps and the
// slider was set back to 120: from 60 % Right showed 60.5 % again and again;
// from 15 % Left skipped a step.
TEST_F(LightSliderKeysTest, EveryKeyStepMovesTheSliderAndTheValueOneStep)
{
    const struct {
        const char* what;
        float start;
        Qt::Key key;
        int nStep;  // slider positions per key
        const char* label;  // after five keys
    } rows[] = {
        {"60 %, Right", 0.6f, Qt::Key_Right, 1, "R= 62.5 %"},
        {"15 %, Left", 0.15f, Qt::Key_Left, -1, "R= 12.5 %"},
        {"80 %, Right", 0.8f, Qt::Key_Right, 1, "R= 82.5 %"},
        {"60 %, Left", 0.6f, Qt::Key_Left, -1, "R= 57.5 %"},
    };
    COpenGLLight* light = FindLight(COpenGLLight::kFirstLight + 1);
    ASSERT_NE(light, nullptr);
    Frame().OnCommand(ID_SETTINGS_LIGHT);
    ASSERT_TRUE(Dialog().isVisible());
    auto* slider = Control<QSlider>(Dialog(), 24);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        light->SetParameter(r.start, r.start, r.start, 1.0f, GL_DIFFUSE);
        theOpenGLFunctions->RedrawViews();  // the dialog reads the light from GL
        Control<QComboBox>(Dialog(), 1077)->setCurrentText("GL_LIGHT1");
        Control<QComboBox>(Dialog(), 1078)->setCurrentText("GL_AMBIENT");
        Control<QComboBox>(Dialog(), 1078)->setCurrentText("GL_DIFFUSE");
        const int start = slider->value();
        ASSERT_EQ(start, static_cast<int>(r.start * 200.0f + 0.5f));
        slider->setFocus();
        std::vector<int> positions;
        std::vector<int> expected;
        for (int i = 1; i <= 5; ++i) {
            QTest::keyClick(slider, r.key);
            positions.push_back(slider->value());
            expected.push_back(start + i * r.nStep);
        }
        EXPECT_EQ(positions, expected);
        EXPECT_EQ(Control<QLabel>(Dialog(), 1063)->text().toStdString(), r.label);
        EXPECT_FLOAT_EQ(light->GetDiffuse()[0], static_cast<float>(start + 5 * r.nStep) / 200.0f);
    }
}
