#pragma once

#include <array>

#include <QtGlobal>

#include "input/keybindings.h"

class IKeyTarget;
class QKeyEvent;

// The main view's key-down and key-up handling, apart from the window: the
// fixed keys (Tab, Esc, F2 to F9) and the thirteen bound movement keys, with
// key numbers as Windows has them (see input/keytranslation.h).
//
// Key-down: the key counts as held; a fixed key does its action; then every
// binding that holds the key runs its command, in the order of the command
// numbers (32778 ... 32783, 32784, 32785, 32787, 32786, 32788 ... 32790). A
// fixed key that is also bound does both; a key bound several times runs
// every one. A repeat of a held key acts like a new press, so a held
// movement key keeps moving; only the two toggles, Tab and F8, act on the
// first press alone, so a held key cannot flip the serial link or the
// full-screen mode back and forth.
//
// Key-up of any key: the view's key-release processing. The releases that
// auto-repeat puts between two repeated presses are not releases of the key
// and are ignored. X11 now and then reports such a pair as a real release
// and press; that press carries the release's time stamp and still counts
// as a repeat.
//
// Threads: the user-interface thread only.
class CKeyHandler {
public:
    // Reads the bindings given (theKeyBindings in the program) at every key.
    explicit CKeyHandler(IKeyTarget& target, const std::array<int, KEY_BINDING_COUNT>& bindings = theKeyBindings);

    // True when the key did anything (a fixed key or a binding). The caller
    // goes on with its default processing either way.
    bool OnKeyDown(int nKey, bool bRepeat);
    void OnKeyUp(int nKey, bool bAutoRepeat);

    // The same for Qt key events, translated to Windows key numbers.
    bool OnKeyPress(const QKeyEvent& event);
    void OnKeyRelease(const QKeyEvent& event);

private:
    bool OnFixedKey(int nKey, bool bRepeat);

    IKeyTarget& m_target;
    const std::array<int, KEY_BINDING_COUNT>& m_bindings;
    // The last release of a key, to recognise a repeat reported as a press.
    int m_nReleasedKey = 0;
    quint64 m_releaseTime = 0;
};
