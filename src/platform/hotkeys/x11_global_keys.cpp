#include "platform/hotkeys/x11_global_keys.h"

#include "platform/x11/xcb_helpers.h"

#include <QList>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

constexpr xcb_keysym_t kNumLock = 0xff7f;
// The modifiers a shortcut is made of; locks and the rest are ignored when matching a press.
constexpr uint16_t kShortcutMods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;

uint16_t xModifiers(quint32 mask)
{
    uint16_t m = 0;
    if (mask & KeyMask::ctrl)
        m |= XCB_MOD_MASK_CONTROL;
    if (mask & KeyMask::alt)
        m |= XCB_MOD_MASK_1;
    if (mask & KeyMask::shift)
        m |= XCB_MOD_MASK_SHIFT;
    if (mask & KeyMask::super)
        m |= XCB_MOD_MASK_4;
    return m;
}

struct Grab
{
    quint32 id = 0;
    QList<xcb_keycode_t> codes;
    uint16_t mods = 0;
    QList<uint16_t> locks; // the lock variants grabbed, kept for ungrabbing after a mapping change
};

} // namespace

struct X11GlobalKeys::Private
{
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_key_symbols_t *syms = nullptr;
    uint16_t numLock = 0;
    QList<Grab> grabs;
    QSocketNotifier *notifier = nullptr;
    // X repeats a held key as release + press with one timestamp; such a press is no new press.
    xcb_keycode_t lastReleaseCode = 0;
    xcb_timestamp_t lastReleaseTime = 0;

    [[nodiscard]] QList<uint16_t> lockVariants() const
    {
        QList<uint16_t> v {0, XCB_MOD_MASK_LOCK};
        if (numLock && numLock != XCB_MOD_MASK_LOCK)
            v << numLock << uint16_t(numLock | XCB_MOD_MASK_LOCK);
        return v;
    }

    void ungrab(const Grab &g)
    {
        for (xcb_keycode_t code : g.codes)
            for (uint16_t lock : g.locks)
                xcb_ungrab_key(c, code, root, uint16_t(g.mods | lock));
    }
};

X11GlobalKeys::X11GlobalKeys(QObject *parent)
    : GlobalKeys(parent)
    , d(std::make_unique<Private>())
{
    d->c = Xcb::connect();
    if (!d->c)
        return;
    d->root = Xcb::rootWindow(d->c);
    d->syms = xcb_key_symbols_alloc(d->c);
    readModifierMapping();
    d->notifier = new QSocketNotifier(xcb_get_file_descriptor(d->c), QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, &X11GlobalKeys::readEvents);
}

X11GlobalKeys::~X11GlobalKeys()
{
    if (!d->c)
        return;
    ungrabAll();
    xcb_flush(d->c);
    if (d->syms)
        xcb_key_symbols_free(d->syms);
    xcb_disconnect(d->c);
}

bool X11GlobalKeys::isSupported() const
{
    return d->c != nullptr;
}

QString X11GlobalKeys::unsupportedReason() const
{
    if (d->c)
        return {};
    if (Xcb::waylandSession())
        return QStringLiteral("Global shortcuts need an X11 session: Wayland does not let apps listen to keys "
                              "pressed in other apps.");
    return QStringLiteral("Global shortcuts need an X11 display, and none could be reached.");
}

void X11GlobalKeys::readModifierMapping()
{
    d->numLock = 0;
    xcb_keycode_t *numCodes = xcb_key_symbols_get_keycode(d->syms, kNumLock);
    auto *r = xcb_get_modifier_mapping_reply(d->c, xcb_get_modifier_mapping(d->c), nullptr);
    if (r && numCodes) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(r);
        const int per = r->keycodes_per_modifier;
        for (int mod = 0; mod < 8 && !d->numLock; ++mod)
            for (int i = 0; i < per; ++i) {
                const xcb_keycode_t code = codes[mod * per + i];
                for (const xcb_keycode_t *n = numCodes; code && *n != XCB_NO_SYMBOL; ++n)
                    if (*n == code)
                        d->numLock = uint16_t(1u << mod);
            }
    }
    free(r);
    free(numCodes);
}

int X11GlobalKeys::grab(quint32 id, quint32 keysym, quint32 modifiers)
{
    if (!d->c)
        return unsupported;
    Grab g;
    g.id = id;
    g.mods = xModifiers(modifiers);
    if (xcb_keycode_t *codes = xcb_key_symbols_get_keycode(d->syms, keysym)) {
        for (const xcb_keycode_t *k = codes; *k != XCB_NO_SYMBOL; ++k)
            if (!g.codes.contains(*k))
                g.codes << *k;
        free(codes);
    }
    if (g.codes.isEmpty())
        return noSuchKey;
    g.locks = d->lockVariants();

    QList<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t code : std::as_const(g.codes))
        for (uint16_t lock : std::as_const(g.locks))
            cookies << xcb_grab_key_checked(
                d->c, 1, d->root, uint16_t(g.mods | lock), code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    int status = ok;
    for (const xcb_void_cookie_t &cookie : std::as_const(cookies))
        if (xcb_generic_error_t *e = xcb_request_check(d->c, cookie)) {
            if (status == ok)
                status = e->error_code;
            free(e);
        }
    if (status != ok) {
        // Half a combination would fire only with some locks: give back what was taken.
        d->ungrab(g);
        xcb_flush(d->c);
    } else {
        d->grabs << g;
    }
    // The checks were round trips: events read meanwhile wait in xcb's queue, not on the socket.
    QTimer::singleShot(0, this, &X11GlobalKeys::readEvents);
    return status;
}

void X11GlobalKeys::ungrabAll()
{
    if (!d->c)
        return;
    for (const Grab &g : std::as_const(d->grabs))
        d->ungrab(g);
    d->grabs.clear();
    xcb_flush(d->c);
}

void X11GlobalKeys::readEvents()
{
    if (!d->c)
        return;
    bool mappingChanged = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(d->c)) {
        switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS: {
            const auto *e = reinterpret_cast<xcb_key_press_event_t *>(event);
            const bool repeat = e->detail == d->lastReleaseCode && e->time == d->lastReleaseTime;
            const uint16_t mods = e->state & kShortcutMods;
            if (!repeat)
                for (const Grab &g : std::as_const(d->grabs))
                    if (g.mods == mods && g.codes.contains(e->detail)) {
                        emit pressed(g.id);
                        break;
                    }
            break;
        }
        case XCB_KEY_RELEASE: {
            const auto *e = reinterpret_cast<xcb_key_release_event_t *>(event);
            d->lastReleaseCode = e->detail;
            d->lastReleaseTime = e->time;
            break;
        }
        case XCB_MAPPING_NOTIFY: {
            auto *e = reinterpret_cast<xcb_mapping_notify_event_t *>(event);
            if (e->request != XCB_MAPPING_POINTER) {
                xcb_refresh_keyboard_mapping(d->syms, e);
                mappingChanged = true;
            }
            break;
        }
        default:
            break;
        }
        free(event);
    }
    if (xcb_connection_has_error(d->c)) {
        // The server went away: stop listening rather than spin on a dead socket.
        d->notifier->setEnabled(false);
        return;
    }
    if (mappingChanged) {
        readModifierMapping();
        emit this->mappingChanged();
    }
}
