#include "platform/pointer/x11_pointer.h"

#include "platform/x11/xcb_helpers.h"

#include <QSocketNotifier>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cmath>
#include <cstdlib>

struct X11PointerMotion::Private
{
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_NONE;
    uint8_t xinputOpcode = 0;
    QSocketNotifier *notifier = nullptr;
    QTimer *coalesce = nullptr;
};

X11PointerMotion::X11PointerMotion(QObject *parent)
    : PointerMotion(parent)
    , d(std::make_unique<Private>())
{
    d->c = Xcb::connect();
    if (!d->c)
        return;
    d->root = Xcb::rootWindow(d->c);
    const xcb_query_extension_reply_t *xi = xcb_get_extension_data(d->c, &xcb_input_id);
    bool hasXI2 = false;
    if (xi && xi->present) {
        auto *v = xcb_input_xi_query_version_reply(d->c, xcb_input_xi_query_version(d->c, 2, 2), nullptr);
        hasXI2 = v && v->major_version >= 2;
        free(v);
        d->xinputOpcode = xi->major_opcode;
    }
    if (!hasXI2) {
        xcb_disconnect(d->c);
        d->c = nullptr;
        return;
    }
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } mask {};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.mask = XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    xcb_input_xi_select_events(d->c, d->root, 1, &mask.head);
    xcb_flush(d->c);

    d->coalesce = new QTimer(this);
    d->coalesce->setSingleShot(true);
    d->coalesce->setInterval(kCoalesceMs);
    d->coalesce->setTimerType(Qt::CoarseTimer);
    connect(d->coalesce, &QTimer::timeout, this, &X11PointerMotion::query);
    d->notifier = new QSocketNotifier(xcb_get_file_descriptor(d->c), QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, &X11PointerMotion::readEvents);
}

X11PointerMotion::~X11PointerMotion()
{
    if (d->c)
        xcb_disconnect(d->c);
}

bool X11PointerMotion::isSupported() const
{
    return d->c != nullptr;
}

void X11PointerMotion::readEvents()
{
    bool moved = false;
    while (xcb_generic_event_t *e = xcb_poll_for_event(d->c)) {
        if ((e->response_type & 0x7f) == XCB_GE_GENERIC) {
            const auto *g = reinterpret_cast<xcb_ge_generic_event_t *>(e);
            moved = moved || (g->extension == d->xinputOpcode && g->event_type == XCB_INPUT_RAW_MOTION);
        }
        free(e);
    }
    if (moved && !d->coalesce->isActive()) {
        // Until the query, further motion stays in the socket: one wake-up per interval,
        // however fast the mouse reports.
        d->notifier->setEnabled(false);
        d->coalesce->start();
    }
}

void X11PointerMotion::query()
{
    while (xcb_generic_event_t *e = xcb_poll_for_event(d->c))
        free(e);
    d->notifier->setEnabled(true);
    auto *r = xcb_query_pointer_reply(d->c, xcb_query_pointer(d->c, d->root), nullptr);
    if (r && r->same_screen)
        emit PointerMotion::moved(QPoint(r->root_x, r->root_y));
    free(r);
    // Motion that came while waiting for the reply now sits in xcb's queue, out of the
    // notifier's sight: look at it now, or it waits for the next movement.
    readEvents();
}

X11ScreenSizes::X11ScreenSizes()
{
    if (Xcb::waylandSession() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    m_display = XOpenDisplay(nullptr);
}

X11ScreenSizes::~X11ScreenSizes()
{
    if (m_display)
        XCloseDisplay(static_cast<Display *>(m_display));
}

QList<ScreenSize> X11ScreenSizes::screens()
{
    QList<ScreenSize> out;
    auto *dpy = static_cast<Display *>(m_display);
    if (!dpy)
        return out;
    const Window root = DefaultRootWindow(dpy);
    int event = 0;
    int error = 0;
    if (XRRQueryExtension(dpy, &event, &error)) {
        if (XRRScreenResources *res = XRRGetScreenResourcesCurrent(dpy, root)) {
            const RROutput primary = XRRGetOutputPrimary(dpy, root);
            for (int i = 0; i < res->noutput; ++i) {
                XRROutputInfo *o = XRRGetOutputInfo(dpy, res, res->outputs[i]);
                if (!o)
                    continue;
                if (o->connection == RR_Connected && o->crtc) {
                    if (XRRCrtcInfo *crtc = XRRGetCrtcInfo(dpy, res, o->crtc)) {
                        ScreenSize s;
                        s.id = QString::fromLocal8Bit(o->name, o->nameLen);
                        s.pixels
                            = QRect(crtc->x, crtc->y, static_cast<int>(crtc->width), static_cast<int>(crtc->height));
                        // A rotated output reports its unrotated physical size.
                        const bool turned = crtc->rotation & (RR_Rotate_90 | RR_Rotate_270);
                        s.widthMm = static_cast<int>(turned ? o->mm_height : o->mm_width);
                        if (res->outputs[i] == primary)
                            out.prepend(s);
                        else
                            out.append(s);
                        XRRFreeCrtcInfo(crtc);
                    }
                }
                XRRFreeOutputInfo(o);
            }
            XRRFreeScreenResources(res);
        }
    }
    const int screen = DefaultScreen(dpy);
    // Outputs that give no size (Xvfb's) take their share of the whole screen's size.
    const int rootWidth = DisplayWidth(dpy, screen);
    const int rootMm = DisplayWidthMM(dpy, screen);
    for (ScreenSize &s : out)
        if (s.widthMm <= 0 && rootWidth > 0)
            s.widthMm = static_cast<int>(std::lround(static_cast<double>(rootMm) * s.pixels.width() / rootWidth));
    if (out.isEmpty()) {
        out.append({QStringLiteral("screen"), QRect(0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen)), 1,
            DisplayWidthMM(dpy, screen)});
    }
    return out;
}
