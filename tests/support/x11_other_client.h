#pragma once

// For tests on a private X server: another X client that holds keys, and keys typed through XTest.
// Link xcb and xcb-keysyms.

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
    {
    }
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
        auto *e = xcb_request_check(m_c, xcb_grab_key_checked(m_c, 1, root, modifiers, codes[0], XCB_GRAB_MODE_ASYNC,
                                                              XCB_GRAB_MODE_ASYNC));
        free(codes);
        const bool ok = !e;
        free(e);
        return ok;
    }

private:
    xcb_connection_t *m_c;
    xcb_key_symbols_t *m_syms;
};

} // namespace testenv
