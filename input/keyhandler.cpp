#include "input/keyhandler.h"

#include <algorithm>

#include <QKeyEvent>

#include "input/keytarget.h"
#include "input/keytranslation.h"
#include "model/motioncore.h"

namespace {

// Windows key numbers of the fixed keys.
enum FixedKey {
    VK_TAB = 9,
    VK_PAUSE = KEY_EMERGENCY_STOP,
    VK_SPACE = 32,
    VK_ESCAPE = 27,
    VK_F2 = 113,
    VK_F3 = 114,
    VK_F4 = 115,
    VK_F5 = 116,
    VK_F6 = 117,
    VK_F7 = 118,
    VK_F8 = 119,
    VK_F9 = 120,
};

// The table entries in the order their commands run: by command number,
// except that 32787 runs before 32786.
constexpr int kDispatchOrder[KEY_BINDING_COUNT] = {0, 1, 2, 3, 4, 5, 7, 6, 9, 8, 10, 11, 12};

}  // namespace

CKeyHandler::CKeyHandler(IKeyTarget& target, const std::array<int, KEY_BINDING_COUNT>& bindings)
    : m_target(target), m_bindings(bindings)
{
}

bool CKeyHandler::OnKeyDown(int nKey, bool bRepeat)
{
    // The emergency stop before anything else; Space only while no move
    // command is bound to it.
    const bool bSpaceBound = std::find(m_bindings.begin(), m_bindings.end(), VK_SPACE) != m_bindings.end();
    if (nKey == VK_PAUSE || (nKey == VK_SPACE && !bSpaceBound)) {
        m_target.EmergencyStop();
        return true;
    }
    m_target.SetKeyHeld(true);
    bool bActed = OnFixedKey(nKey, bRepeat);
    // 0 marks an unbound entry; a key without a number must not run those.
    if (nKey == 0)
        return bActed;
    for (int nEntry : kDispatchOrder) {
        if (m_bindings[nEntry] == nKey) {
            m_target.RunKeyCommand(theKeyBindingTable[nEntry].nCommand);
            bActed = true;
        }
    }
    return bActed;
}

void CKeyHandler::OnKeyUp(int /*nKey*/, bool bAutoRepeat)
{
    if (bAutoRepeat)
        return;
    m_target.KeyRelease();
}

bool CKeyHandler::OnKeyPress(const QKeyEvent& event)
{
    const int nKey = WindowsKeyCode(event);
    const bool bRepeat = event.isAutoRepeat() ||
                         (event.timestamp() != 0 && nKey == m_nReleasedKey && event.timestamp() == m_releaseTime);
    return OnKeyDown(nKey, bRepeat);
}

void CKeyHandler::OnKeyRelease(const QKeyEvent& event)
{
    const int nKey = WindowsKeyCode(event);
    if (!event.isAutoRepeat()) {
        m_nReleasedKey = nKey;
        m_releaseTime = event.timestamp();
    }
    OnKeyUp(nKey, event.isAutoRepeat());
}

bool CKeyHandler::OnFixedKey(int nKey, bool bRepeat)
{
    switch (nKey) {
    case VK_TAB:
        if (!bRepeat)
            m_target.ToggleSerial();
        return true;
    case VK_ESCAPE:
        m_target.Set3DMode(false);
        return true;
    case VK_F2:
        m_target.SetMouseMode(IKeyTarget::MouseTranslatePlane);
        return true;
    case VK_F3:
        m_target.SetMouseMode(IKeyTarget::MouseTranslateDepth);
        return true;
    case VK_F4:
        m_target.SetMouseMode(IKeyTarget::MouseRotate);
        return true;
    case VK_F5:
        m_target.RunKeyCommand(ID_RECORD_RECORD);
        return true;
    case VK_F6:
        m_target.RunKeyCommand(ID_RECORD_PLAY);
        return true;
    case VK_F7:
        m_target.RunKeyCommand(ID_RECORD_STOP);
        return true;
    case VK_F8:
        if (!bRepeat)
            m_target.ToggleFullScreen();
        return true;
    case VK_F9:
        m_target.Set3DMode(true);
        return true;
    default:
        return false;
    }
}
