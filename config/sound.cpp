#include "config/sound.h"

#include <atomic>

namespace {

// Installed on the user-interface thread, used by every thread that moves.
std::atomic<ISound*> theSound{nullptr};

}  // namespace

void SetSound(ISound* sound)
{
    theSound.store(sound, std::memory_order_release);
}

ISound* GetSound()
{
    return theSound.load(std::memory_order_acquire);
}
