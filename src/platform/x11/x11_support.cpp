/*
 * Talks to the X server over Qt's own connection, both to steer the overlay windows and to read
 * what the window manager, compositor and tray publish. Changes are queued and flushed without
 * checking that they took effect, while questions block until the server replies. Managed windows
 * are steered through properties and client messages sent to the root window, unmanaged ones
 * through direct configure, map and focus requests. setManaged() counts from the next map, so it
 * belongs between withdraw() and map(). Atom lookups share one cache that has no lock, so calls
 * belong on one thread.
 */
#include "platform/x11/x11_support.h"

#include "platform/x11/stacked_windows.h"
#include "platform/x11/xcb_helpers.h"

#include <QGuiApplication>
#include <QHash>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace X11 {
namespace {

// platformName() is empty until the application object exists, so a call made too early gets null
// here and does not reach through qGuiApp.
xcb_connection_t *connection()
{
    if (!available())
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Atoms never change for a connection: ask the server once per name.
QHash<QByteArray, xcb_atom_t> &atomCache()
{
    static QHash<QByteArray, xcb_atom_t> cache;
    return cache;
}

// The cache is keyed by name alone, which holds because callers here pass the one connection Qt
// owns. A failed request gives XCB_NONE, which is not stored, so the next call asks the server
// again.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const QByteArray key(name);
    if (const auto it = atomCache().constFind(key); it != atomCache().constEnd())
        return *it;
    const xcb_atom_t a = Xcb::internAtom(c, name);
    if (a != XCB_NONE)
        atomCache().insert(key, a);
    return a;
}

// Asks for every name not yet known in one round trip.
void prefetchAtoms(xcb_connection_t *c, std::initializer_list<const char *> names)
{
    std::vector<const char *> missing;
    for (const char *name : names)
        if (!atomCache().contains(QByteArray(name)))
            missing.push_back(name);
    // The answers come back in the order asked, one for each name, so atoms[i] belongs to
    // missing[i]. When every name is known the list is empty and nothing is sent.
    const std::vector<xcb_atom_t> atoms = Xcb::internAtoms(c, missing);
    for (size_t i = 0; i < missing.size(); ++i)
        if (atoms[i] != XCB_NONE)
            atomCache().insert(QByteArray(missing[i]), atoms[i]);
}

} // namespace

bool chooseXWaylandInWaylandSession()
{
    // A platform already named in the environment wins. Qt reads this variable while the
    // application object is constructed, so setting it later would have no effect.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

bool available()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void prepareOverlayWindow(WId window, Layer layer)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    const auto w = static_cast<xcb_window_t>(window);
    // On a first call this replaces up to seven round trips with one; the atom() calls below then
    // find their names in the cache. Both layer names are fetched although one call uses only one
    // of them.
    prefetchAtoms(c,
        {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
            "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE", "_NET_WM_DESKTOP"});
    const xcb_atom_t state[]
        = {atom(c, "_NET_WM_STATE_STICKY"), atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER"),
            atom(c, layer == Layer::above ? "_NET_WM_STATE_ABOVE" : "_NET_WM_STATE_BELOW")};
    // Replacing the whole list keeps ABOVE and BELOW from both being set after a change of layer.
    // Window managers read this property when a window is mapped; once it is mapped, EWMH wants a
    // client message to the root instead.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 4, state);
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(
        c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(c);
}

void withdraw(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    const auto w = static_cast<xcb_window_t>(window);
    xcb_unmap_window(c, w);
    // A window that is already unmapped produces no real UnmapNotify, so the window manager would
    // not hear of the withdrawal. This synthetic one, sent to the root after the real unmap, tells
    // it in either case.
    xcb_unmap_notify_event_t withdrawn {};
    withdrawn.response_type = XCB_UNMAP_NOTIFY;
    withdrawn.event = Xcb::rootWindow(c);
    withdrawn.window = w;
    xcb_send_event(c, 0, Xcb::rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char *>(&withdrawn));
    xcb_flush(c);
}

void setManaged(WId window, bool managed)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    const uint32_t overrideRedirect = managed ? 0 : 1;
    xcb_change_window_attributes(c, static_cast<xcb_window_t>(window), XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    // The properties must be in place before the next map, when the window manager reads them.
    // They are written for the default layer, so a window prepared for the layer below comes back
    // in the one above.
    if (managed)
        prepareOverlayWindow(window);
    xcb_flush(c);
}

void placeUnmanaged(WId window, const QRect &frame)
{
    xcb_connection_t *c = connection();
    if (!c || !window || frame.isEmpty())
        return;
    // The values must follow the order of the mask bits: x, y, width, height. A negative position
    // survives the cast: x = -100 goes out as 4294967196, whose low 16 bits the server reads as
    // -100 again.
    const uint32_t place[] = {static_cast<uint32_t>(frame.x()), static_cast<uint32_t>(frame.y()),
        static_cast<uint32_t>(frame.width()), static_cast<uint32_t>(frame.height())};
    xcb_configure_window(c, static_cast<xcb_window_t>(window),
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, place);
    xcb_flush(c);
}

void map(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    xcb_map_window(c, static_cast<xcb_window_t>(window));
    xcb_flush(c);
}

// The root window's children, from the bottom of the stack to the top.
static std::vector<xcb_window_t> rootChildren(xcb_connection_t *c)
{
    std::vector<xcb_window_t> out;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, Xcb::rootWindow(c)), nullptr);
    if (!tree)
        return out;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    out.assign(children, children + xcb_query_tree_children_length(tree));
    free(tree);
    return out;
}

void stackUnmanaged(const QList<WId> &bottomToTop)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    const std::vector<xcb_window_t> children = rootChildren(c);
    xcb_window_t above = XCB_NONE;
    // Works from the top down. For {A, B, C}, C is raised over everything, B is put just under C,
    // then A just under B, so the one window raised to the top is already the last one.
    for (auto it = bottomToTop.rbegin(); it != bottomToTop.rend(); ++it) {
        const auto w = static_cast<xcb_window_t>(*it);
        // A sibling named in a configure request must have the same parent, and a window in a
        // window manager's frame is a child of that frame, not of the root. Skipped windows do not
        // become the sibling for the next one.
        if (!w || std::find(children.begin(), children.end(), w) == children.end())
            continue;
        if (above == XCB_NONE) {
            const uint32_t top = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &top);
        } else {
            const uint32_t under[] = {above, XCB_STACK_MODE_BELOW};
            xcb_configure_window(c, w, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, under);
        }
        above = w;
    }
    xcb_flush(c);
}

// Compares places in the root's list of children, where a later entry lies higher. Client windows
// usually sit inside frames, so the topmost client is first traced up to the root's child that
// contains it. With children {P, F, W}, a client in F is above P but not above W.
bool managedWindowAbove(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    const QList<WId> clients = clientStacking();
    if (clients.isEmpty())
        return false;
    // The top client's frame: the root's child that holds it.
    auto top = static_cast<xcb_window_t>(clients.last());
    // Climbs one parent for each round trip, at most eight levels. If the root is not reached by
    // then, top is no child of the root, the search below misses it and the answer is false.
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
        if (!tree)
            return false;
        const xcb_window_t parent = tree->parent;
        free(tree);
        if (parent == Xcb::rootWindow(c) || parent == XCB_NONE)
            break;
        top = parent;
    }
    const std::vector<xcb_window_t> children = rootChildren(c);
    const auto frame = std::find(children.begin(), children.end(), top);
    const auto ours = std::find(children.begin(), children.end(), static_cast<xcb_window_t>(window));
    return frame != children.end() && ours != children.end() && frame > ours;
}

void setInputFocus(WId window)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    // A checked request keeps its error out of the event queue that Qt reads. For a real window,
    // focus reverts to its parent should it stop being viewable; for window 0 the focus follows
    // the pointer.
    const xcb_void_cookie_t asked = window
        ? xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window), XCB_CURRENT_TIME)
        : xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    // Its error, if any, is nobody's business: not waited for, not reported.
    xcb_discard_reply(c, asked.sequence);
    xcb_flush(c);
}

void setInputRegion(WId window, const QList<QRect> &rects)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    std::vector<xcb_rectangle_t> xr;
    for (const QRect &r : rects) {
        // An empty QRect can have a negative width, which the unsigned cast would turn into a huge
        // one: -1 would become 65535.
        if (r.isEmpty())
            continue;
        xr.push_back({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()), static_cast<uint16_t>(r.width()),
            static_cast<uint16_t>(r.height())});
    }
    // Setting replaces the earlier region as a whole. With no rectangles the input shape becomes
    // empty, so the pointer passes through the window everywhere.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
        static_cast<xcb_window_t>(window), 0, 0, static_cast<uint32_t>(xr.size()), xr.data());
    xcb_flush(c);
}

static xcb_window_t selectionOwner(xcb_connection_t *c, const char *selection)
{
    xcb_get_selection_owner_reply_t *reply
        = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(c, selection)), nullptr);
    const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
    free(reply);
    return owner;
}

// The owner of a selection is a window, and the server clears the ownership when that window or
// its client goes. An owner therefore means that the program holding the selection is still
// connected.
static bool selectionOwned(const char *selection)
{
    xcb_connection_t *c = connection();
    return c && selectionOwner(c, selection) != XCB_NONE;
}

bool compositorRunning()
{
    return selectionOwned("_NET_WM_CM_S0");
}

bool embeddingTrayRunning()
{
    return selectionOwned("_NET_SYSTEM_TRAY_S0");
}

std::optional<QColor> trayIconColor()
{
    xcb_connection_t *c = connection();
    if (!c)
        return std::nullopt;
    const xcb_window_t owner = selectionOwner(c, "_NET_SYSTEM_TRAY_S0");
    if (owner == XCB_NONE)
        return std::nullopt;
    // Four colours of three values; anything past them is not read.
    return trayIconColor(Xcb::windowProperty32(c, owner, atom(c, "_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL, 12));
}

std::optional<QColor> trayIconColor(const QList<uint32_t> &colors)
{
    // Only the normal colour's three values are checked, so bad values further on do no harm.
    // {65535, 0, 0} gives pure red, while {65536, 0, 0} or a list of two gives nothing.
    if (colors.size() < 3 || std::any_of(colors.begin(), colors.begin() + 3, [](uint32_t v) { return v > 0xFFFF; }))
        return std::nullopt;
    return QColor::fromRgba64(
        static_cast<quint16>(colors[0]), static_cast<quint16>(colors[1]), static_cast<quint16>(colors[2]));
}

bool blurBehindAvailable()
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    const xcb_atom_t blur = atom(c, "_KDE_NET_WM_BLUR_BEHIND_REGION");
    xcb_list_properties_reply_t *reply
        = xcb_list_properties_reply(c, xcb_list_properties(c, Xcb::rootWindow(c)), nullptr);
    if (!reply)
        return false;
    const xcb_atom_t *atoms = xcb_list_properties_atoms(reply);
    const bool found = std::find(atoms, atoms + xcb_list_properties_atoms_length(reply), blur)
        != atoms + xcb_list_properties_atoms_length(reply);
    free(reply);
    return found;
}

void setBlurBehindRegion(WId window, const QList<QRect> &rects)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    const auto w = static_cast<xcb_window_t>(window);
    const xcb_atom_t blur = atom(c, "_KDE_NET_WM_BLUR_BEHIND_REGION");
    std::vector<uint32_t> values;
    for (const QRect &r : rects) {
        if (r.isEmpty())
            continue;
        // Four values for each rectangle, in one flat list: two rectangles make a property of
        // eight cardinals.
        values.insert(values.end(), {uint32_t(r.x()), uint32_t(r.y()), uint32_t(r.width()), uint32_t(r.height())});
    }
    // An empty property would blur the whole window, shadow margins included.
    if (values.empty())
        xcb_delete_property(c, w, blur);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, blur, XCB_ATOM_CARDINAL, 32,
            static_cast<uint32_t>(values.size()), values.data());
    xcb_flush(c);
}

WId activeWindow()
{
    xcb_connection_t *c = connection();
    if (!c)
        return 0;
    // The property holds a single window, so only the first item counts. A missing property and a
    // stored window of 0 both come out as 0.
    const auto v = Xcb::windowProperty32(c, Xcb::rootWindow(c), atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 64);
    return v.empty() ? 0 : v.front();
}

bool pointerOverWindow()
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    xcb_query_pointer_reply_t *reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, Xcb::rootWindow(c)), nullptr);
    // child is the root's direct child under the pointer, so a window manager's frame or an
    // unmanaged window counts as well. It is none over the bare root.
    const bool over = reply && reply->same_screen && reply->child != XCB_NONE;
    free(reply);
    return over;
}

QList<WId> clientStacking()
{
    xcb_connection_t *c = connection();
    if (!c)
        return {};
    // Bounded: a desktop with more windows than this has bigger worries than our order.
    constexpr uint32_t kMaxWindows = 4096;
    const auto v = Xcb::windowProperty32(
        c, Xcb::rootWindow(c), atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, kMaxWindows);
    return QList<WId>(v.begin(), v.end());
}

void restackAbove(WId window, WId sibling)
{
    xcb_connection_t *c = connection();
    if (!c || !window || !sibling)
        return;
    // This is only a request: the message goes to the root, where the window manager listens, and
    // window and sibling are not touched directly.
    xcb_client_message_event_t ev {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = static_cast<xcb_window_t>(window);
    ev.type = atom(c, "_NET_RESTACK_WINDOW");
    ev.data.data32[0] = 2; // from a pager
    ev.data.data32[1] = static_cast<uint32_t>(sibling);
    ev.data.data32[2] = XCB_STACK_MODE_ABOVE;
    xcb_send_event(c, 0, Xcb::rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char *>(&ev));
    xcb_flush(c);
}

void activate(WId window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    xcb_client_message_event_t ev {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = static_cast<xcb_window_t>(window);
    ev.type = atom(c, "_NET_ACTIVE_WINDOW");
    ev.data.data32[0] = 2; // from a pager: the window manager honours it without a user timestamp
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, Xcb::rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char *>(&ev));
    xcb_flush(c);
}

bool monitorShowsFullScreen(const QRect &monitor)
{
    return Xcb::monitorShowsFullScreen(connection(), monitor);
}

} // namespace X11
