#pragma once

// For tests on a private X server: another X client that holds keys or the pointer, and keys typed
// through XTest.
// Link xcb and xcb-keysyms.

#include "support/wait_until.h"

#include <QProcess>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace testenv {

// Types keys as xdotool names them ("ctrl+alt+k"); true when xdotool ran.
inline bool sendKeys(const QString &keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

// Another X client that grabs keys on the root window, as a desktop's own shortcut would.
class OtherX11Client
{
public:
    OtherX11Client()
        : m_c(xcb_connect(nullptr, nullptr))
        , m_syms(xcb_key_symbols_alloc(m_c))
    { }
    ~OtherX11Client()
    {
        xcb_key_symbols_free(m_syms);
        xcb_disconnect(m_c);
    }
    OtherX11Client(const OtherX11Client &) = delete;
    OtherX11Client &operator=(const OtherX11Client &) = delete;

    // Whether the grab of keysym with modifiers (an X mask) worked.
    bool grab(xcb_keysym_t keysym, uint16_t modifiers)
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_syms, keysym);
        if (!codes)
            return false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        auto *e = xcb_request_check(
            m_c, xcb_grab_key_checked(m_c, 1, root, modifiers, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        free(codes);
        const bool ok = !e;
        free(e);
        return ok;
    }

    // Whether this client now holds the pointer, as an open menu or a drag in another program does.
    bool grabPointer()
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        auto *r = xcb_grab_pointer_reply(m_c,
            xcb_grab_pointer(m_c, 0, root, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
            nullptr);
        const bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
        free(r);
        return ok;
    }

    // Whether this client could take the whole keyboard now: not while another client holds it.
    bool grabKeyboard()
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        auto *r = xcb_grab_keyboard_reply(
            m_c, xcb_grab_keyboard(m_c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        const bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
        free(r);
        if (ok)
            xcb_ungrab_keyboard(m_c, XCB_CURRENT_TIME);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        return ok;
    }

    // Whether a key press has reached this client, through one of its grabs, within ms: then
    // no other client got it.
    bool keyPressReached(int ms = 10000)
    {
        return waitUntil(
            [this] {
                while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
                    const bool key = (e->response_type & ~0x80) == XCB_KEY_PRESS;
                    free(e);
                    if (key)
                        return true;
                }
                return false;
            },
            ms);
    }

    void ungrabPointer()
    {
        xcb_ungrab_pointer(m_c, XCB_CURRENT_TIME);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

private:
    xcb_connection_t *m_c;
    xcb_key_symbols_t *m_syms;
};

} // namespace testenv
