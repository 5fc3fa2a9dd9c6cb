#pragma once

#include <QObject>

// Whether the desktop has a host for tray items (the status-notifier watcher with a host
// registered), and when one appears or goes: at login the app may start before the panel.
class TrayPresence : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The session bus's status-notifier watcher, for the whole app.
    [[nodiscard]] static TrayPresence &shared();

    [[nodiscard]] virtual bool isAvailable() const = 0;

signals:
    void availableChanged(bool available);
};
