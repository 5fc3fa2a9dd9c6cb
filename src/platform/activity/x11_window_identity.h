#pragma once

#include "platform/linux_backend.h"

#include <QString>

#include <xcb/xcb.h>

// What names the application behind an X window: its process, WM_CLASS, the application id of
// GTK or KDE, and the program file of the process.
struct WindowIdentity
{
    qint64 pid = 0;
    QString instance;
    QString wmClass;
    QString applicationId;
    QString program;

    [[nodiscard]] bool isEmpty() const { return pid <= 0 && instance.isEmpty() && wmClass.isEmpty(); }
};

// Reads WindowIdentity on a connection of the caller's (the atoms are looked up once).
class WindowIdentityReader
{
public:
    explicit WindowIdentityReader(xcb_connection_t *c);
    [[nodiscard]] WindowIdentity read(xcb_window_t window) const;

private:
    xcb_connection_t *m_c;
    xcb_atom_t m_pid;
    xcb_atom_t m_gtkId;
    xcb_atom_t m_kdeDesktopFile;
    xcb_atom_t m_utf8;
};
