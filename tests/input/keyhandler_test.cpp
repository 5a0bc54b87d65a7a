#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QKeyEvent>

#include "input/keyhandler.h"
#include "input/keytarget.h"

namespace {

// Records what the handler asks of the view, in order.
class CRecordingTarget : public IKeyTarget {
public:
    void SetKeyHeld(bool bHeld) override { calls.push_back(bHeld ? "held" : "not held"); }
    void ToggleSerial() override { calls.push_back("serial"); }
    void Set3DMode(bool bOn) override { calls.push_back(bOn ? "3D on" : "3D off"); }
    void SetMouseMode(int nMode) override { calls.push_back("mouse " + std::to_string(nMode)); }
    void ToggleFullScreen() override { calls.push_back("full screen"); }
    void RunKeyCommand(int nCommand) override { calls.push_back(std::to_string(nCommand)); }
    void KeyRelease() override { calls.push_back("release"); }

    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

class KeyHandler : public ::testing::Test {
protected:
    std::array<int, KEY_BINDING_COUNT> bindings{};
    CRecordingTarget target;
    CKeyHandler handler{target, bindings};
};

}  // namespace

TEST_F(KeyHandler, FixedKeysActWithoutBindings)
{
    struct {
        int nKey;
        Calls expected;
    } cases[] = {
        {9, {"held", "serial"}},
        {27, {"held", "3D off"}},
        {113, {"held", "mouse 35001"}},
        {114, {"held", "mouse 35002"}},
        {115, {"held", "mouse 35003"}},
        {116, {"held", "32940"}},
        {117, {"held", "32941"}},
        {118, {"held", "32942"}},
        {119, {"held", "full screen"}},
        {120, {"held", "3D on"}},
        {112, {"held"}},  // F1 is not a fixed key
        {37, {"held"}},   // unbound arrow
    };
    for (const auto& c : cases) {
        target.calls.clear();
        const bool bActed = handler.OnKeyDown(c.nKey, false);
        EXPECT_EQ(target.calls, c.expected) << c.nKey;
        EXPECT_EQ(bActed, c.expected.size() > 1) << c.nKey;
    }
}

TEST_F(KeyHandler, EachBindingRunsItsCommandWithRowsSixAndSevenCrossed)
{
    for (int i = 0; i < KEY_BINDING_COUNT; ++i)
        bindings[i] = 65 + i;  // A to M
    const int expected[KEY_BINDING_COUNT] = {32778, 32779, 32780, 32781, 32782, 32783, 32785,
                                             32784, 32786, 32787, 32788, 32789, 32790};
    for (int i = 0; i < KEY_BINDING_COUNT; ++i) {
        target.calls.clear();
        EXPECT_TRUE(handler.OnKeyDown(65 + i, false));
        EXPECT_EQ(target.calls, (Calls{"held", std::to_string(expected[i])})) << theKeyBindingTable[i].pszKey;
    }
}

TEST_F(KeyHandler, AKeyBoundToEveryRowRunsAllInCommandOrder)
{
    bindings.fill(37);
    handler.OnKeyDown(37, false);
    EXPECT_EQ(target.calls, (Calls{"held", "32778", "32779", "32780", "32781", "32782", "32783", "32784", "32785",
                                   "32787", "32786", "32788", "32789", "32790"}));
}

TEST_F(KeyHandler, AFixedKeyThatIsAlsoBoundDoesBoth)
{
    bindings[2] = 116;  // F5 on "up"
    bindings[0] = 9;    // Tab on "left"
    handler.OnKeyDown(116, false);
    EXPECT_EQ(target.calls, (Calls{"held", "32940", "32780"}));

    target.calls.clear();
    handler.OnKeyDown(9, false);
    EXPECT_EQ(target.calls, (Calls{"held", "serial", "32778"}));
}

TEST_F(KeyHandler, HeldKeyRepeatsItsMoveAndOneReleaseEndsIt)
{
    bindings[0] = 37;
    handler.OnKeyDown(37, false);
    // Auto-repeat as Qt delivers it on X11: a release and a press per repeat.
    for (int i = 0; i < 3; ++i) {
        handler.OnKeyUp(37, true);
        handler.OnKeyDown(37, true);
    }
    handler.OnKeyUp(37, false);
    EXPECT_EQ(target.calls, (Calls{"held", "32778", "held", "32778", "held", "32778", "held", "32778", "release"}));
}

TEST_F(KeyHandler, TogglesActOnTheFirstPressOnlyWhileTheirBindingsRepeat)
{
    bindings[0] = 9;
    handler.OnKeyDown(9, false);
    handler.OnKeyDown(9, true);
    handler.OnKeyDown(119, false);
    handler.OnKeyDown(119, true);
    // Idempotent fixed keys repeat like any key.
    handler.OnKeyDown(114, true);
    EXPECT_EQ(target.calls, (Calls{"held", "serial", "32778", "held", "32778", "held", "full screen", "held",
                                   "held", "mouse 35002"}));
}

TEST_F(KeyHandler, AKeyWithoutANumberDoesNotRunTheUnboundRows)
{
    // All rows unbound (0); a key Qt cannot name translates to 0 as well.
    EXPECT_FALSE(handler.OnKeyDown(0, false));
    EXPECT_EQ(target.calls, (Calls{"held"}));
}

TEST_F(KeyHandler, EveryKeyReleaseRunsTheReleaseProcessing)
{
    handler.OnKeyUp(0, false);
    handler.OnKeyUp(65, false);
    EXPECT_EQ(target.calls, (Calls{"release", "release"}));
}

TEST_F(KeyHandler, QtEventsOfAPunctuationKeyAboveOneHundredTwentySeven)
{
    bindings[0] = 186;  // Ü on a German keyboard
    const QKeyEvent press(QEvent::KeyPress, Qt::Key_Udiaeresis, Qt::NoModifier, QString::fromUtf8("ü"));
    const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Udiaeresis, Qt::NoModifier, QString::fromUtf8("ü"), true);
    const QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Udiaeresis, Qt::NoModifier, QString(), true);
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_Udiaeresis, Qt::NoModifier);
    EXPECT_TRUE(handler.OnKeyPress(press));
    handler.OnKeyRelease(repeatRelease);
    EXPECT_TRUE(handler.OnKeyPress(repeat));
    handler.OnKeyRelease(release);
    EXPECT_EQ(target.calls, (Calls{"held", "32778", "held", "32778", "release"}));
}
