// A separate process with one window per "instance:Class" argument, each carrying its pid and
// class; prints each window's id on a line of its own and waits to be killed. The windows ask
// not to be focused when mapped (a user time of 0): the keyboard moves only where a test sends it,
// not to whichever window the window manager happens to map last.
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    free(r);
    return a;
}
} // namespace

int main(int argc, char **argv)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    const xcb_atom_t userTimeAtom = atom(c, "_NET_WM_USER_TIME");
    const uint32_t userTime = 0;
    const auto pid = static_cast<uint32_t>(getpid());
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t colon = arg.find(':');
        const std::string instance = arg.substr(0, colon);
        const std::string cls = colon == std::string::npos ? instance : arg.substr(colon + 1);
        std::string wmClass = instance;
        wmClass.push_back('\0');
        wmClass += cls;
        wmClass.push_back('\0');
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t values[] = {screen->white_pixel};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 40 * i, 40 * i, 300, 200, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            static_cast<uint32_t>(wmClass.size()), wmClass.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
            static_cast<uint32_t>(cls.size()), cls.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, userTimeAtom, XCB_ATOM_CARDINAL, 32, 1, &userTime);
        xcb_map_window(c, w);
        xcb_flush(c);
        std::printf("0x%08x\n", w);
    }
    std::fflush(stdout);
    while (xcb_generic_event_t *e = xcb_wait_for_event(c))
        free(e);
    return 0;
}
