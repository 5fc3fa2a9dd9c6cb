#pragma once

#include "platform/hotkeys/global_keys.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// X keysyms of the keys a recorder treats specially.
namespace Keysym {
inline constexpr quint32 space = 0x20;
inline constexpr quint32 backspace = 0xff08;
inline constexpr quint32 tab = 0xff09;
inline constexpr quint32 returnKey = 0xff0d;
inline constexpr quint32 escape = 0xff1b;
inline constexpr quint32 home = 0xff50;
inline constexpr quint32 left = 0xff51;
inline constexpr quint32 up = 0xff52;
inline constexpr quint32 right = 0xff53;
inline constexpr quint32 down = 0xff54;
inline constexpr quint32 pageUp = 0xff55;
inline constexpr quint32 pageDown = 0xff56;
inline constexpr quint32 end = 0xff57;
inline constexpr quint32 f1 = 0xffbe;
inline constexpr quint32 f15 = 0xffcc;
inline constexpr quint32 deleteKey = 0xffff;
} // namespace Keysym

// One recorded shortcut: the key's X keysym (at its first level), the held modifiers as KeyMask
// bits, and the text shown for it ("Ctrl+Alt+K").
struct KeyCombo
{
    quint32 keyCode = 0;
    quint32 modifiers = 0;
    QString display;

    bool operator==(const KeyCombo &) const = default;

    // A combination needs Ctrl, Alt or Super, except F1 to F15 which may stand alone; Shift alone
    // is not enough. Any key but a modifier key will do, also one that types nothing (Insert,
    // Print, the keypad's, media keys); nothing when the key-down makes no shortcut.
    [[nodiscard]] static std::optional<KeyCombo> fromKeyPress(const KeyPress &press);
    // "F1" … "F15", or empty.
    [[nodiscard]] static QString functionKeyName(quint32 keysym);
    // "Space", "Return", "Tab", "Left", "Right", "Down", "Up", "Backspace", "Delete", "Home",
    // "End", "Page Up", "Page Down", or empty.
    [[nodiscard]] static QString specialKeyName(quint32 keysym);
    // "Ctrl+", "Alt+", "Shift+", "Super+" for the held ones, in that order.
    [[nodiscard]] static QString modifierPrefix(quint32 modifiers);

    // {"keyCode": n, "modifiers": n, "display": "…"}.
    [[nodiscard]] QJsonObject toJson() const;
    // All three members are required, the numbers whole and within 32 bits unsigned; on failure
    // `why` (when given) says what was wrong.
    [[nodiscard]] static std::optional<KeyCombo> fromJson(const QJsonValue &value, QString *why = nullptr);
};
