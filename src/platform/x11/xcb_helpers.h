#pragma once

#include "platform/linux_backend.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <vector>

// Small helpers for the facilities that talk to the X server on a connection of their own.
namespace Xcb {

// In a Wayland session other applications' windows and keys are out of reach, even from XWayland.
[[nodiscard]] bool waylandSession();
// A connection of one's own to $DISPLAY; null without a display, in a Wayland session, or on error.
[[nodiscard]] xcb_connection_t *connect();
[[nodiscard]] xcb_window_t rootWindow(xcb_connection_t *c);
[[nodiscard]] xcb_atom_t internAtom(xcb_connection_t *c, const char *name);
// Several atoms in one round trip, in the order asked; XCB_NONE where the server refused.
[[nodiscard]] std::vector<xcb_atom_t> internAtoms(xcb_connection_t *c, const std::vector<const char *> &names);
// The property's bytes; empty when the window or property is gone (xcb reports, never aborts).
[[nodiscard]] QByteArray windowProperty(
    xcb_connection_t *c, xcb_window_t w, xcb_atom_t atom, xcb_atom_t type, uint32_t longs = 256);
// A property of 32-bit items (windows, atoms, cardinals).
[[nodiscard]] QList<uint32_t> windowProperty32(
    xcb_connection_t *c, xcb_window_t w, xcb_atom_t atom, xcb_atom_t type, uint32_t longs = 4096);

// The X server is gone (a connection of ours broke, or the app ends without a quit and may be
// ending for that). The facilities on Xlib ask it nothing more: Xlib ends the process on the
// first request over a broken connection, before the stores are saved.
void markServerGone();
[[nodiscard]] bool serverGone();

} // namespace Xcb
