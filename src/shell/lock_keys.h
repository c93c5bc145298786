// The keyboard's lock lights, for the status bar's indicators.
#pragma once

#include <optional>

struct LockKeys {
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
};

// Read from the X server's keyboard lights; nothing where the desktop does not tell (Wayland,
// the offscreen platform).
std::optional<LockKeys> ReadLockKeys();
