#include "platform/x11/x11_event_watcher.h"

#include "platform/x11/stacked_windows.h"
#include "platform/x11/x11_support.h"
#include "platform/x11/xcb_helpers.h"

#include <QSocketNotifier>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// The monitors remembered with their last answer: one per screen the notch was on lately.
constexpr size_t kMaxMonitorsAsked = 4;

} // namespace

struct X11EventWatcher::Private
{
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t activeAtom = XCB_NONE;
    xcb_atom_t stateAtom = XCB_NONE;
    xcb_atom_t cmAtom = XCB_NONE;
    xcb_atom_t stackingAtom = XCB_NONE;
    xcb_atom_t trayAtom = XCB_NONE;
    xcb_atom_t trayColorsAtom = XCB_NONE;
    xcb_window_t watched = XCB_NONE;
    xcb_window_t tray = XCB_NONE;
    uint8_t xfixesEvent = 0;
    uint8_t xinputOpcode = 0;
    bool hasXInput = false;
    bool hasShape = false;
    xcb_window_t catcher = XCB_NONE;
    bool catcherMapped = false;
    std::optional<QPoint> catcherSeen; // where the catcher last saw the pointer
    QSocketNotifier *notifier = nullptr;
    bool drainQueued = false;
    // Our own windows withdrawn and not yet let go by the window manager.
    xcb_atom_t wmStateAtom = XCB_NONE;
    std::vector<xcb_window_t> withdrawing;
    bool readWithdrawing = false; // a WM_STATE of theirs may have changed
    // The top of the stacking list as last read, bottom to top; followed from the first question
    // whether a monitor shows a full-screen window on.
    std::optional<Xcb::StackedWindowReader> stacked;
    std::vector<Xcb::StackedWindow> clients;
    bool stackingStale = true; // the list changed since it was read
    std::vector<xcb_window_t> staleClients; // windows of it to read again
    bool recheck = false; // something the answers stand on changed
    struct Asked
    {
        QRect monitor;
        bool fullScreen = false;
    };
    std::vector<Asked> asked;

    [[nodiscard]] bool isClient(xcb_window_t w) const
    {
        return std::any_of(clients.begin(), clients.end(), [w](const Xcb::StackedWindow &s) { return s.id == w; });
    }
    void markStale(xcb_window_t w)
    {
        staleClients.push_back(w);
        recheck = true;
    }
};

X11EventWatcher::X11EventWatcher(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    if (!X11::available())
        return;
    d->c = xcb_connect(nullptr, nullptr);
    if (!d->c || xcb_connection_has_error(d->c)) {
        if (d->c)
            xcb_disconnect(d->c);
        d->c = nullptr;
        return;
    }
    d->root = Xcb::rootWindow(d->c);
    // Every question of the start goes out before the first answer is awaited: one round trip
    // for the atoms and the extensions, one for their versions.
    xcb_prefetch_extension_data(d->c, &xcb_xfixes_id);
    xcb_prefetch_extension_data(d->c, &xcb_input_id);
    xcb_prefetch_extension_data(d->c, &xcb_shape_id);
    const std::vector<xcb_atom_t> atoms = Xcb::internAtoms(d->c,
        {"_NET_ACTIVE_WINDOW", "_NET_WM_STATE", "_NET_WM_CM_S0", "_NET_CLIENT_LIST_STACKING", "_NET_SYSTEM_TRAY_S0",
            "_NET_SYSTEM_TRAY_COLORS"});
    d->activeAtom = atoms[0];
    d->stateAtom = atoms[1];
    d->cmAtom = atoms[2];
    d->stackingAtom = atoms[3];
    d->trayAtom = atoms[4];
    d->trayColorsAtom = atoms[5];
    const auto trayOwner = xcb_get_selection_owner(d->c, d->trayAtom);

    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(d->c, d->root, XCB_CW_EVENT_MASK, &mask);

    const xcb_query_extension_reply_t *fixes = xcb_get_extension_data(d->c, &xcb_xfixes_id);
    const xcb_query_extension_reply_t *xi = xcb_get_extension_data(d->c, &xcb_input_id);
    const bool withFixes = fixes && fixes->present;
    const bool withInput = xi && xi->present;
    const auto fixesVersion = withFixes ? xcb_xfixes_query_version(d->c, 5, 0) : xcb_xfixes_query_version_cookie_t {};
    // From 2.1 on, raw events reach every client that selected them, also while another client
    // holds a grab (an open menu, a drag, the window manager); announcing only 2.0 loses those
    // clicks. The server answers with the version both sides speak.
    const auto inputVersion
        = withInput ? xcb_input_xi_query_version(d->c, 2, 2) : xcb_input_xi_query_version_cookie_t {};
    if (withFixes) {
        // The version must be agreed before the extension's requests are used.
        free(xcb_xfixes_query_version_reply(d->c, fixesVersion, nullptr));
        d->xfixesEvent = fixes->first_event;
        for (const xcb_atom_t selection : {d->cmAtom, d->trayAtom})
            xcb_xfixes_select_selection_input(d->c, d->root, selection,
                XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
    if (withInput) {
        auto *v = xcb_input_xi_query_version_reply(d->c, inputVersion, nullptr);
        d->hasXInput = v && v->major_version >= 2;
        free(v);
        d->xinputOpcode = xi->major_opcode;
    }
    const xcb_query_extension_reply_t *shape = xcb_get_extension_data(d->c, &xcb_shape_id);
    d->hasShape = shape && shape->present;
    auto *owner = xcb_get_selection_owner_reply(d->c, trayOwner, nullptr);
    watchTray(owner ? owner->owner : XCB_NONE);
    free(owner);
    watchActiveWindow();
    xcb_flush(d->c);

    d->notifier = new QSocketNotifier(xcb_get_file_descriptor(d->c), QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, &X11EventWatcher::readEvents);
    drainAfterRoundTrip();
}

X11EventWatcher::~X11EventWatcher()
{
    if (d->c)
        xcb_disconnect(d->c);
}

bool X11EventWatcher::isConnected() const
{
    return d->c != nullptr;
}

void X11EventWatcher::setWatchButtons(bool on)
{
    if (!d->c || !d->hasXInput)
        return;
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } mask {};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.mask = on ? XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS : 0;
    xcb_input_xi_select_events(d->c, d->root, 1, &mask.head);
    xcb_flush(d->c);
    drainAfterRoundTrip();
}

bool X11EventWatcher::monitorShowsFullScreen(const QRect &monitor)
{
    if (!d->c || monitor.isEmpty())
        return false;
    if (!d->stacked) {
        drainAfterRoundTrip();
        d->stacked.emplace(d->c);
    }
    readStacking();
    const bool full = Xcb::showsFullScreenWindow(d->clients, monitor);
    auto it
        = std::find_if(d->asked.begin(), d->asked.end(), [&](const Private::Asked &a) { return a.monitor == monitor; });
    if (it == d->asked.end()) {
        if (d->asked.size() >= kMaxMonitorsAsked)
            d->asked.erase(d->asked.begin());
        d->asked.push_back({monitor, full});
    } else {
        it->fullScreen = full;
    }
    return full;
}

void X11EventWatcher::readStacking()
{
    if (!d->stacked || (!d->stackingStale && d->staleClients.empty()))
        return;
    // The replies read whatever events came with them: those wait for the next turn.
    drainAfterRoundTrip();
    std::vector<xcb_window_t> toRead;
    if (std::exchange(d->stackingStale, false)) {
        const std::vector<xcb_window_t> order = d->stacked->stacking();
        std::vector<Xcb::StackedWindow> next;
        next.reserve(order.size());
        for (const xcb_window_t w : order) {
            const auto known = std::find_if(
                d->clients.begin(), d->clients.end(), [w](const Xcb::StackedWindow &s) { return s.id == w; });
            if (known != d->clients.end()) {
                next.push_back(*known);
            } else {
                Xcb::StackedWindow unread;
                unread.id = w;
                next.push_back(unread);
                toRead.push_back(w);
            }
        }
        std::vector<xcb_window_t> gone;
        for (const Xcb::StackedWindow &s : d->clients)
            if (std::find(order.begin(), order.end(), s.id) == order.end())
                gone.push_back(s.id);
        d->clients = std::move(next);
        // Heard of before they are read, so that no change falls in between.
        for (const xcb_window_t w : gone)
            selectEvents(w);
        for (const xcb_window_t w : toRead)
            selectEvents(w);
        xcb_flush(d->c);
    }
    for (const xcb_window_t w : d->staleClients)
        if (d->isClient(w) && std::find(toRead.begin(), toRead.end(), w) == toRead.end())
            toRead.push_back(w);
    d->staleClients.clear();
    if (toRead.empty())
        return;
    for (const Xcb::StackedWindow &fresh : d->stacked->read(toRead)) {
        for (Xcb::StackedWindow &s : d->clients)
            if (s.id == fresh.id)
                s = fresh;
    }
}

bool X11EventWatcher::fullScreenAnswersChanged()
{
    if (!std::exchange(d->recheck, false) || d->asked.empty())
        return false;
    readStacking();
    bool changed = false;
    for (Private::Asked &a : d->asked) {
        const bool full = Xcb::showsFullScreenWindow(d->clients, a.monitor);
        changed = changed || full != a.fullScreen;
        a.fullScreen = full;
    }
    return changed;
}

// The root's child that holds window: the window manager's frame, or the window itself.
static xcb_window_t topLevelOf(xcb_connection_t *c, xcb_window_t root, xcb_window_t window)
{
    for (int depth = 0; depth < 8 && window != XCB_NONE; ++depth) {
        auto *r = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!r)
            return XCB_NONE;
        const xcb_window_t parent = r->parent;
        free(r);
        if (parent == root)
            return window;
        window = parent;
    }
    return XCB_NONE;
}

void X11EventWatcher::setPointerCatcher(const QList<QRect> &globalRects, WId stackAbove)
{
    if (!d->c || !d->hasShape)
        return;
    QRect bounds;
    for (const QRect &r : globalRects)
        bounds |= r;
    if (bounds.isEmpty()) {
        if (d->catcherMapped) {
            xcb_unmap_window(d->c, d->catcher);
            d->catcherMapped = false;
            xcb_flush(d->c);
            // Sending may read what came meanwhile into xcb's queue, where the socket no longer
            // tells of it (the catcher's own leave among it): it would wait there for the next
            // event, and then come as news.
            drainAfterRoundTrip();
        }
        return;
    }
    if (d->catcher == XCB_NONE) {
        d->catcher = xcb_generate_id(d->c);
        // Override-redirect: the window manager leaves it alone, and it never takes the keyboard.
        const uint32_t values[] = {1,
            XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_POINTER_MOTION
                | XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(d->c, 0, d->catcher, d->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        static const char name[] = "Velmora hover margins";
        xcb_change_property(
            d->c, XCB_PROP_MODE_REPLACE, d->catcher, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof(name) - 1, name);
    }
    drainAfterRoundTrip();
    const xcb_window_t sibling = topLevelOf(d->c, d->root, static_cast<xcb_window_t>(stackAbove));
    const uint32_t geometry[] = {static_cast<uint32_t>(bounds.x()), static_cast<uint32_t>(bounds.y()),
        static_cast<uint32_t>(bounds.width()), static_cast<uint32_t>(bounds.height()), sibling, XCB_STACK_MODE_ABOVE};
    const uint16_t place
        = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
    if (sibling != XCB_NONE && sibling != d->catcher) {
        xcb_configure_window(
            d->c, d->catcher, place | XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, geometry);
    } else {
        const uint32_t alone[] = {geometry[0], geometry[1], geometry[2], geometry[3], XCB_STACK_MODE_ABOVE};
        xcb_configure_window(d->c, d->catcher, place | XCB_CONFIG_WINDOW_STACK_MODE, alone);
    }
    std::vector<xcb_rectangle_t> rects;
    for (const QRect &r : globalRects) {
        if (r.isEmpty())
            continue;
        rects.push_back({static_cast<int16_t>(r.x() - bounds.x()), static_cast<int16_t>(r.y() - bounds.y()),
            static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height())});
    }
    xcb_shape_rectangles(d->c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, d->catcher, 0, 0,
        static_cast<uint32_t>(rects.size()), rects.data());
    if (!d->catcherMapped) {
        xcb_map_window(d->c, d->catcher);
        d->catcherMapped = true;
    }
    xcb_flush(d->c);
}

void X11EventWatcher::watchWithdrawal(WId window)
{
    const auto w = static_cast<xcb_window_t>(window);
    if (!d->c || w == XCB_NONE)
        return;
    if (d->wmStateAtom == XCB_NONE)
        d->wmStateAtom = Xcb::internAtom(d->c, "WM_STATE");
    if (std::find(d->withdrawing.begin(), d->withdrawing.end(), w) == d->withdrawing.end()) {
        // Heard of before the state is read, so that no change falls in between.
        d->withdrawing.push_back(w);
        selectEvents(w);
    }
    // Read on the next turn, with the events that came meanwhile.
    d->readWithdrawing = true;
    drainAfterRoundTrip();
}

bool X11EventWatcher::heldByWindowManager(uint32_t window)
{
    // WM_STATE: the state (1 normal, 3 iconic; 0 withdrawn) and an icon window.
    const QList<uint32_t> state
        = Xcb::windowProperty32(d->c, static_cast<xcb_window_t>(window), d->wmStateAtom, d->wmStateAtom, 2);
    return !state.isEmpty() && state.first() != 0;
}

void X11EventWatcher::watchActiveWindow()
{
    auto *r = xcb_get_property_reply(
        d->c, xcb_get_property(d->c, 0, d->root, d->activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t active = XCB_NONE;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
        active = *static_cast<const xcb_window_t *>(xcb_get_property_value(r));
    free(r);
    if (active == d->watched)
        return;
    const xcb_window_t before = std::exchange(d->watched, active);
    selectEvents(before);
    selectEvents(active);
}

void X11EventWatcher::watchTray(uint32_t owner)
{
    // The tray's colours live on its owner's window: hear of their changes while it owns the tray.
    const xcb_window_t before = std::exchange(d->tray, owner);
    selectEvents(before);
    selectEvents(owner);
}

void X11EventWatcher::selectEvents(uint32_t window)
{
    const auto w = static_cast<xcb_window_t>(window);
    if (w == XCB_NONE)
        return;
    uint32_t mask = XCB_EVENT_MASK_NO_EVENT;
    if (w == d->watched || w == d->tray
        || std::find(d->withdrawing.begin(), d->withdrawing.end(), w) != d->withdrawing.end())
        mask |= XCB_EVENT_MASK_PROPERTY_CHANGE;
    // A window of the stacking list: its state and type, and its moves, maps and unmaps.
    if (d->isClient(w))
        mask |= XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(d->c, w, XCB_CW_EVENT_MASK, &mask);
}

void X11EventWatcher::drainAfterRoundTrip()
{
    // Waiting for a reply reads everything pending on the socket, events included, into xcb's
    // queue; the socket notifier will not fire for those, so an Enter or a motion over the
    // catcher would sit there until some later event. Read the queue once the caller is done.
    if (d->drainQueued)
        return;
    d->drainQueued = true;
    QMetaObject::invokeMethod(this, &X11EventWatcher::readEvents, Qt::QueuedConnection);
}

void X11EventWatcher::readEvents()
{
    d->drainQueued = false;
    bool activeChanged = false;
    bool buttons = false;
    bool restacked = false;
    bool tray = false;
    while (xcb_generic_event_t *e = xcb_poll_for_event(d->c)) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto *p = reinterpret_cast<xcb_property_notify_event_t *>(e);
            if (d->stacked && d->stacked->concerns(p->atom) && d->isClient(p->window))
                d->markStale(p->window);
            if (p->window == d->root && p->atom == d->activeAtom) {
                watchActiveWindow();
                activeChanged = true;
            } else if (p->window == d->root && p->atom == d->stackingAtom) {
                restacked = true;
                d->stackingStale = true;
                d->recheck = true;
            } else if (p->window == d->root && d->stacked && p->atom == d->stacked->currentDesktopAtom()) {
                // Another desktop: windows show and hide without a map of their own.
                for (const Xcb::StackedWindow &s : d->clients)
                    d->markStale(s.id);
            } else if (p->window == d->watched && p->atom == d->stateAtom) {
                activeChanged = true;
            } else if (p->window == d->tray && d->tray != XCB_NONE && p->atom == d->trayColorsAtom) {
                tray = true;
            } else if (p->atom == d->wmStateAtom && p->atom != XCB_NONE
                && std::find(d->withdrawing.begin(), d->withdrawing.end(), p->window) != d->withdrawing.end()) {
                d->readWithdrawing = true;
            }
        } else if ((type == XCB_ENTER_NOTIFY || type == XCB_LEAVE_NOTIFY || type == XCB_MOTION_NOTIFY)
            && reinterpret_cast<xcb_enter_notify_event_t *>(e)->event == d->catcher && d->catcher != XCB_NONE) {
            // Enter, leave and motion events share the layout of these fields.
            const auto *p = reinterpret_cast<xcb_enter_notify_event_t *>(e);
            const QPoint at(p->root_x, p->root_y);
            // Left where it was last seen: the catcher was reshaped or unmapped under a still
            // pointer, which did not move.
            const bool still = type == XCB_LEAVE_NOTIFY && d->catcherSeen == at;
            d->catcherSeen = at;
            if (!still)
                emit catcherPointer(at, type == XCB_ENTER_NOTIFY, false);
        } else if (type == XCB_BUTTON_PRESS && d->catcher != XCB_NONE) {
            const auto *p = reinterpret_cast<xcb_button_press_event_t *>(e);
            if (p->event == d->catcher && p->detail == 1) {
                emit catcherPointer(QPoint(p->root_x, p->root_y), false, true);
            } else if (p->event == d->catcher && p->detail == 3) {
                // The press grabbed the pointer for this connection: let go, or the menu the
                // right button opens could not take it.
                xcb_ungrab_pointer(d->c, p->time);
                xcb_flush(d->c);
                emit catcherRightPressed(QPoint(p->root_x, p->root_y));
            }
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto *p = reinterpret_cast<xcb_configure_notify_event_t *>(e);
            if (d->isClient(p->window)) {
                // The window manager tells of a move in global pixels (a sent event); a real
                // one is relative to its frame, read again.
                if (e->response_type & 0x80) {
                    for (Xcb::StackedWindow &s : d->clients)
                        if (s.id == p->window)
                            s.frame = QRect(p->x, p->y, p->width, p->height);
                    d->recheck = true;
                } else {
                    d->markStale(p->window);
                }
            }
        } else if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
            // The window field comes at the same place in the three.
            const auto *p = reinterpret_cast<xcb_map_notify_event_t *>(e);
            if (d->isClient(p->window))
                d->markStale(p->window);
        } else if (d->xfixesEvent && type == d->xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto *s = reinterpret_cast<xcb_xfixes_selection_notify_event_t *>(e);
            if (s->selection == d->trayAtom) {
                watchTray(s->owner);
                tray = true;
            } else {
                emit compositorChanged(s->owner != XCB_NONE);
            }
        } else if (type == XCB_GE_GENERIC) {
            const auto *g = reinterpret_cast<xcb_ge_generic_event_t *>(e);
            if (g->extension == d->xinputOpcode && g->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
                const auto *raw = reinterpret_cast<xcb_input_raw_button_press_event_t *>(e);
                buttons = buttons || raw->detail == 1;
            }
        }
        free(e);
    }
    // Each window withdrawn that the window manager no longer holds, once.
    std::vector<xcb_window_t> letGo;
    if (std::exchange(d->readWithdrawing, false) && !xcb_connection_has_error(d->c)) {
        // The replies read whatever events came with them: those wait for the next turn.
        drainAfterRoundTrip();
        std::erase_if(d->withdrawing, [&](xcb_window_t w) {
            if (heldByWindowManager(w))
                return false;
            letGo.push_back(w);
            return true;
        });
        for (const xcb_window_t w : letGo)
            selectEvents(w);
    }
    xcb_flush(d->c);
    if (xcb_connection_has_error(d->c)) {
        if (d->notifier->isEnabled()) {
            d->notifier->setEnabled(false);
            Xcb::markServerGone();
            emit connectionLost();
        }
        return;
    }
    const bool fullScreen = fullScreenAnswersChanged();
    if (xcb_connection_has_error(d->c))
        return; // told at the next turn
    if (activeChanged)
        emit activeWindowChanged();
    if (fullScreen)
        emit fullScreenChanged();
    if (buttons)
        emit buttonPressed();
    if (restacked)
        emit stackingChanged();
    if (tray)
        emit trayChanged();
    for (const xcb_window_t w : letGo)
        emit withdrawn(w);
}
