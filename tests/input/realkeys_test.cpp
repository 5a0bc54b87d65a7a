#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "config/inifile.h"
#include "dialogs/dlgconfigkeyboard.h"
#include "input/keyhandler.h"
#include "input/keytarget.h"
#include "input/keytranslation.h"
#include "qtapp.h"
#include "support/typekeys.h"

// Key events from the X server (Xvfb), typed with xdotool on a German
// layout: what the program gets from a real keyboard, auto-repeat included.

namespace {

// A stand-in for the main view: hands its keys to the key handler.
class CKeyView : public QWidget, public IKeyTarget {
public:
    CKeyView() : m_handler(*this, bindings) { setFocusPolicy(Qt::StrongFocus); }

    void SetKeyHeld(bool) override {}
    void ToggleSerial() override { calls.push_back("serial"); }
    void Set3DMode(bool) override {}
    void SetMouseMode(int) override {}
    void ToggleFullScreen() override {}
    void RunKeyCommand(int nCommand) override { calls.push_back(std::to_string(nCommand)); }
    void KeyRelease() override { calls.push_back("release"); }

    std::array<int, KEY_BINDING_COUNT> bindings{};
    std::vector<std::string> calls;
    std::vector<int> codes;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        codes.push_back(WindowsKeyCode(*event));
        m_handler.OnKeyPress(*event);
    }
    void keyReleaseEvent(QKeyEvent* event) override { m_handler.OnKeyRelease(*event); }

private:
    CKeyHandler m_handler;
};

class RealKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(RunTool("setxkbmap de"));
    }
    void TearDown() override { RunTool("setxkbmap us"); }

    static void Activate(QWidget& window)
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));
    }

    QApplication& app = TheQtApp();
};

}  // namespace

TEST_F(RealKeys, AGermanKeyboardGivesTheWindowsNumbers)
{
    CKeyView view;
    Activate(view);
    ASSERT_TRUE(Type("key y z udiaeresis odiaeresis adiaeresis ssharp plus numbersign minus less comma period "
                     "shift+1 KP_Add Left F9 BackSpace"));
    const std::vector<int> expected{89, 90, 186, 192, 222, 219, 187, 191, 189, 226, 188, 190, 16, 49, 107, 37, 120, 8};
    WaitUntil([&] { return view.codes.size() >= expected.size(); });
    EXPECT_EQ(view.codes, expected);
}

// Holds the key down until the view has seen the command three times (the
// X server's auto-repeat, however slow the machine), then lets it go and
// waits for the release.
void HoldUntilRepeated(CKeyView& view, const std::string& key, const std::string& command)
{
    ASSERT_TRUE(Type("keydown " + key));
    const bool bRepeated =
        WaitUntil([&] { return std::count(view.calls.begin(), view.calls.end(), command) >= 3; });
    ASSERT_TRUE(Type("keyup " + key));  // also after a failure: no key may stay down
    ASSERT_TRUE(bRepeated) << "no auto-repeat";
    ASSERT_TRUE(WaitUntil([&] { return view.calls.back() == "release"; }));
}

TEST_F(RealKeys, AHeldKeyMovesOnEveryRepeatAndItsReleaseEndsTheMove)
{
    CKeyView view;
    view.bindings[0] = 37;  // Left arrow on "left"
    view.bindings[3] = 9;   // Tab on "down"
    Activate(view);
    HoldUntilRepeated(view, "Left", "32778");
    // X11 may report a repeat as release and press now and then; any other
    // call would be a fault.
    const auto nMoves = std::count(view.calls.begin(), view.calls.end(), "32778");
    EXPECT_EQ(nMoves + std::count(view.calls.begin(), view.calls.end(), "release"), long(view.calls.size()));

    // Tab reaches the view and toggles the link once however long it is held.
    view.calls.clear();
    HoldUntilRepeated(view, "Tab", "32781");
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "serial"), 1);
}

TEST_F(RealKeys, TheDialogCapturesThirteenKeysTypedInARow)
{
    CIniFile ini;
    theKeyBindings.fill(0);
    CDlgConfigKeyboard dlg;
    dlg.OpenWindow();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg, 5000));
    QTest::mouseClick(dlg.findChild<QPushButton*>("ctl3"), Qt::LeftButton);
    ASSERT_TRUE(Type("key --delay 0 Left Right Up Down Prior Next Tab Escape Return udiaeresis plus y F5"));
    ASSERT_TRUE(WaitUntil([&] { return !dlg.IsCaptureSequenceRunning(); }));
    EXPECT_TRUE(dlg.isVisible());
    QTest::mouseClick(dlg.findChild<QPushButton*>("ctl1"), Qt::LeftButton);
    EXPECT_EQ(theKeyBindings, (std::array<int, KEY_BINDING_COUNT>{37, 39, 38, 40, 33, 34, 9, 27, 13, 186, 187, 89, 116}));
    theKeyBindings.fill(0);
}
