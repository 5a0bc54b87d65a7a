#pragma once

#include <array>

// The thirteen configurable movement keys. Each entry holds a Windows
// virtual-key number (see input/keytranslation.h); 0 means no key.
//
// Threads: the bindings belong to the user-interface thread (key handlers
// and the keyboard dialog).

constexpr int KEY_BINDING_COUNT = 13;

// Pause: the emergency stop in every window. It is never a movement key, so
// the keyboard dialog does not capture it.
constexpr int KEY_EMERGENCY_STOP = 19;

// One row of the binding table.
struct keyBindingRow {
    const char* pszKey;   // key in section "keyboard"
    int nCommand;         // command run on key-down
    int nButton;          // capture button in the keyboard dialog
    int nField;           // edit field showing the key's name
    const char* pszText;  // the button's text
};

// The rows in table order. Rows 6 and 7 are crossed: the key captured on
// "Lenkrad links" ("leftback") turns the platform the other way (32785), the
// one of "Lenkrad rechts" ("rightback") runs 32784.
extern const std::array<keyBindingRow, KEY_BINDING_COUNT> theKeyBindingTable;

// The keys now in force, in table order.
extern std::array<int, KEY_BINDING_COUNT> theKeyBindings;

// Fills theKeyBindings from section "keyboard"; a missing key (or a missing
// store) gives 0.
void LoadKeyBindings();

// Stores theKeyBindings in section "keyboard", each under the key of its row,
// and writes the configuration file at once.
void SaveKeyBindings();
