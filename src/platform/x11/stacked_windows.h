#pragma once

#include "platform/linux_backend.h"

#include <QRect>

#include <xcb/xcb.h>

#include <vector>

// Which window a monitor shows in front, read from the window manager's stacking list: the one
// answer to "is this monitor full screen", whichever window has the keyboard.
namespace Xcb {

// A window the window manager stacks, as far as the full-screen rule looks at it.
struct StackedWindow
{
    xcb_window_t id = XCB_NONE;
    QRect frame; // the client's own area, global pixels
    bool normal = true; // an application's main window: not a dock, panel, dialog, utility or menu
    bool shown = true; // viewable: not minimised, on the current desktop
    bool fullScreen = false;
};

// Whether monitor (global pixels) shows a full-screen window: the highest shown normal window
// whose centre lies on it is full screen. bottomToTop in the window manager's stacking order.
[[nodiscard]] bool showsFullScreenWindow(const std::vector<StackedWindow> &bottomToTop, const QRect &monitor);

// Reads the stacking list and the windows in it on the caller's connection.
class StackedWindowReader final
{
public:
    // Only the top ones count: a window under as many others hardly shows, and the questions per
    // reading stay bounded however many windows are open.
    static constexpr int kMaxWindows = 64;

    explicit StackedWindowReader(xcb_connection_t *c);

    // The top kMaxWindows of _NET_CLIENT_LIST_STACKING, bottom to top; empty without a window
    // manager that keeps it.
    [[nodiscard]] std::vector<xcb_window_t> stacking() const;
    // What the rule needs of each window, all asked before the first answer is awaited (one
    // round trip). A window gone meanwhile reads as not shown.
    [[nodiscard]] std::vector<StackedWindow> read(const std::vector<xcb_window_t> &windows) const;
    // Whether a change of this property of a window may change its reading.
    [[nodiscard]] bool concerns(xcb_atom_t property) const;
    [[nodiscard]] xcb_atom_t stackingAtom() const { return m_stacking; }
    [[nodiscard]] xcb_atom_t currentDesktopAtom() const { return m_currentDesktop; }

private:
    [[nodiscard]] bool isNormal(const std::vector<xcb_atom_t> &types, bool transient) const;

    xcb_connection_t *m_c;
    xcb_window_t m_root;
    xcb_atom_t m_stacking = XCB_NONE;
    xcb_atom_t m_currentDesktop = XCB_NONE;
    xcb_atom_t m_state = XCB_NONE;
    xcb_atom_t m_fullScreen = XCB_NONE;
    xcb_atom_t m_hidden = XCB_NONE;
    xcb_atom_t m_type = XCB_NONE;
    xcb_atom_t m_typeNormal = XCB_NONE;
    std::vector<xcb_atom_t> m_otherTypes; // every other type the window-manager hints name
};

// Whether monitor shows a full-screen window now, asked afresh (three round trips).
[[nodiscard]] bool monitorShowsFullScreen(xcb_connection_t *c, const QRect &monitor);

} // namespace Xcb
