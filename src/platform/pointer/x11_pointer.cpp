#include "platform/pointer/x11_pointer.h"

#include "platform/x11/xcb_helpers.h"

#include <QHash>
#include <QPointF>
#include <QSocketNotifier>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

double fromFixed(const xcb_input_fp3232_t &v)
{
    return static_cast<double>(v.integral) + static_cast<double>(v.frac) / 4294967296.0;
}

} // namespace

struct X11PointerMotion::Private
{
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_NONE;
    uint8_t xinputOpcode = 0;
    QSocketNotifier *notifier = nullptr;
    QTimer *coalesce = nullptr;
    QHash<uint16_t, bool> relative; // source device -> its X and Y axes are relative
    double path = 0; // the relative steps since the last report
    // A device with relative axes may still send positions (XTest's absolute motion, as remote
    // desktops and input sharing make it): the same events read both ways until the interval ends.
    struct Reading
    {
        int events = 0;
        bool positions = true; // false once an event cannot be a position
        uint16_t source = 0;
        QPointF last; // the last event's values
        QPointF steps; // their sum, read as steps
        double way = 0; // the straight segments between them, read as positions
    } reading;
    std::optional<QPointF> at; // the pointer at the last report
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

bool X11PointerMotion::relativeAxes(uint16_t deviceId)
{
    if (const auto it = d->relative.constFind(deviceId); it != d->relative.cend())
        return *it;
    // A pointer counts as relative unless its X or Y axis says otherwise.
    bool relative = true;
    auto *reply = xcb_input_xi_query_device_reply(d->c, xcb_input_xi_query_device(d->c, deviceId), nullptr);
    if (reply) {
        for (auto info = xcb_input_xi_query_device_infos_iterator(reply); info.rem;
             xcb_input_xi_device_info_next(&info)) {
            for (auto cls = xcb_input_xi_device_info_classes_iterator(info.data); cls.rem;
                 xcb_input_device_class_next(&cls)) {
                if (cls.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR)
                    continue;
                const auto *v = reinterpret_cast<const xcb_input_valuator_class_t *>(cls.data);
                if (v->number <= 1 && v->mode == XCB_INPUT_VALUATOR_MODE_ABSOLUTE)
                    relative = false;
            }
        }
        free(reply);
    }
    d->relative.insert(deviceId, relative);
    return relative;
}

bool X11PointerMotion::drain()
{
    bool moved = false;
    while (xcb_generic_event_t *e = xcb_poll_for_event(d->c)) {
        const auto *g = reinterpret_cast<xcb_ge_generic_event_t *>(e);
        if ((e->response_type & 0x7f) == XCB_GE_GENERIC && g->extension == d->xinputOpcode
            && g->event_type == XCB_INPUT_RAW_MOTION) {
            moved = true;
            auto *raw = reinterpret_cast<xcb_input_raw_button_press_event_t *>(e);
            if (relativeAxes(raw->sourceid)) {
                // The values follow the mask: one for each axis whose bit is set, in axis order.
                const uint32_t *mask = xcb_input_raw_button_press_valuator_mask(raw);
                const xcb_input_fp3232_t *values = xcb_input_raw_button_press_axisvalues(raw);
                const int count = xcb_input_raw_button_press_axisvalues_length(raw);
                double step[2] = {0, 0};
                int at = 0;
                int axes = 0;
                for (int axis = 0; axis < 2 && raw->valuators_len > 0; ++axis)
                    if (mask[0] & (1u << axis)) {
                        if (at < count)
                            step[axis] = fromFixed(values[at]);
                        ++at;
                        ++axes;
                    }
                if (axes > 0) {
                    const double length = std::hypot(step[0], step[1]);
                    if (length < kMaxStep)
                        d->path += length;
                    note(raw->sourceid, QPointF(step[0], step[1]), axes == 2);
                }
            }
        }
        free(e);
    }
    return moved;
}

void X11PointerMotion::note(uint16_t source, QPointF values, bool bothAxes)
{
    // A position names both axes, integral, and comes from one device in the interval.
    Private::Reading &r = d->reading;
    if (!bothAxes || values.x() != std::floor(values.x()) || values.y() != std::floor(values.y())
        || (r.events > 0 && source != r.source))
        r.positions = false;
    if (r.positions) {
        const std::optional<QPointF> from = r.events > 0 ? std::optional(r.last) : d->at;
        if (from) {
            const double segment = std::hypot(values.x() - from->x(), values.y() - from->y());
            // A jump this long is no movement (another screen's device, a reset).
            if (segment < kMaxStep)
                r.way += segment;
        }
    }
    r.source = source;
    r.last = values;
    r.steps += values;
    ++r.events;
}

void X11PointerMotion::readEvents()
{
    if (drain() && !d->coalesce->isActive()) {
        // Until the interval ends, further motion stays in the socket: one wake-up per interval,
        // however fast the device reports.
        d->notifier->setEnabled(false);
        d->coalesce->start();
    }
}

void X11PointerMotion::query()
{
    drain();
    d->notifier->setEnabled(true);
    auto *r = xcb_query_pointer_reply(d->c, xcb_query_pointer(d->c, d->root), nullptr);
    if (r && r->same_screen) {
        const QPoint at(r->root_x, r->root_y);
        // Events that end where the pointer is, where their steps would not have led, were
        // positions: the way is the segments between them. (Steps that add up to the pointer's
        // place stay steps: a scroll at the corner is no motion.)
        const Private::Reading &reading = d->reading;
        const bool positions = reading.events > 0 && reading.positions && reading.last == QPointF(at)
            && !(d->at && *d->at + reading.steps == QPointF(at));
        const double path = positions ? reading.way : d->path;
        // A relative device's way; with none (a tablet, a touch screen, a scroll) the position
        // alone. A tablet moved in the same interval as a mouse is not added.
        if (path > 0)
            emit PointerMotion::travelled(at, path);
        else
            emit PointerMotion::moved(at);
        d->at = QPointF(at);
    } else {
        d->at.reset();
    }
    free(r);
    d->path = 0;
    d->reading = {};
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
