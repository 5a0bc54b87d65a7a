#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QTranslator>

#include "input/keytranslation.h"
#include "qtapp.h"

namespace {

struct translation {
    int nQtKey;
    Qt::KeyboardModifiers modifiers;
    int nExpected;
    quint32 nKeysym = 0;
    quint32 nScanCode = 0;
};

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kKeypad = Qt::KeypadModifier;

}  // namespace

TEST(KeyTranslation, QtKeysGiveTheWindowsNumbers)
{
    const translation cases[] = {
        // letters and digits, whatever the modifiers
        {Qt::Key_A, kNone, 65},
        {Qt::Key_Z, kShift, 90},
        {Qt::Key_Q, Qt::ControlModifier, 81},
        {Qt::Key_0, kNone, 48},
        {Qt::Key_9, kNone, 57},
        // function keys
        {Qt::Key_F1, kNone, 112},
        {Qt::Key_F12, kNone, 123},
        {Qt::Key_F24, kNone, 135},
        // cursor, editing and control keys
        {Qt::Key_Left, kNone, 37},
        {Qt::Key_Up, kNone, 38},
        {Qt::Key_Right, kNone, 39},
        {Qt::Key_Down, kNone, 40},
        {Qt::Key_PageUp, kNone, 33},
        {Qt::Key_PageDown, kNone, 34},
        {Qt::Key_End, kNone, 35},
        {Qt::Key_Home, kNone, 36},
        {Qt::Key_Insert, kNone, 45},
        {Qt::Key_Delete, kNone, 46},
        {Qt::Key_Backspace, kNone, 8},
        {Qt::Key_Tab, kNone, 9},
        {Qt::Key_Backtab, kShift, 9},
        {Qt::Key_Return, kNone, 13},
        {Qt::Key_Escape, kNone, 27},
        {Qt::Key_Space, kNone, 32},
        {Qt::Key_Shift, kShift, 16},
        {Qt::Key_Control, Qt::ControlModifier, 17},
        {Qt::Key_Alt, Qt::AltModifier, 18},
        {Qt::Key_AltGr, kNone, 18},
        {Qt::Key_Meta, Qt::MetaModifier, 91},
        {Qt::Key_Pause, kNone, 19},
        {Qt::Key_Print, kNone, 44},
        {Qt::Key_NumLock, kNone, 144},
        {Qt::Key_VolumeUp, kNone, 175},
        // keypad
        {Qt::Key_0, kKeypad, 96},
        {Qt::Key_5, kKeypad, 101},
        {Qt::Key_9, kKeypad, 105},
        {Qt::Key_Asterisk, kKeypad, 106},
        {Qt::Key_Plus, kKeypad, 107},
        {Qt::Key_Minus, kKeypad, 109},
        {Qt::Key_Comma, kKeypad, 110},
        {Qt::Key_Period, kKeypad, 110},
        {Qt::Key_Slash, kKeypad, 111},
        {Qt::Key_Enter, kKeypad, 13},
        {Qt::Key_Home, kKeypad, 36},  // Num Lock off
        {Qt::Key_Clear, kKeypad, 12},
        {Qt::Key_Delete, kKeypad, 46},
        // German punctuation, with Shift and AltGr on the same key
        {Qt::Key_Udiaeresis, kNone, 186},
        {Qt::Key_Udiaeresis, kShift, 186},
        {Qt::Key_Plus, kNone, 187},
        {Qt::Key_Asterisk, kShift, 187},
        {Qt::Key_AsciiTilde, kNone, 187},
        {Qt::Key_Comma, kNone, 188},
        {Qt::Key_Semicolon, kShift, 188},
        {Qt::Key_Minus, kNone, 189},
        {Qt::Key_Underscore, kShift, 189},
        {Qt::Key_Period, kNone, 190},
        {Qt::Key_Colon, kShift, 190},
        {Qt::Key_NumberSign, kNone, 191},
        {Qt::Key_Apostrophe, kShift, 191},
        {Qt::Key_Odiaeresis, kNone, 192},
        {Qt::Key_ssharp, kNone, 219},
        {Qt::Key_Question, kShift, 219},
        {Qt::Key_Backslash, kNone, 219},
        {Qt::Key_Dead_Circumflex, kNone, 220},
        {Qt::Key_AsciiCircum, kNone, 220},
        {Qt::Key_degree, kShift, 220},
        {Qt::Key_Dead_Acute, kNone, 221},
        {Qt::Key_Dead_Grave, kShift, 221},
        {Qt::Key_Adiaeresis, kNone, 222},
        {Qt::Key_Less, kNone, 226},
        {Qt::Key_Greater, kShift, 226},
        {Qt::Key_Bar, kNone, 226},
        // Shift and AltGr characters keep their key's number
        {Qt::Key_Exclam, kShift, 49},
        {Qt::Key_QuoteDbl, kShift, 50},
        {Qt::Key_section, kShift, 51},
        {Qt::Key_Slash, kShift, 55},
        {Qt::Key_Equal, kShift, 48},
        {Qt::Key_BraceLeft, kNone, 55},
        {Qt::Key_BracketRight, kNone, 57},
        {Qt::Key_At, kNone, 81},
        {0x20AC, kNone, 69},
        {Qt::Key_mu, kNone, 77},
        // the digit row by its position: "@" is Shift+2 on other layouts
        {Qt::Key_At, kShift, 50, 0x40, 11},
        {Qt::Key_ParenRight, kShift, 48, 0x29, 19},
        // the keypad by its X keysym when the modifier is missing
        {Qt::Key_5, kNone, 101, 0xffb5, 84},
        // keys without a number
        {Qt::Key_unknown, kNone, 0},
        {Qt::Key_Hyper_L, kNone, 0},
        {0, kNone, 0},
    };
    for (const translation& c : cases) {
        EXPECT_EQ(WindowsKeyCode(c.nQtKey, c.modifiers, c.nKeysym, c.nScanCode), c.nExpected)
            << QKeySequence(c.nQtKey).toString().toStdString() << " " << std::hex << c.nQtKey;
    }
}

TEST(KeyTranslation, EveryNumberWithAQtKeyComesBackFromIt)
{
    int nNamed = 0;
    for (int nKey = 0; nKey < 256; ++nKey) {
        const QKeyCombination key = QtKeyOfWindowsKeyCode(nKey);
        if (key.toCombined() == 0)
            continue;
        ++nNamed;
        EXPECT_EQ(WindowsKeyCode(key.key(), key.keyboardModifiers()), nKey) << nKey;
    }
    // Letters, digits, F1-F24, keypad and the named keys: far from none.
    EXPECT_GT(nNamed, 100);
}

TEST(KeyTranslation, NamesKeepTheFirstCharacterAndLowerTheRest)
{
    TheQtApp();
    const struct {
        int nKey;
        const char* name;
    } cases[] = {
        {0, ""},
        {7, ""},    // no key has this number
        {108, ""},  // the keypad separator, which a German keyboard does not have
        {65, "A"},
        {48, "0"},
        {37, "Left"},
        {33, "Pgup"},
        {45, "Ins"},
        {13, "Eingabe"},
        {9, "Tab"},
        {27, "Esc"},
        {32, "Space"},
        {16, "Shift"},
        {20, "Capslock"},
        {101, "Num+5"},
        {106, "Num+*"},
        {110, "Num+,"},
        {113, "F2"},
        {135, "F24"},
        {175, "Volume up"},
        {186, "Ü"},
        {187, "+"},
        {191, "#"},
        {192, "Ö"},
        {219, "ß"},
        {220, "^"},
        {222, "Ä"},
        {226, "<"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyName(c.nKey).toStdString(), c.name) << c.nKey;
}

// As the program shows them, with Qt's German translation: no name in English.
TEST(KeyTranslation, UnderTheGermanTranslationTheNamesAreGerman)
{
    TheQtApp();
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&german);
    const struct {
        int nKey;
        const char* name;
    } cases[] = {
        {13, "Eingabe"}, {37, "Links"}, {32, "Leertaste"}, {46, "Entf"}, {8, "Rücktaste"}, {16, "Umschalt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyName(c.nKey).toStdString(), c.name) << c.nKey;
    QCoreApplication::removeTranslator(&german);
}
