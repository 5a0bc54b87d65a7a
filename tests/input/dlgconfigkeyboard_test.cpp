#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "config/inifile.h"
#include "dialogs/dlgconfigkeyboard.h"
#include "input/autoresetevent.h"
#include "input/keybindings.h"
#include "qtapp.h"
#include "support/waituntil.h"
#include "tempdir.h"

namespace {

using Keys = std::array<int, KEY_BINDING_COUNT>;

// The old keys of the store and of theKeyBindings in these tests.
const Keys kOldKeys = {37, 39, 38, 40, 33, 34, 0, 0, 0, 0, 0, 0, 36};

// Thirteen keys for "&Neu", with Tab, Esc and Enter among them, which must
// go into their fields rather than move the focus, cancel or confirm.
const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int nCode;
    const char* name;
} kNewKeys[KEY_BINDING_COUNT] = {
    {Qt::Key_A, Qt::NoModifier, 65, "A"},
    {Qt::Key_D, Qt::NoModifier, 68, "D"},
    {Qt::Key_Tab, Qt::NoModifier, 9, "Tab"},
    {Qt::Key_Escape, Qt::NoModifier, 27, "Esc"},
    {Qt::Key_Return, Qt::NoModifier, 13, "Eingabe"},
    {Qt::Key_Udiaeresis, Qt::NoModifier, 186, "Ü"},
    {Qt::Key_8, Qt::KeypadModifier, 104, "Num+8"},
    {Qt::Key_F5, Qt::NoModifier, 116, "F5"},
    {Qt::Key_Space, Qt::NoModifier, 32, "Space"},
    {Qt::Key_PageDown, Qt::NoModifier, 34, "Pgdown"},
    {Qt::Key_Plus, Qt::NoModifier, 187, "+"},
    {Qt::Key_Exclam, Qt::NoModifier, 49, "1"},
    {Qt::Key_Left, Qt::NoModifier, 37, "Left"},
};

class DlgConfigKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        ini.SetFileName("Kelmarind.ini");
        for (int i = 0; i < KEY_BINDING_COUNT; ++i) {
            if (kOldKeys[i])
                ini.SetInt("keyboard", theKeyBindingTable[i].pszKey, kOldKeys[i], true);
        }
        LoadKeyBindings();
        theKeyboardDialogOpen = false;
    }
    void TearDown() override
    {
        ini.SetFileName("");
        std::filesystem::current_path(m_oldDir);
        theKeyBindings.fill(0);
    }

    void Open()
    {
        dlg.OpenWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 5000));
    }

    // A key as the user presses it: to the widget that has the focus.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = dlg.focusWidget() ? dlg.focusWidget() : &dlg;
        QTest::keyClick(target, key, modifiers);
    }

    void Click(int nControl) { QTest::mouseClick(Control<QPushButton>(nControl), Qt::LeftButton); }

    template <class T>
    T* Control(int nControl)
    {
        T* control = dlg.findChild<T*>(QStringLiteral("ctl%1").arg(nControl));
        EXPECT_NE(control, nullptr) << nControl;
        return control;
    }

    std::string FieldText(int nField) { return Control<QLineEdit>(nField)->text().toStdString(); }

    std::vector<std::string> FieldTexts()
    {
        std::vector<std::string> texts;
        for (int nField = 1174; nField <= 1186; ++nField)
            texts.push_back(FieldText(nField));
        return texts;
    }

    // What the user sees: the middle of the field's left margin is red.
    bool LooksRed(int nField)
    {
        QLineEdit* field = Control<QLineEdit>(nField);
        const QColor pixel = field->grab().toImage().pixelColor(4, field->height() / 2);
        return pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60;
    }

    // "&Neu", then the thirteen keys at a user's pace: each once its field
    // waits.
    void CaptureAllThirteen()
    {
        Click(3);
        for (int i = 0; i < KEY_BINDING_COUNT; ++i) {
            ASSERT_TRUE(WaitUntil([&] { return dlg.CaptureField() == 1174 + i; })) << i;
            Press(kNewKeys[i].key, kNewKeys[i].modifiers);
        }
        ASSERT_TRUE(WaitUntil([&] { return !dlg.IsCaptureSequenceRunning(); }));
    }

    static Keys NewCodes()
    {
        Keys codes;
        for (int i = 0; i < KEY_BINDING_COUNT; ++i)
            codes[i] = kNewKeys[i].nCode;
        return codes;
    }

    QApplication& app = TheQtApp();  // before any widget
    CTempDir dir;
    std::filesystem::path m_oldDir;
    CIniFile ini;
    CDlgConfigKeyboard dlg;
};

}  // namespace

TEST_F(DlgConfigKeyboard, ControlsCarryTheirNumbersAndTexts)
{
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Tastaturkonfiguration");
    EXPECT_EQ(dlg.TemplateId(), 150);
    for (const keyBindingRow& row : theKeyBindingTable) {
        EXPECT_EQ(Control<QPushButton>(row.nButton)->text().toStdString(), row.pszText);
        QLineEdit* field = Control<QLineEdit>(row.nField);
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
    EXPECT_EQ(Control<QCheckBox>(1187)->text().toStdString(), "geänderte Konfiguration dauerhaft &übernehmen");
    EXPECT_EQ(Control<QPushButton>(3)->text().toStdString(), "&Neu");
    EXPECT_EQ(Control<QPushButton>(1)->text().toStdString(), "OK");
    EXPECT_EQ(Control<QPushButton>(2)->text().toStdString(), "Abbrechen");

    // Each group holds its rows.
    const struct {
        const char* title;
        int nFirstButton;
        int nLastButton;
    } groups[] = {{"&Translation", 1161, 1166}, {"&Rotation", 1167, 1172}, {"&Position", 1173, 1173}};
    for (const auto& group : groups) {
        for (int nButton = group.nFirstButton; nButton <= group.nLastButton; ++nButton) {
            auto* box = qobject_cast<QGroupBox*>(Control<QPushButton>(nButton)->parentWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->title().toStdString(), group.title);
            EXPECT_EQ(Control<QLineEdit>(nButton + 13)->parentWidget(), box);
        }
    }
}

TEST_F(DlgConfigKeyboard, OpeningShowsTheKeysInForce)
{
    theKeyBindings[6] = 186;
    theKeyBindings[7] = 101;
    Open();
    EXPECT_TRUE(theKeyboardDialogOpen);
    EXPECT_EQ(FieldTexts(), (std::vector<std::string>{"Left", "Right", "Up", "Down", "Pgup", "Pgdown", "Ü", "Num+5",
                                                      "", "", "", "", "Home"}));
    EXPECT_FALSE(Control<QCheckBox>(1187)->isChecked());
    EXPECT_EQ(dlg.CaptureField(), 0);
}

TEST_F(DlgConfigKeyboard, NewThenThirteenKeysAndOkWithTheBoxWritesTheFile)
{
    Open();
    CaptureAllThirteen();
    std::vector<std::string> names;
    for (const auto& key : kNewKeys)
        names.push_back(key.name);
    EXPECT_EQ(FieldTexts(), names);
    EXPECT_TRUE(dlg.isVisible());  // Esc and Enter went into their fields
    EXPECT_EQ(theKeyBindings, kOldKeys);  // nothing in force before OK

    Control<QCheckBox>(1187)->setChecked(true);
    Click(1);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(theKeyboardDialogOpen);
    EXPECT_EQ(theKeyBindings, NewCodes());

    // Written at once, each key under its row's name.
    const std::string text = ReadTextFile("Kelmarind.ini");
    for (int i = 0; i < KEY_BINDING_COUNT; ++i) {
        const std::string line = std::string(theKeyBindingTable[i].pszKey) + "=" + std::to_string(kNewKeys[i].nCode);
        EXPECT_NE(text.find("\n" + line + "\r\n"), std::string::npos) << line;
    }

    // A restart loads each key into the same entry.
    theKeyBindings.fill(0);
    ini.SetFileName("");
    CIniFile restarted;
    restarted.SetFileName("Kelmarind.ini");
    ASSERT_TRUE(restarted.ReadFile());
    LoadKeyBindings();
    EXPECT_EQ(theKeyBindings, NewCodes());
    restarted.SetFileName("");
}

TEST_F(DlgConfigKeyboard, KeysTypedFasterThanTheSequenceAdvancesAreKeptInOrder)
{
    Open();
    Click(3);
    for (const auto& key : kNewKeys)
        Press(key.key, key.modifiers);
    ASSERT_TRUE(WaitUntil([&] { return !dlg.IsCaptureSequenceRunning(); }));
    Click(1);
    EXPECT_EQ(theKeyBindings, NewCodes());
}

TEST_F(DlgConfigKeyboard, OkWithoutTheBoxChangesTheKeysButNotTheStore)
{
    Open();
    Click(1163);  // "heben"
    EXPECT_EQ(dlg.CaptureField(), 1176);
    EXPECT_TRUE(LooksRed(1176));
    EXPECT_FALSE(LooksRed(1175));
    Press(Qt::Key_F5);
    EXPECT_EQ(dlg.CaptureField(), 0);
    EXPECT_FALSE(LooksRed(1176));
    EXPECT_FALSE(Control<QLineEdit>(1176)->hasFrame());
    EXPECT_TRUE(Control<QLineEdit>(1175)->hasFrame());
    EXPECT_EQ(FieldTexts(), (std::vector<std::string>{"Left", "Right", "F5", "Down", "Pgup", "Pgdown", "", "", "",
                                                      "", "", "", "Home"}));

    // The next key is no capture: Esc closes the dialog as "Abbrechen" does.
    Press(Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(theKeyBindings, kOldKeys);

    Open();
    Click(1163);
    Press(Qt::Key_F5);
    Click(1);
    Keys expected = kOldKeys;
    expected[2] = 116;
    EXPECT_EQ(theKeyBindings, expected);
    EXPECT_EQ(ini.GetInt("keyboard", "up"), 38);
    EXPECT_FALSE(std::filesystem::exists("Kelmarind.ini"));
}

TEST_F(DlgConfigKeyboard, CancelAfterThreeKeysEndsTheSequenceAndChangesNothing)
{
    Open();
    Control<QCheckBox>(1187)->setChecked(true);
    Click(3);
    EXPECT_EQ(FieldTexts(), std::vector<std::string>(KEY_BINDING_COUNT, ""));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(WaitUntil([&] { return dlg.CaptureField() == 1174 + i; }));
        Press(kNewKeys[i].key);
    }
    ASSERT_TRUE(WaitUntil([&] { return dlg.CaptureField() == 1177; }));
    Click(2);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(theKeyboardDialogOpen);
    EXPECT_FALSE(dlg.IsCaptureSequenceRunning());
    EXPECT_EQ(theKeyBindings, kOldKeys);
    EXPECT_FALSE(std::filesystem::exists("Kelmarind.ini"));

    // The next opening shows the old keys, with no field waiting.
    Open();
    RunEventsFor(std::chrono::milliseconds(100));  // for checks that nothing happens
    EXPECT_EQ(dlg.CaptureField(), 0);
    EXPECT_EQ(FieldTexts(), (std::vector<std::string>{"Left", "Right", "Up", "Down", "Pgup", "Pgdown", "", "", "",
                                                      "", "", "", "Home"}));
    EXPECT_FALSE(Control<QCheckBox>(1187)->isChecked());
}

TEST_F(DlgConfigKeyboard, ASingleCaptureAfterASequenceLeavesTheNextSequenceAtTheTop)
{
    Open();
    CaptureAllThirteen();
    Click(1165);
    Press(Qt::Key_V);
    EXPECT_EQ(FieldText(1178), "V");

    Click(3);
    ASSERT_TRUE(WaitUntil([&] { return dlg.CaptureField() == 1174; }));
    RunEventsFor(std::chrono::milliseconds(100));  // for checks that nothing happens
    EXPECT_EQ(dlg.CaptureField(), 1174);
    EXPECT_TRUE(LooksRed(1174));
    EXPECT_TRUE(dlg.IsCaptureSequenceRunning());
    Press(Qt::Key_Q);
    ASSERT_TRUE(WaitUntil([&] { return dlg.CaptureField() == 1175; }));
    EXPECT_EQ(FieldText(1174), "Q");
}

// Pause is the program's emergency stop: it never becomes a key, typed
// while a row's field waits or while the sequence is on its way to a field.
TEST_F(DlgConfigKeyboard, PauseIsNeverCapturedAndTheFieldGoesOnWaiting)
{
    Open();
    Click(1161);
    Press(Qt::Key_Pause);
    EXPECT_EQ(dlg.CaptureField(), 1174);
    EXPECT_TRUE(LooksRed(1174));
    Press(Qt::Key_F);
    EXPECT_EQ(FieldText(1174), "F");

    Click(3);
    Press(Qt::Key_Pause);
    ASSERT_TRUE(WaitUntil([&] { return dlg.CaptureField() == 1174; }));
    Press(Qt::Key_Pause);
    RunEventsFor(std::chrono::milliseconds(100));  // for checks that nothing happens
    EXPECT_EQ(dlg.CaptureField(), 1174);
    EXPECT_EQ(FieldText(1174), "");
    Press(Qt::Key_G);
    ASSERT_TRUE(WaitUntil([&] { return dlg.CaptureField() == 1175; }));
    EXPECT_EQ(FieldText(1174), "G");
}

TEST_F(DlgConfigKeyboard, NewDuringASequenceStartsAgainAtTheTop)
{
    Open();
    Click(3);
    ASSERT_TRUE(WaitUntil([&] { return dlg.CaptureField() == 1174; }));
    Press(Qt::Key_A);
    Press(Qt::Key_B);
    ASSERT_TRUE(WaitUntil([&] { return dlg.CaptureField() == 1176; }));
    Click(3);
    ASSERT_TRUE(WaitUntil([&] { return dlg.CaptureField() == 1174; }));
    RunEventsFor(std::chrono::milliseconds(100));  // for checks that nothing happens
    EXPECT_EQ(dlg.CaptureField(), 1174);
    EXPECT_EQ(FieldTexts(), std::vector<std::string>(KEY_BINDING_COUNT, ""));
    EXPECT_FALSE(LooksRed(1176));
}

TEST_F(DlgConfigKeyboard, ClosingThroughTheFrameOrDestroyingEndsTheSequence)
{
    Open();
    Click(3);
    ASSERT_TRUE(WaitUntil([&] { return dlg.CaptureField() == 1174; }));
    dlg.CloseWindow();  // the menu command while the dialog is open
    EXPECT_FALSE(theKeyboardDialogOpen);
    EXPECT_FALSE(dlg.IsCaptureSequenceRunning());
    EXPECT_EQ(dlg.CaptureField(), 0);
    // No stale request of the ended sequence marks a field later; the
    // dialog's copy of the keys survives this way of closing.
    Open();
    RunEventsFor(std::chrono::milliseconds(100));  // for checks that nothing happens
    EXPECT_EQ(dlg.CaptureField(), 0);
    EXPECT_EQ(FieldTexts(), std::vector<std::string>(KEY_BINDING_COUNT, ""));
    EXPECT_EQ(theKeyBindings, kOldKeys);

    // The program ends while a sequence waits for a key.
    auto other = std::make_unique<CDlgConfigKeyboard>();
    other->OpenWindow();
    QTest::mouseClick(other->findChild<QPushButton*>("ctl3"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return other->CaptureField() == 1174; }));
    other.reset();
    EXPECT_EQ(theKeyBindings, kOldKeys);
    // Its waiting worker took the stop signal along: the next sequence
    // starts at the first field and stays there until a key comes.
    Click(3);
    ASSERT_TRUE(WaitUntil([&] { return dlg.CaptureField() == 1174; }));
    RunEventsFor(std::chrono::milliseconds(100));  // for checks that nothing happens
    EXPECT_EQ(dlg.CaptureField(), 1174);
    dlg.CloseWindow();
}
