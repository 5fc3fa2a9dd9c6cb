#pragma once

#include "platform/hotkeys/global_keys.h"

class QKeyEvent;

// The key-down as a shortcut recorder needs it: on X, the keysym the key gives at its first level
// (Shift+1 records the "1" key, as the grab will see it); elsewhere (offscreen tests) it is worked
// out from Qt's key code.
[[nodiscard]] KeyPress keyPressFromEvent(const QKeyEvent &event);

// The character a keysym types, or nothing for keys that type none.
[[nodiscard]] QString keysymText(quint32 keysym);

// X's name for a keysym ("Insert", "KP_1", "XF86AudioPlay"); empty for none.
[[nodiscard]] QString keysymName(quint32 keysym);

class QWindow;

// While a shortcut is recorded every key of the display goes to the window, also a combination
// another client has grabbed. False when the keyboard cannot be had (another client holds all of
// it, or the display is not X).
[[nodiscard]] bool grabAllKeys(QWindow &window);
// Gives the keyboard back at once: keys typed right after reach their grabs again.
void releaseAllKeys(QWindow &window);
