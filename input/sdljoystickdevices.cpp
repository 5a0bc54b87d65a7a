#include "input/sdljoystickdevices.h"

#include <algorithm>

bool StartSdlJoysticks()
{
    // The program handles SIGINT and SIGTERM itself (saving the
    // configuration); SDL must not take them over.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The program polls whether or not it has an SDL window in front.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return false;
    // The state is read directly; events would only fill SDL's queue.
    SDL_JoystickEventState(SDL_IGNORE);
    return true;
}

CSdlJoystickDevices::~CSdlJoystickDevices()
{
    Close();
}

bool CSdlJoystickDevices::Start()
{
    if (m_bStarted)
        return true;
    // A machine where SDL cannot start has no joysticks; no retry storm.
    if (m_bStartFailed)
        return false;
    m_bStarted = StartSdlJoysticks();
    m_bStartFailed = !m_bStarted;
    return m_bStarted;
}

void CSdlJoystickDevices::Close()
{
    if (!m_bStarted)
        return;
    Drop(0);
    Drop(1);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    m_bStarted = false;
}

void CSdlJoystickDevices::Drop(int nJoystick)
{
    if (m_handles[nJoystick]) {
        SDL_JoystickClose(m_handles[nJoystick]);
        m_handles[nJoystick] = nullptr;
    }
}

int CSdlJoystickDevices::NumDevices()
{
    if (!Start())
        return 0;
    // Takes the new state of every open joystick and looks for devices
    // plugged in or pulled out.
    SDL_JoystickUpdate();
    return std::max(SDL_NumJoysticks(), 0);
}

unsigned int CSdlJoystickDevices::HatToPov(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP:        return 0;
    case SDL_HAT_RIGHTUP:   return 4500;
    case SDL_HAT_RIGHT:     return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN:      return 18000;
    case SDL_HAT_LEFTDOWN:  return 22500;
    case SDL_HAT_LEFT:      return 27000;
    case SDL_HAT_LEFTUP:    return 31500;
    default:                return 65535;
    }
}

bool CSdlJoystickDevices::Read(int nJoystick, joystickReading& reading, joystickCaps& caps)
{
    if (nJoystick < 0 || nJoystick > 1 || !Start())
        return false;
    if (nJoystick >= SDL_NumJoysticks()) {
        Drop(nJoystick);
        return false;
    }
    // The device now at this index may be another one than last time (one
    // before it was pulled out): follow SDL's list.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(nJoystick);
    SDL_Joystick*& handle = m_handles[nJoystick];
    if (!handle || SDL_JoystickInstanceID(handle) != id || !SDL_JoystickGetAttached(handle)) {
        // Opened before the old one is closed: SDL counts the opens of one
        // device, so a device moving from index 1 to 0 stays open.
        SDL_Joystick* opened = SDL_JoystickOpen(nJoystick);
        Drop(nJoystick);
        handle = opened;
        if (!handle)
            return false;
    }
    if (!SDL_JoystickGetAttached(handle))
        return false;

    auto axis = [handle](int n) -> unsigned int {
        if (n >= SDL_JoystickNumAxes(handle))
            return 32768;
        return static_cast<unsigned int>(SDL_JoystickGetAxis(handle, n) + 32768);
    };
    reading = joystickReading{};
    reading.nX = axis(0);
    reading.nY = axis(1);
    const int nButtons = std::min(SDL_JoystickNumButtons(handle), 32);
    for (int i = 0; i < nButtons; ++i) {
        if (SDL_JoystickGetButton(handle, i)) {
            reading.nButtons |= 1u << i;
            ++reading.nButtonsPressed;
        }
    }
    caps = joystickCaps{};
    if (SDL_JoystickNumHats(handle) > 0) {
        caps.bHasPov = true;
        caps.bPov4Dir = true;
        reading.nPov = HatToPov(SDL_JoystickGetHat(handle, 0));
    }
    return true;
}
