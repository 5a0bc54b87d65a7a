#pragma once

#include <SDL2/SDL.h>

#include "input/joystickdevices.h"

// Joysticks 0 and 1 through SDL2's joystick layer: the first two joysticks
// SDL reports, in its order. The list is taken afresh on every NumDevices,
// so a joystick plugged in or pulled out is picked up or dropped at the
// next pass; when device 0 goes, the former device 1 becomes joystick 0.
//
// SDL is started on first use with the joystick subsystem only (no video,
// so it runs without a display), without SDL's own signal handlers (the
// program's SIGTERM/SIGINT handling stays in force) and with its joystick
// events ignored (nothing piles up in SDL's event queue: the state is read
// directly). Axes -32768..32767 become 0..65535; an SDL hat counts as a
// four-direction hat, its diagonals as 4500, 13500, 22500 and 31500.
//
// Threads: one thread only (see IJoystickDevices). SDL serialises its
// joystick calls itself, so tests may drive virtual joysticks from another
// thread at the same time.
class CSdlJoystickDevices : public IJoystickDevices {
public:
    CSdlJoystickDevices() = default;
    ~CSdlJoystickDevices() override;

    CSdlJoystickDevices(const CSdlJoystickDevices&) = delete;
    CSdlJoystickDevices& operator=(const CSdlJoystickDevices&) = delete;

    int NumDevices() override;
    bool Read(int nJoystick, joystickReading& reading, joystickCaps& caps) override;
    void Close() override;

    // SDL's hat value in hundredths of a degree (65535 centred).
    static unsigned int HatToPov(Uint8 hat);

private:
    bool Start();
    void Drop(int nJoystick);

    bool m_bStarted = false;
    bool m_bStartFailed = false;
    SDL_Joystick* m_handles[2] = {nullptr, nullptr};
};

// Starts SDL's joystick subsystem as CSdlJoystickDevices does (hints
// included); false when SDL cannot. Each successful call must be matched
// by SDL_QuitSubSystem(SDL_INIT_JOYSTICK).
bool StartSdlJoysticks();
