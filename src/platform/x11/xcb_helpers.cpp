/*
 * Opens separate connections to the X server and wraps blocking atom and property queries on
 * whichever connection the caller passes in. Each query copies what it needs out of the reply
 * before freeing it, and a failed one yields XCB_NONE or an empty result. Apart from that, one
 * flag for the whole process records that the server is gone; nothing here clears it.
 */
#include "platform/x11/xcb_helpers.h"

#include <QList>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Xcb {

// Either sign is enough. WAYLAND_DISPLAY stays set when the app chooses XWayland, so connect()
// still gives null there.
bool waylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

xcb_connection_t *connect()
{
    if (waylandSession() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    // xcb_connect reports failure through an error state on the object it returns, and that object
    // must still be disconnected to free it. A connection that is returned belongs to the caller.
    if (c && xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        c = nullptr;
    }
    return c;
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    free(r);
    return a;
}

std::vector<xcb_atom_t> internAtoms(xcb_connection_t *c, const std::vector<const char *> &names)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    // All requests go out before the first reply is awaited, which makes the whole batch cost one
    // round trip.
    for (const char *name : names)
        cookies.push_back(xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name));
    std::vector<xcb_atom_t> atoms;
    atoms.reserve(names.size());
    for (const auto cookie : cookies) {
        auto *r = xcb_intern_atom_reply(c, cookie, nullptr);
        atoms.push_back(r ? r->atom : XCB_NONE);
        free(r);
    }
    return atoms;
}

QByteArray windowProperty(xcb_connection_t *c, xcb_window_t w, xcb_atom_t atom, xcb_atom_t type, uint32_t longs)
{
    auto *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom, type, 0, longs), nullptr);
    QByteArray bytes;
    if (r && r->type != XCB_NONE)
        bytes = QByteArray(
            static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r) * (r->format / 8));
    free(r);
    return bytes;
}

QList<uint32_t> windowProperty32(xcb_connection_t *c, xcb_window_t w, xcb_atom_t atom, xcb_atom_t type, uint32_t longs)
{
    auto *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom, type, 0, longs), nullptr);
    QList<uint32_t> items;
    if (r && r->type != XCB_NONE && r->format == 32) {
        // An empty property gives an empty list whose data() is null: copy by range, not memcpy.
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r));
        // The length is in bytes, so 12 bytes make three items.
        items = QList<uint32_t>(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return items;
}

namespace {
// Relaxed order is enough because the flag stands alone: no other data is handed between threads
// through it.
std::atomic<bool> g_serverGone {false};
}

void markServerGone()
{
    g_serverGone.store(true, std::memory_order_relaxed);
}

bool serverGone()
{
    return g_serverGone.load(std::memory_order_relaxed);
}

} // namespace Xcb
