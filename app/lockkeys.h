#pragma once

// The keyboard's lock lights, read from the X server (XKB). False when they
// cannot be read (another window system, or no XKB); the flags are then
// left alone.
//
// Threads: user-interface thread only (it uses the application's display
// connection).
struct lockKeys {
    bool bCaps = false;
    bool bNum = false;
    bool bScroll = false;
};

bool ReadLockKeys(lockKeys& keys);
