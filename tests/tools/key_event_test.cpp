// Key events of our own windows as the shortcut recorder reads them, off any X server: the keysym
// comes from Qt's key code, at the key's first level.
#include "platform/hotkeys/key_event.h"
#include "tools/key_combo.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

constexpr quint32 kAnyMask = ~0u;

TEST(KeyEventOffscreen, KeysymModifiersAndText)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        quint32 keysym;
        quint32 mask;
        const char *display; // of the recorded combination, "" when none is recorded
    };
    const Case cases[] = {
        {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, 'k', 6144, "Ctrl+Alt+K"},
        {Qt::Key_K, Qt::ShiftModifier, 'k', 512, ""},
        {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier, 'k', 6912,
            "Ctrl+Alt+Shift+Super+K"},
        {Qt::Key_F5, Qt::NoModifier, 0xffc2, 0, "F5"},
        {Qt::Key_Space, Qt::MetaModifier, 0x20, 256, "Super+Space"},
        {Qt::Key_Left, Qt::AltModifier, 0xff51, 2048, "Alt+Left"},
        {Qt::Key_Enter, Qt::ControlModifier, 0xff0d, 4096, "Ctrl+Return"},
        {Qt::Key_Minus, Qt::ControlModifier, '-', 4096, "Ctrl+-"},
        // Keys that type nothing still make a shortcut with a modifier, under X's name.
        {Qt::Key_Insert, Qt::ControlModifier, 0xff63, 4096, "Ctrl+Insert"},
        {Qt::Key_Print, Qt::MetaModifier, 0xff61, 256, "Super+Print"},
        {Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, 0xffb1, 4096, "Ctrl+Keypad 1"},
        {Qt::Key_MediaPlay, Qt::ControlModifier, 0x1008ff14, 4096, "Ctrl+AudioPlay"},
        // Qt adjusts a modifier key's own modifier; what matters is that nothing is recorded.
        {Qt::Key_Control, Qt::ControlModifier, 0, kAnyMask, ""},
    };
    for (const Case &c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.mods);
        const KeyPress press = keyPressFromEvent(event);
        EXPECT_EQ(press.keysym, c.keysym) << c.display;
        if (c.mask != kAnyMask) {
            EXPECT_EQ(press.modifiers, c.mask) << c.display;
        }
        const auto combo = KeyCombo::fromKeyPress(press);
        EXPECT_EQ(combo ? combo->display : QString(), QString::fromUtf8(c.display));
    }
}

} // namespace
