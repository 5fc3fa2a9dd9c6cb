#include "platform/activity/x11_activity.h"

#include "platform/activity/x11_window_identity.h"
#include "platform/x11/xcb_helpers.h"

#include <QSet>

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>

namespace {

// Window classes are few; any number of them costs no more than this.
constexpr qsizetype kMaxUnmatched = 256;

} // namespace

struct X11FrontAppSource::Private
{
    QString ownId;
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t active = XCB_NONE;
    xcb_atom_t state = XCB_NONE;
    xcb_atom_t skipTaskbar = XCB_NONE;
    std::optional<WindowIdentityReader> identity;
    // Read on a worker: the folders may hold many entries, and any of them may be huge.
    std::optional<DesktopEntries> entries;
    // Classes already said to have no entry: windows switched all day say it once each.
    QSet<QString> unmatched;
    xcb_window_t lastOther = XCB_NONE;
};

bool X11FrontAppSource::waylandSession()
{
    return Xcb::waylandSession();
}

X11FrontAppSource::X11FrontAppSource(QString ownId, Clock &clock, QObject *parent)
    : FrontAppSource(parent)
    , d(std::make_unique<Private>())
{
    d->ownId = std::move(ownId);
    d->c = Xcb::connect();
    if (!d->c)
        return;
    d->root = Xcb::rootWindow(d->c);
    d->active = Xcb::internAtom(d->c, "_NET_ACTIVE_WINDOW");
    d->state = Xcb::internAtom(d->c, "_NET_WM_STATE");
    d->skipTaskbar = Xcb::internAtom(d->c, "_NET_WM_STATE_SKIP_TASKBAR");
    d->identity.emplace(d->c);
    // A reading that comes in may name the window in front: it is asked for again.
    d->entries.emplace(clock, QStringList {}, [this] { emit frontChanged(); });
}

X11FrontAppSource::~X11FrontAppSource()
{
    if (d->c)
        xcb_disconnect(d->c);
}

bool X11FrontAppSource::isSupported() const
{
    return d->c != nullptr;
}

std::optional<FrontApp> X11FrontAppSource::frontmost()
{
    if (!d->c)
        return std::nullopt;
    const QList<uint32_t> active = Xcb::windowProperty32(d->c, d->root, d->active, XCB_ATOM_WINDOW, 1);
    xcb_window_t window = active.isEmpty() ? XCB_NONE : active.first();
    std::optional<FrontApp> app;
    if (window == XCB_NONE) {
        // Some window managers (openbox) make no window active while our panel, which they do not
        // manage, holds the keyboard: the window it took the keyboard from stays in front.
        window = focusedWindow();
        app = window != XCB_NONE ? appOf(window) : std::nullopt;
        if (!app || !app->ours || app->ownWindow)
            return std::nullopt;
    } else {
        app = appOf(window);
    }
    if (!app || !app->ours || app->ownWindow) {
        // The last window other than the panel seen active: the one the panel takes the keyboard from.
        d->lastOther = app ? window : XCB_NONE;
        return app;
    }
    // Our panel: named after the application behind it, if that window is still there and is
    // not one of ours.
    if (d->lastOther != XCB_NONE) {
        if (const std::optional<FrontApp> behind = appOf(d->lastOther); behind && !behind->ours) {
            *app = *behind;
            app->ours = true;
        }
    }
    return app;
}

uint32_t X11FrontAppSource::focusedWindow() const
{
    auto *r = xcb_get_input_focus_reply(d->c, xcb_get_input_focus(d->c), nullptr);
    // None and PointerRoot (0 and 1) name no window.
    constexpr xcb_window_t kPointerRoot = 1;
    const xcb_window_t focus = r && r->focus != kPointerRoot ? r->focus : XCB_NONE;
    free(r);
    return focus == d->root ? XCB_NONE : focus;
}

std::optional<FrontApp> X11FrontAppSource::appOf(uint32_t window)
{
    const WindowIdentity w = d->identity->read(window);
    const auto own = [&] {
        FrontApp app;
        app.ours = true;
        // The panel and its drop zone keep out of the taskbar; every other window of ours is in it.
        app.ownWindow = !Xcb::windowProperty32(d->c, window, d->state, XCB_ATOM_ATOM, 32).contains(d->skipTaskbar);
        return app;
    };
    if (w.pid == getpid())
        return own();
    if (w.isEmpty())
        return std::nullopt;
    if (const auto e = d->entries->match(w.applicationId, w.instance, w.wmClass, w.program)) {
        if (e->id == d->ownId)
            return own();
        FrontApp app {e->id, e->name, e->path, e->iconName};
        app.window = window;
        return app;
    }
    const QString name = !w.wmClass.isEmpty() ? w.wmClass : w.instance;
    if (name.isEmpty())
        return std::nullopt;
    FrontApp app {QStringLiteral("wmclass:") + name.toLower(), name, {}, {}};
    app.window = window;
    // Until the entries are in, an entry may yet name it: timed as its class, it would make a
    // second row for the app in front at start.
    if (d->entries->isReading()) {
        app.pending = true;
        return app;
    }
    if (!d->unmatched.contains(name)) {
        if (d->unmatched.size() >= kMaxUnmatched)
            d->unmatched.clear();
        d->unmatched.insert(name);
        qInfo("screen time: no desktop entry for window class %s; timed as wmclass:%s", qPrintable(name),
            qPrintable(name.toLower()));
    }
    return app;
}

X11IdleSource::X11IdleSource()
{
    if (X11FrontAppSource::waylandSession() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    auto *dpy = XOpenDisplay(nullptr);
    m_display = dpy;
    int event = 0;
    int error = 0;
    m_has = dpy && XScreenSaverQueryExtension(dpy, &event, &error);
}

X11IdleSource::~X11IdleSource()
{
    if (m_display)
        XCloseDisplay(static_cast<Display *>(m_display));
}

double X11IdleSource::idleSeconds()
{
    if (!m_has || Xcb::serverGone())
        return 0;
    auto *dpy = static_cast<Display *>(m_display);
    XScreenSaverInfo info {};
    if (!XScreenSaverQueryInfo(dpy, DefaultRootWindow(dpy), &info))
        return 0;
    return static_cast<double>(info.idle) / 1000.0;
}

X11DisplayPower::X11DisplayPower()
{
    if (X11FrontAppSource::waylandSession() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    auto *dpy = XOpenDisplay(nullptr);
    m_display = dpy;
    int event = 0;
    int error = 0;
    m_has = dpy && DPMSQueryExtension(dpy, &event, &error) && DPMSCapable(dpy);
}

X11DisplayPower::~X11DisplayPower()
{
    if (m_display)
        XCloseDisplay(static_cast<Display *>(m_display));
}

bool X11DisplayPower::displayOn()
{
    if (!m_has || Xcb::serverGone())
        return true;
    CARD16 level = 0;
    BOOL enabled = False;
    if (!DPMSInfo(static_cast<Display *>(m_display), &level, &enabled) || !enabled)
        return true;
    return level == DPMSModeOn;
}
