#include "platform/activity/x11_activity.h"

#include <QFileInfo>

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    free(r);
    return a;
}

// The property's bytes; empty when the window or property is gone (xcb reports, never aborts).
QByteArray windowProperty(xcb_connection_t *c, xcb_window_t w, xcb_atom_t atom, xcb_atom_t type, uint32_t longs = 256)
{
    auto *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom, type, 0, longs), nullptr);
    QByteArray bytes;
    if (r && r->type != XCB_NONE)
        bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r)
                               * (r->format / 8));
    free(r);
    return bytes;
}

} // namespace

struct X11FrontAppSource::Private
{
    QString ownId;
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t active = XCB_NONE;
    xcb_atom_t pid = XCB_NONE;
    xcb_atom_t gtkId = XCB_NONE;
    xcb_atom_t utf8 = XCB_NONE;
    DesktopEntries entries;
    QString lastUnmatched;
};

bool X11FrontAppSource::waylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

X11FrontAppSource::X11FrontAppSource(QString ownId, QObject *parent)
    : FrontAppSource(parent)
    , d(std::make_unique<Private>())
{
    d->ownId = std::move(ownId);
    if (waylandSession() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    d->c = xcb_connect(nullptr, nullptr);
    if (!d->c || xcb_connection_has_error(d->c)) {
        if (d->c)
            xcb_disconnect(d->c);
        d->c = nullptr;
        return;
    }
    d->root = xcb_setup_roots_iterator(xcb_get_setup(d->c)).data->root;
    d->active = internAtom(d->c, "_NET_ACTIVE_WINDOW");
    d->pid = internAtom(d->c, "_NET_WM_PID");
    d->gtkId = internAtom(d->c, "_GTK_APPLICATION_ID");
    d->utf8 = internAtom(d->c, "UTF8_STRING");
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
    const QByteArray activeBytes = windowProperty(d->c, d->root, d->active, XCB_ATOM_WINDOW, 1);
    if (activeBytes.size() < 4)
        return std::nullopt;
    xcb_window_t window = 0;
    memcpy(&window, activeBytes.constData(), 4);
    if (window == XCB_NONE)
        return std::nullopt;

    qint64 pid = 0;
    if (const QByteArray b = windowProperty(d->c, window, d->pid, XCB_ATOM_CARDINAL, 1); b.size() >= 4) {
        uint32_t v = 0;
        memcpy(&v, b.constData(), 4);
        pid = v;
    }
    if (pid == getpid())
        return std::nullopt;
    // WM_CLASS holds the instance and the class, each ended by a NUL.
    const QList<QByteArray> cls = windowProperty(d->c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    const QString instance = cls.size() > 0 ? QString::fromLocal8Bit(cls.at(0)) : QString();
    const QString wmClass = cls.size() > 1 ? QString::fromLocal8Bit(cls.at(1)) : QString();
    if (pid <= 0 && instance.isEmpty() && wmClass.isEmpty())
        return std::nullopt;
    const QString appId = QString::fromUtf8(windowProperty(d->c, window, d->gtkId, d->utf8));
    QString program;
    if (pid > 0)
        program = QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()).fileName();

    if (const auto e = d->entries.match(appId, instance, wmClass, program)) {
        if (e->id == d->ownId)
            return std::nullopt;
        return FrontApp {e->id, e->name, e->path, e->iconName};
    }
    const QString name = !wmClass.isEmpty() ? wmClass : instance;
    if (name.isEmpty())
        return std::nullopt;
    if (name != d->lastUnmatched) {
        d->lastUnmatched = name;
        qInfo("screen time: no desktop entry for window class %s; timed as wmclass:%s", qPrintable(name),
              qPrintable(name.toLower()));
    }
    return FrontApp {QStringLiteral("wmclass:") + name.toLower(), name, {}, {}};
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
    if (!m_has)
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
    if (!m_has)
        return true;
    CARD16 level = 0;
    BOOL enabled = False;
    if (!DPMSInfo(static_cast<Display *>(m_display), &level, &enabled) || !enabled)
        return true;
    return level == DPMSModeOn;
}
