#pragma once

#include "platform/linux_backend.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QWidget>

#include <optional>

// Small xcb helpers for the overlay windows, on Qt's own X connection. Every call does nothing
// (or answers false) when the app does not run on X11.
namespace X11 {

// The overlay needs X11 (input shapes, stacking, EWMH): in a Wayland session, asks Qt for its X
// platform so the app runs through XWayland. Call before the application object exists; true
// when it made that choice.
bool chooseXWaylandInWaylandSession();

[[nodiscard]] bool available();

// Keeps a frameless tool window above others on every workspace, out of taskbars and pagers;
// one in the layer below lies under every other window.
// Call before the window is first shown.
enum class Layer { above, below };
void prepareOverlayWindow(WId window, Layer layer = Layer::above);
// Unmaps the window and tells the window manager that it is withdrawn (ICCCM 4.1.4); the window
// manager lets it go in its own time (X11EventWatcher::watchWithdrawal tells when).
void withdraw(WId window);
// Whether the window manager is to manage the window from its next map on. Unmanaged
// (override-redirect), it lies above every managed window, a full-screen one too, and the app
// stacks and focuses it itself. A managed one gets its overlay properties again, as window
// managers drop them from a window they let go.
void setManaged(WId window, bool managed);
// Places an unmanaged window at frame (global pixels: a window manager that let it go may have
// left it elsewhere).
void placeUnmanaged(WId window, const QRect &frame);
void map(WId window);
// Stacks unmanaged windows (bottom to top) over every other window, the first just under the
// second and so on: the last one raised does not pass over the others on its way. Windows still
// held in a window manager's frame are left out.
void stackUnmanaged(const QList<WId> &bottomToTop);
// Whether the window manager keeps a window of its own above window (a top-level one).
[[nodiscard]] bool managedWindowAbove(WId window);
// Gives the keyboard to window directly, not through the window manager (which hands it only to
// windows it manages), or to whatever the window manager picks (window 0). A window that is not
// viewable (gone meanwhile) is no error.
void setInputFocus(WId window);
// The part of the window (window coordinates) that takes the pointer; an empty list takes none.
void setInputRegion(WId window, const QList<QRect> &rects);
// Whether a compositing manager owns _NET_WM_CM_S<screen>.
[[nodiscard]] bool compositorRunning();
// Whether an embedding system tray owns _NET_SYSTEM_TRAY_S<screen>.
[[nodiscard]] bool embeddingTrayRunning();
// The colour an embedding tray asks its icons to be drawn in: the normal one of the
// _NET_SYSTEM_TRAY_COLORS its owner announces. Nothing when no tray runs or it names none.
[[nodiscard]] std::optional<QColor> trayIconColor();
// That colour from the property's values (red, green and blue of 16 bits each, normal first,
// then error, warning and success); nothing when they are too few or out of range.
[[nodiscard]] std::optional<QColor> trayIconColor(const QList<uint32_t> &colors);
// Whether the window manager blurs what lies behind a window on request (KWin announces its
// blur with a root-window property named _KDE_NET_WM_BLUR_BEHIND_REGION).
[[nodiscard]] bool blurBehindAvailable();
// Asks for the window's background to be blurred within the rectangles (window coordinates);
// an empty list withdraws the request.
void setBlurBehindRegion(WId window, const QList<QRect> &rects);
[[nodiscard]] WId activeWindow();
// Whether the pointer is over a window of the screen's (the top-level one under it), not the bare
// root window.
[[nodiscard]] bool pointerOverWindow();
// The managed windows from the bottom of the stack to the top, as the window manager lists them.
[[nodiscard]] QList<WId> clientStacking();
// Asks the window manager to stack window just above sibling (as a pager would); many window
// managers ignore a plain raise from a window that is not active.
void restackAbove(WId window, WId sibling);
// Asks the window manager to give the keyboard to window (as a pager would).
void activate(WId window);
// Whether the monitor (global pixels) shows a full-screen window in front, whichever window has
// the keyboard (Xcb::showsFullScreenWindow), asked afresh.
[[nodiscard]] bool monitorShowsFullScreen(const QRect &monitor);

} // namespace X11
