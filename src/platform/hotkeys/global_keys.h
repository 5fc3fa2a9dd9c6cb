#pragma once

#include <QObject>
#include <QString>

// Modifier bits of a key combination as the app stores them; a back-end maps them to its own.
namespace KeyMask {
inline constexpr quint32 super = 256;
inline constexpr quint32 shift = 512;
inline constexpr quint32 alt = 2048;
inline constexpr quint32 ctrl = 4096;
inline constexpr quint32 all = super | shift | alt | ctrl;
} // namespace KeyMask

// One key-down as a recorder sees it: the X keysym of the key's first level (what the key shows
// without modifiers), the held modifiers as KeyMask bits, the key's text without modifiers, and
// the keysym's name, which every key has, also those that type nothing ("Insert", "Print",
// "KP_1", "XF86AudioPlay").
struct KeyPress
{
    quint32 keysym = 0;
    quint32 modifiers = 0;
    QString text;
    QString name = {};
};

// System-wide hot keys: each grab is a keysym with modifiers under an id of the caller's; a press
// anywhere on the desktop reports the id. Everything runs on the thread that made the object.
class GlobalKeys : public QObject
{
    Q_OBJECT
public:
    // Status of a grab that worked; any other value says why it did not.
    static constexpr int ok = 0;
    // The keyboard has no key that gives this keysym.
    static constexpr int noSuchKey = -1;
    // The session lets no app grab keys (Wayland).
    static constexpr int unsupported = -2;

    using QObject::QObject;
    ~GlobalKeys() override;

    [[nodiscard]] virtual bool isSupported() const = 0;
    // Why nothing can be grabbed, for the settings page; empty when grabbing works.
    [[nodiscard]] virtual QString unsupportedReason() const = 0;
    // ok, or the reason it failed (an X error code, such as 10 when another client holds the key).
    // The combination is grabbed in full or not at all.
    virtual int grab(quint32 id, quint32 keysym, quint32 modifiers) = 0;
    // Releases every grab at once.
    virtual void ungrabAll() = 0;

signals:
    void pressed(quint32 id);
    // The keyboard or modifier mapping changed: the caller grabs its keys again.
    void mappingChanged();
};
