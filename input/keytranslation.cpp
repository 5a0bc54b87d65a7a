#include "input/keytranslation.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace {

struct keyRow {
    int nVirtualKey;
    int nQtKey;
};

// Keys whose number and Qt key belong together both ways: a number's name
// comes from the Qt key given here.
constexpr keyRow theNamedKeys[] = {
    {8, Qt::Key_Backspace},
    {9, Qt::Key_Tab},
    {12, Qt::Key_Clear},
    {13, Qt::Key_Return},
    {16, Qt::Key_Shift},
    {17, Qt::Key_Control},
    {18, Qt::Key_Alt},
    {19, Qt::Key_Pause},
    {20, Qt::Key_CapsLock},
    {27, Qt::Key_Escape},
    {32, Qt::Key_Space},
    {33, Qt::Key_PageUp},
    {34, Qt::Key_PageDown},
    {35, Qt::Key_End},
    {36, Qt::Key_Home},
    {37, Qt::Key_Left},
    {38, Qt::Key_Up},
    {39, Qt::Key_Right},
    {40, Qt::Key_Down},
    {41, Qt::Key_Select},
    {42, Qt::Key_Printer},
    {43, Qt::Key_Execute},
    {44, Qt::Key_Print},
    {45, Qt::Key_Insert},
    {46, Qt::Key_Delete},
    {47, Qt::Key_Help},
    {91, Qt::Key_Meta},
    {92, Qt::Key_Super_R},
    {93, Qt::Key_Menu},
    {95, Qt::Key_Sleep},
    {144, Qt::Key_NumLock},
    {145, Qt::Key_ScrollLock},
    {166, Qt::Key_Back},
    {167, Qt::Key_Forward},
    {168, Qt::Key_Refresh},
    {169, Qt::Key_Stop},
    {170, Qt::Key_Search},
    {171, Qt::Key_Favorites},
    {172, Qt::Key_HomePage},
    {173, Qt::Key_VolumeMute},
    {174, Qt::Key_VolumeDown},
    {175, Qt::Key_VolumeUp},
    {176, Qt::Key_MediaNext},
    {177, Qt::Key_MediaPrevious},
    {178, Qt::Key_MediaStop},
    {179, Qt::Key_MediaTogglePlayPause},
    {180, Qt::Key_LaunchMail},
    {181, Qt::Key_LaunchMedia},
    {182, Qt::Key_Launch0},
    {183, Qt::Key_Launch1},
    // The punctuation keys of the German layout (see the header).
    {186, Qt::Key_Udiaeresis},
    {187, Qt::Key_Plus},
    {188, Qt::Key_Comma},
    {189, Qt::Key_Minus},
    {190, Qt::Key_Period},
    {191, Qt::Key_NumberSign},
    {192, Qt::Key_Odiaeresis},
    {219, Qt::Key_ssharp},
    {220, Qt::Key_AsciiCircum},
    {221, Qt::Key_acute},
    {222, Qt::Key_Adiaeresis},
    {226, Qt::Key_Less},
};

// Further Qt keys for the same numbers: the Shift and AltGr characters of a
// German keyboard, its dead keys, and second names Qt has for a key.
constexpr keyRow theOtherKeys[] = {
    {9, Qt::Key_Backtab},
    {13, Qt::Key_Enter},
    {18, Qt::Key_AltGr},
    {44, Qt::Key_SysReq},
    {91, Qt::Key_Super_L},
    {179, Qt::Key_MediaPlay},
    {179, Qt::Key_MediaPause},
    {183, Qt::Key_Calculator},
    {48, Qt::Key_Equal},
    {48, Qt::Key_BraceRight},
    {49, Qt::Key_Exclam},
    {50, Qt::Key_QuoteDbl},
    {50, Qt::Key_twosuperior},
    {51, Qt::Key_section},
    {51, Qt::Key_threesuperior},
    {52, Qt::Key_Dollar},
    {53, Qt::Key_Percent},
    {54, Qt::Key_Ampersand},
    {55, Qt::Key_Slash},
    {55, Qt::Key_BraceLeft},
    {56, Qt::Key_ParenLeft},
    {56, Qt::Key_BracketLeft},
    {57, Qt::Key_ParenRight},
    {57, Qt::Key_BracketRight},
    {69, 0x20AC},  // € (AltGr+E); Qt names it by its character
    {77, Qt::Key_mu},
    {81, Qt::Key_At},
    {187, Qt::Key_Asterisk},
    {187, Qt::Key_AsciiTilde},
    {188, Qt::Key_Semicolon},
    {189, Qt::Key_Underscore},
    {190, Qt::Key_Colon},
    {191, Qt::Key_Apostrophe},
    {219, Qt::Key_Question},
    {219, Qt::Key_Backslash},
    {220, Qt::Key_degree},
    {220, Qt::Key_Dead_Circumflex},
    {221, Qt::Key_QuoteLeft},
    {221, Qt::Key_Dead_Acute},
    {221, Qt::Key_Dead_Grave},
    {226, Qt::Key_Greater},
    {226, Qt::Key_Bar},
};

// The keypad apart from its digits; the first row of a number gives its name.
constexpr keyRow theKeypadKeys[] = {
    {106, Qt::Key_Asterisk},
    {107, Qt::Key_Plus},
    {109, Qt::Key_Minus},
    {110, Qt::Key_Comma},
    {110, Qt::Key_Period},
    {111, Qt::Key_Slash},
    {13, Qt::Key_Enter},
    // Num Lock off: the keypad's cursor and editing keys.
    {12, Qt::Key_Clear},
    {33, Qt::Key_PageUp},
    {34, Qt::Key_PageDown},
    {35, Qt::Key_End},
    {36, Qt::Key_Home},
    {37, Qt::Key_Left},
    {38, Qt::Key_Up},
    {39, Qt::Key_Right},
    {40, Qt::Key_Down},
    {45, Qt::Key_Insert},
    {46, Qt::Key_Delete},
};

// "No key": key 0, unlike QKeyCombination(), which means Qt::Key_unknown.
const QKeyCombination kNoKey = QKeyCombination::fromCombined(0);

constexpr int kVkDigit0 = 48;
constexpr int kVkLetterA = 65;
constexpr int kVkNumpad0 = 96;
constexpr int kVkF1 = 112;
constexpr int kFunctionKeys = 24;

// X key codes of the digit row "1" to "0" (evdev numbering plus 8); the
// same physical keys on every PC keyboard and layout.
constexpr quint32 kScanCodeDigit1 = 10;
constexpr quint32 kScanCodeDigit0 = 19;

// X keysyms of the keypad (XK_KP_Space to XK_KP_Equal).
constexpr quint32 kKeysymKeypadFirst = 0xff80;
constexpr quint32 kKeysymKeypadLast = 0xffbd;

// The length of a key name, as the dialog's name buffer has it.
constexpr int kMaxNameLength = 32;

template <size_t N>
int FindVirtualKey(const keyRow (&rows)[N], int nQtKey)
{
    for (const keyRow& row : rows) {
        if (row.nQtKey == nQtKey)
            return row.nVirtualKey;
    }
    return 0;
}

template <size_t N>
int FindQtKey(const keyRow (&rows)[N], int nVirtualKey)
{
    for (const keyRow& row : rows) {
        if (row.nVirtualKey == nVirtualKey)
            return row.nQtKey;
    }
    return 0;
}

}  // namespace

int WindowsKeyCode(const QKeyEvent& event)
{
    return WindowsKeyCode(event.key(), event.modifiers(), event.nativeVirtualKey(), event.nativeScanCode());
}

int WindowsKeyCode(int nQtKey, Qt::KeyboardModifiers modifiers, quint32 nNativeVirtualKey, quint32 nNativeScanCode)
{
    const bool bKeypad = modifiers.testFlag(Qt::KeypadModifier) ||
                         (nNativeVirtualKey >= kKeysymKeypadFirst && nNativeVirtualKey <= kKeysymKeypadLast);
    if (bKeypad) {
        if (nQtKey >= Qt::Key_0 && nQtKey <= Qt::Key_9)
            return kVkNumpad0 + (nQtKey - Qt::Key_0);
        if (int nKey = FindVirtualKey(theKeypadKeys, nQtKey))
            return nKey;
    }
    if (nNativeScanCode >= kScanCodeDigit1 && nNativeScanCode <= kScanCodeDigit0)
        return nNativeScanCode == kScanCodeDigit0 ? kVkDigit0 : kVkDigit0 + 1 + int(nNativeScanCode - kScanCodeDigit1);
    if (nQtKey >= Qt::Key_A && nQtKey <= Qt::Key_Z)
        return kVkLetterA + (nQtKey - Qt::Key_A);
    if (nQtKey >= Qt::Key_0 && nQtKey <= Qt::Key_9)
        return kVkDigit0 + (nQtKey - Qt::Key_0);
    if (nQtKey >= Qt::Key_F1 && nQtKey < Qt::Key_F1 + kFunctionKeys)
        return kVkF1 + (nQtKey - Qt::Key_F1);
    if (int nKey = FindVirtualKey(theNamedKeys, nQtKey))
        return nKey;
    return FindVirtualKey(theOtherKeys, nQtKey);
}

QKeyCombination QtKeyOfWindowsKeyCode(int nKey)
{
    if (nKey >= kVkLetterA && nKey < kVkLetterA + 26)
        return QKeyCombination(Qt::Key(Qt::Key_A + (nKey - kVkLetterA)));
    if (nKey >= kVkDigit0 && nKey < kVkDigit0 + 10)
        return QKeyCombination(Qt::Key(Qt::Key_0 + (nKey - kVkDigit0)));
    if (nKey >= kVkF1 && nKey < kVkF1 + kFunctionKeys)
        return QKeyCombination(Qt::Key(Qt::Key_F1 + (nKey - kVkF1)));
    if (nKey >= kVkNumpad0 && nKey < kVkNumpad0 + 10)
        return QKeyCombination(Qt::KeypadModifier, Qt::Key(Qt::Key_0 + (nKey - kVkNumpad0)));
    if (nKey > kVkNumpad0 + 9 && nKey < kVkF1) {
        if (int nQtKey = FindQtKey(theKeypadKeys, nKey))
            return QKeyCombination(Qt::KeypadModifier, Qt::Key(nQtKey));
        return kNoKey;
    }
    if (int nQtKey = FindQtKey(theNamedKeys, nKey))
        return QKeyCombination(Qt::Key(nQtKey));
    return kNoKey;
}

QString KeyName(int nKey)
{
    const QKeyCombination key = QtKeyOfWindowsKeyCode(nKey);
    if (key.toCombined() == 0)
        return QString();
    // Qt's German translation leaves this one in English among "Links",
    // "Leertaste" and "Entf".
    if (key == QKeyCombination(Qt::Key_Return))
        return QStringLiteral("Eingabe");
    QString name = QKeySequence(key).toString(QKeySequence::NativeText).left(kMaxNameLength);
    if (name.isEmpty() || name.at(0).isSpace())
        return QString();
    return name.left(1) + name.mid(1).toLower();
}
