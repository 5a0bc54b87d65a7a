#pragma once

#include <QKeyCombination>
#include <QString>
#include <Qt>

class QKeyEvent;

// Windows virtual-key numbers for Qt key events, and the key name shown for
// a number.
//
// The section "keyboard" of the configuration stores Windows virtual-key
// numbers, so configuration files from Windows stay valid. Letters (65-90),
// digits (48-57), F1-F24 (112-135), cursor and editing keys (33-46), the
// keypad (96-111) and Shift, Ctrl and Alt (16-18) get the numbers they have
// on every Windows keyboard. The punctuation keys get the OEM numbers of the
// German Windows layout:
//
//   key (Shift, AltGr)   number        key (Shift, AltGr)   number
//   Ü                    186           ß  ?  \              219
//   +  *  ~              187           ^  °                 220
//   ,  ;                 188           ´  `                 221
//   -  _                 189           Ä                    222
//   .  :                 190           <  >  |              226
//   #  '                 191           Ö                    192
//
// As on Windows, Shift and AltGr do not change a key's number: "!" gives 49
// like "1", "@" (AltGr+Q) gives 81 like "Q", "{" (AltGr+7) gives 55. The
// digit row is recognised by its position too, so Shift+digit keeps its
// number on any layout. Keypad keys carry Qt::KeypadModifier; with Num Lock
// off they are the cursor keys (36 for Pos1) as on Windows. The keypad comma
// of a German keyboard is the decimal key, 110.
//
// Threads: pure functions; KeyName needs a QGuiApplication only for
// translated names.

// The number of a Qt key event; 0 when the key has none.
int WindowsKeyCode(const QKeyEvent& event);

// The same from the parts of an event: the Qt key, its modifiers, the
// native key (an X keysym on Linux, 0 when unknown) and the native scan code
// (an X key code, 0 when unknown).
int WindowsKeyCode(int nQtKey, Qt::KeyboardModifiers modifiers, quint32 nNativeVirtualKey = 0,
                   quint32 nNativeScanCode = 0);

// The Qt key that stands for a number (with Qt::KeypadModifier for the
// keypad); a combination with key 0 when there is none, as for 0 itself.
QKeyCombination QtKeyOfWindowsKeyCode(int nKey);

// The name of the key in the keyboard dialog: Qt's native text for the key,
// at most 32 characters, the first kept and the rest in lower case ("Num+5",
// "Pgup", "F5", "Ü"). Empty when the key has no name, as for 0.
QString KeyName(int nKey);
