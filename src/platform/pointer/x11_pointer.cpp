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

// Where a pointer query found the pointer. Every event the server sent before the reply carries
// an earlier sequence number than its request, every later one this number or a later one.
struct End
{
    uint32_t sequence = 0;
    int screen = -1; // -1: no reply
    QPointF at;
};

End pointerNow(xcb_connection_t *c, xcb_window_t root, const QList<xcb_window_t> &roots)
{
    const xcb_query_pointer_cookie_t cookie = xcb_query_pointer(c, root);
    xcb_query_pointer_reply_t *r = xcb_query_pointer_reply(c, cookie, nullptr);
    End end;
    end.sequence = cookie.sequence;
    if (r) {
        // Wherever the pointer is, the coordinates are on the root of its screen.
        end.screen = static_cast<int>(roots.indexOf(r->root));
        end.at = QPointF(r->root_x, r->root_y);
    }
    free(r);
    return end;
}

} // namespace

struct X11PointerMotion::Private
{
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_NONE;
    QList<xcb_window_t> roots; // every X screen's, in screen order
    uint8_t xinputOpcode = 0;
    QSocketNotifier *notifier = nullptr;
    QTimer *coalesce = nullptr;
    QHash<uint16_t, bool> relative; // source device -> its X and Y axes are relative
    // The motion of one interval from devices with relative axes. Such a device may still send
    // positions (XTest's absolute motion, as remote desktops and input sharing make it), in any
    // mix with steps: the events are read every way at once, and the pointer at the interval's
    // end says which way was right.
    struct Reading
    {
        int raw = 0; // raw motion of any kind
        int events = 0; // with relative X or Y values
        bool other = false; // a device with absolute axes (a tablet) moved the pointer too
        bool positions = true; // false once an event cannot be a position
        QPointF steps; // the values summed, read as steps
        double stepWay = 0; // their lengths
        QPointF first; // the first event's values
        bool firstCounts = true; // false when it was the run's first
        QPointF last; // the last event's
        double positionWay = 0; // the segments between them, read as positions
        // The pointer followed event by event from the last report, an event that may be either
        // taken as whichever moves it less (a position is near the pointer, a step near nothing).
        bool guessing = false;
        QPointF guess;
        double guessWay = 0;
    } reading;
    // The pointer at the last report (at the start, where the start's query found it), in its
    // screen's coordinates; atScreen -1 when unknown.
    QPointF at;
    int atScreen = -1;
    // Events sent before the start's query: their motion is in where it found the pointer.
    std::optional<uint32_t> startSequence;
    // No event of this run has been read yet. The first only tells where the pointer goes, as
    // a first position would: its way never counts.
    bool firstOfRun = true;
    // The reply that ends the interval.
    std::optional<End> end;
};

namespace {

// Both axes, whole numbers: what a position looks like.
bool couldBePosition(QPointF values, bool bothAxes)
{
    return bothAxes && values.x() == std::floor(values.x()) && values.y() == std::floor(values.y());
}

double lengthOf(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

} // namespace

X11PointerMotion::X11PointerMotion(QObject *parent)
    : PointerMotion(parent)
    , d(std::make_unique<Private>())
{
    d->c = Xcb::connect();
    if (!d->c)
        return;
    d->root = Xcb::rootWindow(d->c);
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(d->c)); it.rem; xcb_screen_next(&it))
        d->roots.append(it.data->root);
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
    // Raw motion selected on one root comes from the pointer on every screen.
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } mask {};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.mask = XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    xcb_input_xi_select_events(d->c, d->root, 1, &mask.head);
    // Where the pointer starts: without it, the run's first interval would have to guess whether
    // a whole-numbered value is a step or a position.
    const End start = pointerNow(d->c, d->root, d->roots);
    d->at = start.at;
    d->atScreen = start.screen;
    d->startSequence = start.sequence;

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
            if (d->startSequence) {
                if (static_cast<int32_t>(e->full_sequence - *d->startSequence) < 0) {
                    free(e);
                    continue;
                }
                d->startSequence.reset();
            }
            // The first event sent after the ending reply's request belongs to the next interval.
            if (d->end && static_cast<int32_t>(e->full_sequence - d->end->sequence) >= 0)
                closeInterval();
            moved = true;
            ++d->reading.raw;
            auto *raw = reinterpret_cast<xcb_input_raw_button_press_event_t *>(e);
            if (!relativeAxes(raw->sourceid)) {
                d->reading.other = true;
            } else {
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
                if (axes > 0)
                    note(QPointF(step[0], step[1]), axes == 2);
            }
        }
        free(e);
    }
    return moved;
}

void X11PointerMotion::note(QPointF values, bool bothAxes)
{
    Private::Reading &r = d->reading;
    const bool counts = !std::exchange(d->firstOfRun, false);
    const bool position = couldBePosition(values, bothAxes);
    r.positions = r.positions && position;
    const double step = lengthOf(values);
    // A single step this long is no movement (a device that jumped, a driver's reset).
    const double asStep = step < kMaxStep && counts ? step : 0;
    r.steps += values;
    r.stepWay += asStep;
    if (r.events == 0) {
        r.first = values;
        r.firstCounts = counts;
        r.guessing = d->atScreen >= 0;
        r.guess = d->at;
    } else if (const double segment = lengthOf(values - r.last); segment < kMaxStep) {
        r.positionWay += segment;
    }
    r.last = values;
    if (r.guessing) {
        const double asPosition = lengthOf(values - r.guess);
        if (position && asPosition < step) {
            r.guess = values;
            r.guessWay += asPosition < kMaxStep && counts ? asPosition : 0;
        } else {
            r.guess += values;
            r.guessWay += asStep;
        }
    }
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
    d->notifier->setEnabled(true);
    d->end = pointerNow(d->c, d->root, d->roots);
    // Motion read while waiting for the reply sits in xcb's queue, out of the notifier's sight:
    // what came before the reply ends this interval, what came after starts the next.
    drain();
    if (d->end)
        closeInterval();
    if (d->reading.raw > 0 && !d->coalesce->isActive()) {
        d->notifier->setEnabled(false);
        d->coalesce->start();
    }
}

void X11PointerMotion::closeInterval()
{
    const End end = *std::exchange(d->end, std::nullopt);
    const Private::Reading r = std::exchange(d->reading, {});
    const int screen = end.screen;
    // The last report is where this interval's motion started, if it was on the same screen.
    const bool fromKnown = screen >= 0 && d->atScreen == screen;
    const QPointF from = d->at;
    d->at = end.at;
    d->atScreen = screen;
    if (screen < 0)
        return;
    const QPointF at = end.at;
    double path = 0;
    if (r.events > 0) {
        const double firstSegment = fromKnown && r.firstCounts ? lengthOf(r.first - from) : 0;
        if (fromKnown && from + r.steps == at) {
            // Steps that lead where the pointer is: a mouse, XTest's relative moves.
            path = r.stepWay;
        } else if (fromKnown && r.guessing && !r.other && r.guess == at) {
            // Event by event, it leads where the pointer is: positions, or positions and steps mixed.
            path = r.guessWay;
        } else if (r.positions && r.last == at) {
            // Positions that end where the pointer is: the straight segments between them (the
            // first from the last report; none at the first report of a run).
            path = r.positionWay + (firstSegment < kMaxStep ? firstSegment : 0);
        } else if (fromKnown && r.guessing && !r.other) {
            // A mix, or moves cut short at the screen's edge, or a warp among them: event by event.
            path = r.guessWay;
        } else {
            path = r.stepWay;
        }
    }
    // Elsewhere than the first screen, the position is shifted to that screen's place.
    const QPoint point(static_cast<int>(at.x()) + screen * kXScreenStride, static_cast<int>(at.y()));
    // A relative device's way; with none (a tablet, a touch screen, a scroll) the position alone.
    if (path > 0)
        emit PointerMotion::travelled(point, path);
    else
        emit PointerMotion::moved(point);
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
    if (!dpy || Xcb::serverGone())
        return out;
    int event = 0;
    int error = 0;
    const bool randr = XRRQueryExtension(dpy, &event, &error);
    for (int screen = 0; screen < ScreenCount(dpy); ++screen) {
        const Window root = RootWindow(dpy, screen);
        const QPoint shift(screen * kXScreenStride, 0);
        // The first screen's names as they are; another's carry its number, as two screens may
        // name their outputs alike.
        const auto named = [screen](const QString &name) {
            return screen == 0 ? name : QStringLiteral("%1.%2").arg(screen).arg(name);
        };
        QList<ScreenSize> here;
        if (randr) {
            if (XRRScreenResources *res = XRRGetScreenResourcesCurrent(dpy, root)) {
                const RROutput primary = XRRGetOutputPrimary(dpy, root);
                for (int i = 0; i < res->noutput; ++i) {
                    XRROutputInfo *o = XRRGetOutputInfo(dpy, res, res->outputs[i]);
                    if (!o)
                        continue;
                    if (o->connection == RR_Connected && o->crtc) {
                        if (XRRCrtcInfo *crtc = XRRGetCrtcInfo(dpy, res, o->crtc)) {
                            ScreenSize s;
                            s.id = named(QString::fromLocal8Bit(o->name, o->nameLen));
                            s.pixels
                                = QRect(crtc->x, crtc->y, static_cast<int>(crtc->width), static_cast<int>(crtc->height))
                                      .translated(shift);
                            // A rotated output reports its unrotated physical size.
                            const bool turned = crtc->rotation & (RR_Rotate_90 | RR_Rotate_270);
                            s.widthMm = static_cast<int>(turned ? o->mm_height : o->mm_width);
                            if (res->outputs[i] == primary)
                                here.prepend(s);
                            else
                                here.append(s);
                            XRRFreeCrtcInfo(crtc);
                        }
                    }
                    XRRFreeOutputInfo(o);
                }
                XRRFreeScreenResources(res);
            }
        }
        // Outputs that give no size (Xvfb's) take their share of the whole screen's size.
        const int rootWidth = DisplayWidth(dpy, screen);
        const int rootMm = DisplayWidthMM(dpy, screen);
        for (ScreenSize &s : here)
            if (s.widthMm <= 0 && rootWidth > 0)
                s.widthMm = static_cast<int>(std::lround(static_cast<double>(rootMm) * s.pixels.width() / rootWidth));
        if (here.isEmpty())
            here.append({named(QStringLiteral("screen")),
                QRect(0, 0, rootWidth, DisplayHeight(dpy, screen)).translated(shift), 1, rootMm});
        out += here;
    }
    return out;
}
