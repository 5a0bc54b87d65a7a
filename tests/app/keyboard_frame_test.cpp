// Keys in the running program: the bound movement keys and the fixed keys on
// the main view, and the keyboard dialog opened from the menu.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "input/keytranslation.h"
#include "linkedappfixture.h"
#include "recorder/recorder.h"
#include "recorder/script.h"
#include "support/typekeys.h"

using namespace std::chrono_literals;

namespace {

using Keys = std::array<int, KEY_BINDING_COUNT>;

using KeyboardFrameTest = CLinkedAppFixture;

}  // namespace

TEST_F(KeyboardFrameTest, ABoundKeyMovesOnEveryRepeatShowsItsButtonAndTheReleaseClearsIt)
{
    CopyDemo();
    ASSERT_TRUE(StartWithController());
    ASSERT_TRUE(OpenLink());

    Press(Qt::Key_Left);
    EXPECT_FLOAT_EQ(Position().x, -0.5f);
    EXPECT_EQ(Frame().GetActiveMove(), ID_MOVE_LEFT);
    EXPECT_TRUE(Pressed(ID_MOVE_LEFT));
    EXPECT_TRUE(View().m_bKeyHeld);

    // Held down, the key repeats: X sends a release and a press flagged as
    // a repeat (the key handler's tests take the sequence apart). The
    // button stays pressed through the repeat's release; the press moves.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&View(), &release);
    EXPECT_TRUE(Pressed(ID_MOVE_LEFT));
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&View(), &repeat);
    EXPECT_FLOAT_EQ(Position().x, -1.0f);
    EXPECT_TRUE(Pressed(ID_MOVE_LEFT));

    Scene().m_mouseMode = MOUSE_ROTATE;
    Release(Qt::Key_Left);
    EXPECT_EQ(Frame().GetActiveMove(), 0);
    EXPECT_FALSE(Pressed(ID_MOVE_LEFT));
    EXPECT_FALSE(View().m_bKeyHeld);
    EXPECT_EQ(Scene().m_mouseMode, MOUSE_NONE);
    EXPECT_TRUE(m_controller.WaitForBatches(2, 5s));
}

TEST_F(KeyboardFrameTest, EachDemoKeyRunsItsCommandWithTheSteeringRowsCrossed)
{
    CopyDemo();
    ASSERT_TRUE(StartWithController());
    const Vector3 centre{0, 21, 0};
    const Vector3 level{0, 0, 0};
    // Orientations are (A, B, C).
    const struct {
        Qt::Key key;
        int nCommand;
        Vector3 position;
        Vector3 orientation;
    } cases[] = {
        {Qt::Key_Left, 32778, {-0.5f, 21, 0}, level},
        {Qt::Key_Right, 32779, {0.5f, 21, 0}, level},
        {Qt::Key_PageUp, 32780, {0, 21.5f, 0}, level},
        {Qt::Key_PageDown, 32781, {0, 20.5f, 0}, level},
        {Qt::Key_Down, 32782, {0, 21, 0.5f}, level},
        {Qt::Key_Up, 32783, {0, 21, -0.5f}, level},
        // "leftback" (D) turns the other way than its row's name says, and
        // "rightback" (A) the other way round.
        {Qt::Key_D, 32785, centre, {359, 0, 0}},
        {Qt::Key_A, 32784, centre, {1, 0, 0}},
        {Qt::Key_S, 32786, centre, {0, 1, 0}},
        {Qt::Key_W, 32787, centre, {0, 359, 0}},
        {Qt::Key_Q, 32788, centre, {0, 0, 1}},
        {Qt::Key_E, 32789, centre, {0, 0, 359}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nCommand);
        Press(c.key);
        EXPECT_EQ(Frame().GetActiveMove(), c.nCommand);
        EXPECT_TRUE(Pressed(c.nCommand));
        EXPECT_EQ(Position(), c.position);
        EXPECT_EQ(Orientation(), c.orientation);
        Release(c.key);
        EXPECT_FALSE(Pressed(c.nCommand));

        // Home ("zeroposition") centres the platform again.
        Press(Qt::Key_Home);
        EXPECT_EQ(Frame().GetActiveMove(), ID_MOVE_CENTER);
        Release(Qt::Key_Home);
        EXPECT_EQ(Position(), centre);
        EXPECT_EQ(Orientation(), level);
    }
}

TEST_F(KeyboardFrameTest, F5BoundToUpStartsTheRecordingAndMovesUp)
{
    CopyDemoWithKeyboard("left=37\nup=116\n");
    ASSERT_TRUE(StartWithController());

    Tap(Qt::Key_F5);
    EXPECT_TRUE(View().IsRecording());
    EXPECT_FLOAT_EQ(Position().y, 21.5f);
    Tap(Qt::Key_F7);
    EXPECT_FALSE(View().IsRecording());
    EXPECT_TRUE(RecorderIdle());

    // The recording began before the move, so the move is its one part.
    const std::string script = ReadTextFile(m_dir.File(kScriptFileName));
    EXPECT_EQ(script.find("[1]\r\nx=0\r\ny=21.5\r\nz=0\r\n"), 0u) << script;
    EXPECT_EQ(script.find("[2]"), std::string::npos) << script;
}

TEST_F(KeyboardFrameTest, KeysAbove127ActLikeAnyOther)
{
    // "+" and "Ü" of a German keyboard.
    CopyDemoWithKeyboard("left=187\nright=186\n");
    ASSERT_TRUE(StartWithController());

    Press(Qt::Key_Plus);
    EXPECT_EQ(Frame().GetActiveMove(), ID_MOVE_LEFT);
    EXPECT_FLOAT_EQ(Position().x, -0.5f);
    Release(Qt::Key_Plus);
    Tap(Qt::Key_Udiaeresis);
    Tap(Qt::Key_Udiaeresis);
    EXPECT_FLOAT_EQ(Position().x, 0.5f);
    // The arrow key is no longer bound.
    Tap(Qt::Key_Left);
    EXPECT_FLOAT_EQ(Position().x, 0.5f);
}

TEST_F(KeyboardFrameTest, WithoutASectionKeyboardNoKeyMovesButTheFixedKeysAct)
{
    CopyDemoWithKeyboard("");
    ASSERT_TRUE(StartWithController());
    ASSERT_TRUE(OpenLink());
    EXPECT_EQ(theKeyBindings, Keys{});

    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Down,
                        Qt::Key_D, Qt::Key_A, Qt::Key_S, Qt::Key_W, Qt::Key_Q, Qt::Key_E, Qt::Key_Home, Qt::Key_Space}) {
        Press(key);
        EXPECT_EQ(Frame().GetActiveMove(), 0) << key;
        Release(key);
    }
    EXPECT_EQ(Position(), (Vector3{0, 21, 0}));
    EXPECT_EQ(Orientation(), Vector3{});

    Press(Qt::Key_F3);
    EXPECT_EQ(Scene().m_mouseMode, MOUSE_TRANSLATE_DEPTH);
    Release(Qt::Key_F3);
    EXPECT_EQ(Scene().m_mouseMode, MOUSE_NONE);
    Tap(Qt::Key_Tab);
    EXPECT_FALSE(m_app->m_serialCom.IsOpen());
    EXPECT_FALSE(Pressed(ID_SERIAL_CONNECTION));

    RunEventsFor(50ms);
    EXPECT_EQ(m_controller.BatchCount(), 0u);
}

// The window system may hand a key to the frame's window instead of the
// view's: Qt then gives it to the widget holding the view, or to the frame
// itself when no widget has the focus. Either way it is the view's key, and
// Tab does not move the focus.
TEST_F(KeyboardFrameTest, KeysForTheHolderOrTheFrameAreTheViews)
{
    CopyDemo();
    ASSERT_TRUE(StartWithController());
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame(), 5000));
    ASSERT_TRUE(WaitUntil([this] { return QGuiApplication::focusWindow() == &View(); }));
    QWidget* const focus = QApplication::focusWidget();
    float x = 0;
    for (QWidget* receiver : {View().Widget(nullptr), static_cast<QWidget*>(&Frame())}) {
        SCOPED_TRACE(receiver->metaObject()->className());
        QTest::keyPress(receiver, Qt::Key_Left);
        x -= 0.5f;
        EXPECT_FLOAT_EQ(Position().x, x);
        EXPECT_EQ(Frame().GetActiveMove(), ID_MOVE_LEFT);
        QTest::keyRelease(receiver, Qt::Key_Left);
        EXPECT_EQ(Frame().GetActiveMove(), 0);
        QTest::keyClick(receiver, Qt::Key_Tab);
        EXPECT_TRUE(m_app->m_serialCom.IsOpen());
        RunEventsFor(5ms);
        QTest::keyClick(receiver, Qt::Key_Tab);
        EXPECT_FALSE(m_app->m_serialCom.IsOpen());
        EXPECT_EQ(QApplication::focusWidget(), focus);
    }
}

// Keys from the X server reach the view inside the frame, whichever of the
// two windows has the focus; Tab stays with the view rather than moving the
// focus to the next widget.
TEST_F(KeyboardFrameTest, RealKeysReachTheViewAndTabStaysThere)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    CopyDemo();
    ASSERT_TRUE(StartWithController());

    // Qt's own activation gives the focus to the view's window.
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame(), 5000));
    ASSERT_TRUE(WaitUntil([this] { return QGuiApplication::focusWindow() == &View(); }));
    ASSERT_TRUE(Type("key Left"));
    WaitUntil([this] { return Position().x < 0.0f && Frame().GetActiveMove() == 0; });
    EXPECT_FLOAT_EQ(Position().x, -0.5f);
    EXPECT_EQ(Frame().GetActiveMove(), 0);
    ASSERT_TRUE(Type("key Tab"));
    WaitUntil([this] { return m_app->m_serialCom.IsOpen(); });
    EXPECT_TRUE(m_app->m_serialCom.IsOpen());
    EXPECT_EQ(QGuiApplication::focusWindow(), &View());

    // A window manager gives it to the frame's own window.
    ASSERT_TRUE(Type("windowfocus --sync " + std::to_string(Frame().winId())));
    ASSERT_TRUE(WaitUntil([this] { return QGuiApplication::focusWindow() == Frame().windowHandle(); }));
    QWidget* const focus = QApplication::focusWidget();
    ASSERT_TRUE(Type("key Left"));
    WaitUntil([this] { return Position().x < -0.5f && Frame().GetActiveMove() == 0; });
    EXPECT_FLOAT_EQ(Position().x, -1.0f);
    EXPECT_EQ(Frame().GetActiveMove(), 0);
    EXPECT_TRUE(m_controller.WaitForBatches(1, 5s));
    ASSERT_TRUE(Type("key Tab"));
    WaitUntil([this] { return !m_app->m_serialCom.IsOpen(); });
    EXPECT_FALSE(m_app->m_serialCom.IsOpen());
    EXPECT_EQ(QApplication::focusWidget(), focus);
    EXPECT_EQ(QGuiApplication::focusWindow(), Frame().windowHandle());
}

namespace {

// The keyboard dialog of the running program, opened from its menu command.
class KeyboardDialogFrameTest : public CLinkedAppFixture {
protected:
    void SetUp() override
    {
        CopyDemo();
        ASSERT_TRUE(StartWithController());
    }

    CDlgConfigKeyboard& Dialog() { return Frame().m_dlgConfigKeyboard; }

    void OpenDialog()
    {
        Frame().OnCommand(ID_CONTROL_KEYBOARD);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog(), 5000));
    }

    template <class T>
    T* Control(int nControl)
    {
        T* control = Dialog().findChild<T*>(QStringLiteral("ctl%1").arg(nControl));
        EXPECT_NE(control, nullptr) << nControl;
        return control;
    }

    void Click(int nControl) { QTest::mouseClick(Control<QPushButton>(nControl), Qt::LeftButton); }

    // "&Neu", then the keys at a user's pace: each once its field waits.
    void CaptureFromNew(const std::vector<Qt::Key>& keys)
    {
        Click(3);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            ASSERT_TRUE(WaitUntil([&] { return Dialog().CaptureField() == 1174 + static_cast<int>(i); })) << i;
            QWidget* target = Dialog().focusWidget() ? Dialog().focusWidget() : &Dialog();
            QTest::keyClick(target, keys[i]);
        }
    }
};

}  // namespace

TEST_F(KeyboardDialogFrameTest, NewThirteenKeysAndOkWithTheBoxAreSavedAndLoadedAfterARestart)
{
    const std::vector<Qt::Key> keys = {Qt::Key_F, Qt::Key_G, Qt::Key_H, Qt::Key_J, Qt::Key_K, Qt::Key_L, Qt::Key_U,
                                       Qt::Key_I, Qt::Key_O, Qt::Key_P, Qt::Key_Z, Qt::Key_Plus, Qt::Key_End};
    const Keys codes = {70, 71, 72, 74, 75, 76, 85, 73, 79, 80, 90, 187, 35};
    OpenDialog();
    CaptureFromNew(keys);
    ASSERT_TRUE(WaitUntil([this] { return !Dialog().IsCaptureSequenceRunning(); }));
    EXPECT_EQ(Control<QLineEdit>(1174)->text(), "F");
    EXPECT_EQ(Control<QLineEdit>(1186)->text(), "Ende");  // the key's German name
    Control<QCheckBox>(1187)->setChecked(true);
    Click(1);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_FALSE(theKeyboardDialogOpen);
    EXPECT_EQ(theKeyBindings, codes);

    // Written at once, each key under its row's name.
    std::string block = "[keyboard]\r\n";
    for (int i = 0; i < KEY_BINDING_COUNT; ++i)
        block += std::string(theKeyBindingTable[i].pszKey) + "=" + std::to_string(codes[i]) + "\r\n";
    EXPECT_NE(ReadTextFile(Ini()).find(block), std::string::npos) << ReadTextFile(Ini());

    // The new keys act at once; the old ones are gone.
    Tap(Qt::Key_F);
    Tap(Qt::Key_Left);
    EXPECT_FLOAT_EQ(Position().x, -0.5f);

    Stop();
    theKeyBindings.fill(0);
    ASSERT_TRUE(StartWithController());
    EXPECT_EQ(theKeyBindings, codes);
    Tap(Qt::Key_U);  // "leftback"
    EXPECT_FLOAT_EQ(Orientation().x, 359.0f);
}

TEST_F(KeyboardDialogFrameTest, AbbrechenAfterThreeKeysChangesNothing)
{
    const std::string before = ReadTextFile(Ini());
    OpenDialog();
    CaptureFromNew({Qt::Key_F, Qt::Key_G, Qt::Key_H});
    ASSERT_TRUE(WaitUntil([this] { return Dialog().CaptureField() == 1177; }));
    Control<QCheckBox>(1187)->setChecked(true);
    Click(2);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_FALSE(theKeyboardDialogOpen);
    EXPECT_TRUE(WaitUntil([this] { return !Dialog().IsCaptureSequenceRunning(); }));
    EXPECT_EQ(theKeyBindings, kDemoKeys);
    EXPECT_EQ(ReadTextFile(Ini()), before);

    // The next opening shows the old keys, and they still move.
    OpenDialog();
    EXPECT_EQ(Control<QLineEdit>(1174)->text(), KeyName(37));
    EXPECT_EQ(Control<QLineEdit>(1176)->text(), KeyName(33));
    EXPECT_FALSE(Control<QCheckBox>(1187)->isChecked());
    Frame().OnCommand(ID_CONTROL_KEYBOARD);
    Tap(Qt::Key_Left);
    EXPECT_FLOAT_EQ(Position().x, -0.5f);
}
