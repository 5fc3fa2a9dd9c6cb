#include "platform/x11/stacked_windows.h"

#include "platform/x11/xcb_helpers.h"

#include <QList>

#include <algorithm>
#include <cstdlib>

namespace Xcb {

bool showsFullScreenWindow(const std::vector<StackedWindow> &bottomToTop, const QRect &monitor)
{
    for (auto it = bottomToTop.rbegin(); it != bottomToTop.rend(); ++it) {
        // Docks, panels, dialogs and the like over a full-screen window leave it in front.
        if (it->normal && it->shown && !it->frame.isEmpty() && monitor.contains(it->frame.center()))
            return it->fullScreen;
    }
    return false;
}

StackedWindowReader::StackedWindowReader(xcb_connection_t *c)
    : m_c(c)
    , m_root(rootWindow(c))
{
    const std::vector<xcb_atom_t> atoms = internAtoms(c,
        {"_NET_CLIENT_LIST_STACKING", "_NET_CURRENT_DESKTOP", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN",
            "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DESKTOP",
            "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU",
            "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_SPLASH", "_NET_WM_WINDOW_TYPE_DIALOG",
            "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP",
            "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_DND"});
    m_stacking = atoms[0];
    m_currentDesktop = atoms[1];
    m_state = atoms[2];
    m_fullScreen = atoms[3];
    m_hidden = atoms[4];
    m_type = atoms[5];
    m_typeNormal = atoms[6];
    m_otherTypes.assign(atoms.begin() + 7, atoms.end());
    std::erase(m_otherTypes, XCB_NONE);
}

std::vector<xcb_window_t> StackedWindowReader::stacking() const
{
    // The whole list in one reply (a few kilobytes at most), of which the top counts.
    constexpr uint32_t kMaxListed = 4096;
    const QList<uint32_t> all = windowProperty32(m_c, m_root, m_stacking, XCB_ATOM_WINDOW, kMaxListed);
    const qsizetype from = std::max<qsizetype>(0, all.size() - kMaxWindows);
    return std::vector<xcb_window_t>(all.begin() + from, all.end());
}

bool StackedWindowReader::concerns(xcb_atom_t property) const
{
    return property != XCB_NONE && (property == m_state || property == m_type || property == XCB_ATOM_WM_TRANSIENT_FOR);
}

bool StackedWindowReader::isNormal(const std::vector<xcb_atom_t> &types, bool transient) const
{
    // Listed in order of preference; names of one desktop's own come first and are passed over.
    for (const xcb_atom_t t : types) {
        if (t == m_typeNormal)
            return true;
        if (std::find(m_otherTypes.begin(), m_otherTypes.end(), t) != m_otherTypes.end())
            return false;
    }
    // No type: a transient window is a dialog, any other a normal one.
    return !transient;
}

namespace {

std::vector<xcb_atom_t> atomsOf(xcb_get_property_reply_t *r)
{
    std::vector<xcb_atom_t> out;
    if (r && r->format == 32 && r->type != XCB_NONE) {
        const auto *v = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    return out;
}

} // namespace

std::vector<StackedWindow> StackedWindowReader::read(const std::vector<xcb_window_t> &windows) const
{
    struct Asked
    {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t state;
        xcb_get_property_cookie_t type;
        xcb_get_property_cookie_t transient;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
    };
    std::vector<Asked> asked;
    asked.reserve(windows.size());
    for (const xcb_window_t w : windows)
        asked.push_back({xcb_get_window_attributes(m_c, w), xcb_get_property(m_c, 0, w, m_state, XCB_ATOM_ATOM, 0, 32),
            xcb_get_property(m_c, 0, w, m_type, XCB_ATOM_ATOM, 0, 16),
            xcb_get_property(m_c, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), xcb_get_geometry(m_c, w),
            xcb_translate_coordinates(m_c, w, m_root, 0, 0)});
    std::vector<StackedWindow> out;
    out.reserve(windows.size());
    for (size_t i = 0; i < windows.size(); ++i) {
        StackedWindow s;
        s.id = windows[i];
        auto *attributes = xcb_get_window_attributes_reply(m_c, asked[i].attributes, nullptr);
        auto *state = xcb_get_property_reply(m_c, asked[i].state, nullptr);
        auto *type = xcb_get_property_reply(m_c, asked[i].type, nullptr);
        auto *transient = xcb_get_property_reply(m_c, asked[i].transient, nullptr);
        auto *geometry = xcb_get_geometry_reply(m_c, asked[i].geometry, nullptr);
        auto *origin = xcb_translate_coordinates_reply(m_c, asked[i].origin, nullptr);
        const std::vector<xcb_atom_t> states = atomsOf(state);
        const auto has = [&](xcb_atom_t a) { return std::find(states.begin(), states.end(), a) != states.end(); };
        s.shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !has(m_hidden);
        s.fullScreen = has(m_fullScreen);
        s.normal = isNormal(atomsOf(type), transient && transient->format == 32 && transient->value_len > 0);
        if (geometry && origin)
            s.frame = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        free(attributes);
        free(state);
        free(type);
        free(transient);
        free(geometry);
        free(origin);
        out.push_back(s);
    }
    return out;
}

bool monitorShowsFullScreen(xcb_connection_t *c, const QRect &monitor)
{
    if (!c)
        return false;
    const StackedWindowReader reader(c);
    return showsFullScreenWindow(reader.read(reader.stacking()), monitor);
}

} // namespace Xcb
