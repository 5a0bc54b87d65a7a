#include "input/keybindings.h"

#include "config/inifile.h"
#include "model/motioncore.h"

namespace {

const char* const kSection = "keyboard";

}  // namespace

const std::array<keyBindingRow, KEY_BINDING_COUNT> theKeyBindingTable = {{
    {"left", ID_MOVE_LEFT, 1161, 1174, "links"},
    {"right", ID_MOVE_RIGHT, 1162, 1175, "rechts"},
    {"up", ID_MOVE_UP, 1163, 1176, "heben"},
    {"down", ID_MOVE_DOWN, 1164, 1177, "senken"},
    {"front", ID_MOVE_FORWARD, 1165, 1178, "vorn"},
    {"back", ID_MOVE_BACKWARD, 1166, 1179, "hinten"},
    {"leftback", ID_ROTATE_Y_RIGHT, 1167, 1180, "Lenkrad links"},
    {"rightback", ID_ROTATE_Y_LEFT, 1168, 1181, "Lenkrad rechts"},
    {"backdown", ID_ROTATE_X_BACK, 1169, 1182, "hinten kippen"},
    {"frontdown", ID_ROTATE_X_FORWARD, 1170, 1183, "vorn kippen"},
    {"leftdown", ID_ROTATE_Z_LEFT, 1171, 1184, "links neigen"},
    {"rightdown", ID_ROTATE_Z_RIGHT, 1172, 1185, "rechts neigen"},
    {"zeroposition", ID_MOVE_CENTER, 1173, 1186, "Null-Stellung"},
}};

std::array<int, KEY_BINDING_COUNT> theKeyBindings = {};

void LoadKeyBindings()
{
    for (int i = 0; i < KEY_BINDING_COUNT; ++i)
        theKeyBindings[i] = theIniFile ? theIniFile->GetInt(kSection, theKeyBindingTable[i].pszKey) : 0;
}

void SaveKeyBindings()
{
    if (!theIniFile)
        return;
    for (int i = 0; i < KEY_BINDING_COUNT; ++i)
        theIniFile->SetInt(kSection, theKeyBindingTable[i].pszKey, theKeyBindings[i], true);
    theIniFile->WriteFile();
}
