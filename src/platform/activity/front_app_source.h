#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The application a window in front belongs to, as its desktop entry describes it. For our
// panel (ours, not ownWindow) the other fields, when set, name the application whose window had
// the keyboard before the panel took it: the one the user is in.
struct FrontApp
{
    QString id; // desktop-entry id ("org.gnome.Terminal"), or "wmclass:<class>" without one
    QString name; // the entry's name, or the window class
    QString path; // the desktop entry's file, empty without one
    QString iconName; // theme icon name or icon file, empty without one
    // One of this app's own windows (the open panel takes the keyboard, and with it the active
    // window): the application behind it stays the one in front.
    bool ours = false;
    // With ours: one of this app's windows the desktop lists as a window of its own (Settings,
    // Wrapped, a dialog), not the panel. Time in it is this program's and not counted.
    bool ownWindow = false;
    // The source cannot name the application yet (the desktop entries are still being read): id
    // and name are the window's class until then, and frontChanged comes once it can.
    bool pending = false;
    // The window in front, or the one the panel took the keyboard from (0 when unknown): what a
    // later answer is matched with when this one is pending.
    quint64 window = 0;

    bool operator==(const FrontApp &) const = default;
};

// Which application is in front. The Linux back-end follows the active window of the X server.
class FrontAppSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether front windows can be known at all (not in a Wayland session).
    [[nodiscard]] virtual bool isSupported() const = 0;
    // Nothing when no window is active or it has neither pid nor class; one with ours set when
    // the active window is one of our own (and ownWindow when it is not the panel; the panel
    // names the application behind it when it is known); one with pending set while the window's
    // application cannot be named yet.
    [[nodiscard]] virtual std::optional<FrontApp> frontmost() = 0;

signals:
    void frontChanged();
};

// Seconds since the last input event of any device.
class IdleSource
{
public:
    virtual ~IdleSource() = default;
    [[nodiscard]] virtual double idleSeconds() = 0;
};

// Whether the display is powered; asked at each accounting step.
class DisplayPowerSource
{
public:
    virtual ~DisplayPowerSource() = default;
    [[nodiscard]] virtual bool displayOn() = 0;
};
