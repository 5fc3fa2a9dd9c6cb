#pragma once

#include "platform/hotkeys/global_keys.h"

class QKeyEvent;

// The key-down as a shortcut recorder needs it: on X, the keysym the key gives at its first level
// (Shift+1 records the "1" key, as the grab will see it); elsewhere (offscreen tests) it is worked
// out from Qt's key code.
[[nodiscard]] KeyPress keyPressFromEvent(const QKeyEvent &event);

// The character a keysym types, or nothing for keys that type none.
[[nodiscard]] QString keysymText(quint32 keysym);
