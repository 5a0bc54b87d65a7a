#pragma once

// The two sounds of a pose a servo cannot reach: the desktop's warning sound
// and a short tone. A platform service like the message box: the program
// installs its implementation (app/linuxsound.h), the tests a counting one.
//
// Threads: a move plays them on whichever thread it runs, so
// WarningBeep and Tone must be safe from several threads at once and must
// never block a move. SetSound and GetSound are safe from any thread; install
// before the first mover starts and remove after the last one ended.
class ISound {
public:
    virtual ~ISound() = default;
    virtual void WarningBeep() = 0;
    virtual void Tone(int frequencyHz, int durationMs) = 0;
};

// Installs the process-wide sound output (null: silence, the default).
void SetSound(ISound* sound);
ISound* GetSound();
