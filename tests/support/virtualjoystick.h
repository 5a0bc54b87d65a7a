#pragma once

#include <SDL2/SDL.h>

#include "input/sdljoystickdevices.h"

// An SDL virtual joystick for tests and benchmarks: two axes, some buttons,
// a hat or none. Values are given in the ranges of the joystick readings
// (axes 0..65535, buttons as a mask, the hat as SDL_HAT_*); SDL passes them
// on with the next update of the joysticks, which the poller makes.
// Attached while the object lives. SDL serialises joystick calls, so the
// values may be set while a polling thread reads.
class CVirtualJoystick {
public:
    CVirtualJoystick(int nButtons, int nHats)
    {
        m_bSdl = StartSdlJoysticks();
        if (!m_bSdl)
            return;
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, nButtons, nHats);
        if (index < 0)
            return;
        m_handle = SDL_JoystickOpen(index);
        if (m_handle)
            m_id = SDL_JoystickInstanceID(m_handle);
    }
    ~CVirtualJoystick()
    {
        if (m_handle) {
            SDL_JoystickClose(m_handle);
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                if (SDL_JoystickGetDeviceInstanceID(i) == m_id) {
                    SDL_JoystickDetachVirtual(i);
                    break;
                }
            }
        }
        if (m_bSdl)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    CVirtualJoystick(const CVirtualJoystick&) = delete;
    CVirtualJoystick& operator=(const CVirtualJoystick&) = delete;

    bool IsAttached() const { return m_handle != nullptr; }

    void SetAxes(unsigned int x, unsigned int y)
    {
        SDL_JoystickSetVirtualAxis(m_handle, 0, static_cast<Sint16>(static_cast<int>(x) - 32768));
        SDL_JoystickSetVirtualAxis(m_handle, 1, static_cast<Sint16>(static_cast<int>(y) - 32768));
    }
    void SetButtons(unsigned int mask)
    {
        for (int i = 0; i < SDL_JoystickNumButtons(m_handle); ++i)
            SDL_JoystickSetVirtualButton(m_handle, i, (mask >> i) & 1u ? SDL_PRESSED : SDL_RELEASED);
    }
    void SetHat(Uint8 hat) { SDL_JoystickSetVirtualHat(m_handle, 0, hat); }
    // Centred, no button, hat centred.
    void Release()
    {
        SetAxes(32768, 32768);
        SetButtons(0);
        if (SDL_JoystickNumHats(m_handle) > 0)
            SetHat(SDL_HAT_CENTERED);
    }

private:
    bool m_bSdl = false;
    SDL_Joystick* m_handle = nullptr;
    SDL_JoystickID m_id = -1;
};
