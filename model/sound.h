#pragma once

// The two sounds the kinematics makes when a servo cannot reach a pose: the
// desktop's warning sound and a short tone. Neither may block a move.
class ISound {
public:
    virtual ~ISound() = default;
    virtual void WarningBeep() = 0;
    virtual void Tone(int frequencyHz, int durationMs) = 0;
};

// Installs the process-wide sound output (null: silence, the default).
void SetSound(ISound* sound);
ISound* GetSound();
