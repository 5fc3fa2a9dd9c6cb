#include "app/ui/desktop_overlay_windows.h"

#include "app/ui/expanded_view.h"
#include "app/ui/first_paint.h"
#include "app/ui/notch_root_view.h"
#include "app/ui/overlay_panels.h"
#include "core/debug_log.h"
#include "core/notch_state.h"
#include "core/shell_actions.h"
#include "platform/pointer/pointer_motion.h"
#include "platform/x11/x11_event_watcher.h"
#include "platform/x11/x11_support.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <utility>

DesktopOverlayWindows::DesktopOverlayWindows(AppSettings &settings, LiveActivityCenter &center,
    const ShellActions &actions, X11EventWatcher *watcher, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_center(center)
    , m_shell(actions)
    , m_watcher(watcher)
{
    m_compositor = X11::available() ? X11::compositorRunning() : true;
    m_blurAvailable = X11::blurBehindAvailable();
    if (m_watcher) {
        connect(m_watcher, &X11EventWatcher::compositorChanged, this, [this](bool running) {
            m_compositor = running;
            // A new compositor may be one that blurs, or the blurring one went away.
            m_blurAvailable = X11::blurBehindAvailable();
            applyShapeMode();
        });
        connect(m_watcher, &X11EventWatcher::stackingChanged, this, &DesktopOverlayWindows::keepAboveBackdrop);
        connect(m_watcher, &X11EventWatcher::stackingChanged, this, &DesktopOverlayWindows::keepOnTop);
        // A window manager that restacks its frames may put the panel's over the margins' catcher.
        connect(m_watcher, &X11EventWatcher::stackingChanged, this, &DesktopOverlayWindows::updatePointerCatcher);
        connect(m_watcher, &X11EventWatcher::activeWindowChanged, this, &DesktopOverlayWindows::followFullScreen);
        connect(m_watcher, &X11EventWatcher::fullScreenChanged, this, &DesktopOverlayWindows::followFullScreen);
        connect(m_watcher, &X11EventWatcher::withdrawn, this, &DesktopOverlayWindows::mapWithdrawn);
        connect(m_watcher, &X11EventWatcher::buttonPressed, this, [this] {
            if (m_controller && m_controller->state().isExpanded())
                pointer(PointerEventType::leftMouseDown, QCursor::pos());
        });
        connect(m_watcher, &X11EventWatcher::catcherPointer, this, [this](QPoint global, bool entered, bool pressed) {
            if (!m_controller)
                return;
            if (pressed) {
                pointer(PointerEventType::leftMouseDown, global);
                return;
            }
            if (entered && !m_controller->state().isExpanded())
                DebugLog::write(QStringLiteral("frames: pointer entered"));
            pointer(entered ? PointerEventType::entered : PointerEventType::mouseMoved, global);
        });
        connect(m_watcher, &X11EventWatcher::catcherRightPressed, this, [this](QPoint global) {
            if (m_controller && !m_controller->state().isExpanded())
                requestMenu(global);
        });
    }
    watchScreens();
}

DesktopOverlayWindows::~DesktopOverlayWindows()
{
    qApp->removeEventFilter(this);
    delete m_panel;
    delete m_dropZone;
    delete m_backdrop;
}

void DesktopOverlayWindows::attach(NotchOverlayController *controller)
{
    m_controller = controller;
    qApp->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *now) {
        // The keyboard went elsewhere while open: treat it as a click where the pointer is.
        if (!m_controller || !m_controller->state().isExpanded() || !m_panel)
            return;
        if (now && (now == m_panelWindow || now == m_dropWindow))
            return;
        if (!now)
            pointer(PointerEventType::leftMouseDown, QCursor::pos());
    });
}

namespace {

// Device pixels of the root window to the toolkit's logical ones: each screen keeps its top-left
// corner where the device has it and is scaled from there.
QPoint logicalPoint(QPoint device)
{
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        const double ratio = s->devicePixelRatio();
        if (QRect(g.topLeft(), (QSizeF(g.size()) * ratio).toSize()).contains(device))
            return g.topLeft() + (QPointF(device - g.topLeft()) / ratio).toPoint();
    }
    return device; // on no screen of ours (another X screen): away from the notch
}

} // namespace

void DesktopOverlayWindows::followPointer(PointerMotion &motion)
{
    // Our windows tell of the pointer only over them; the open panel hears of it anywhere else
    // from here, as when it opened with the pointer away (a finished timer, the tray, a
    // shortcut). Closed, our windows see all that opens it, sooner than this coalesced feed.
    const auto moved = [this](QPoint device) {
        if (!m_controller || !m_controller->state().isExpanded())
            return;
        const QPoint at = logicalPoint(device);
        if (m_pointerAtOpen && *std::exchange(m_pointerAtOpen, std::nullopt) == at)
            return;
        pointer(PointerEventType::mouseMoved, at);
    };
    connect(&motion, &PointerMotion::moved, this, moved);
    connect(&motion, &PointerMotion::travelled, this, [moved](QPoint device, double) { moved(device); });
}

void DesktopOverlayWindows::watchScreens()
{
    const auto queueRebuild = [this] {
        if (m_rebuildQueued)
            return;
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            if (m_controller)
                m_controller->rebuild();
        });
    };
    const auto watch = [this, queueRebuild](QScreen *s) {
        connect(s, &QScreen::geometryChanged, this, queueRebuild);
        connect(s, &QScreen::availableGeometryChanged, this, queueRebuild);
    };
    for (QScreen *s : QGuiApplication::screens())
        watch(s);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [watch, queueRebuild](QScreen *s) {
        watch(s);
        queueRebuild();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, queueRebuild);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, queueRebuild);
}

QList<ScreenInfo> DesktopOverlayWindows::screens() const
{
    QList<ScreenInfo> out;
    for (QScreen *s : QGuiApplication::screens()) {
        // A screen of zero size is what Qt keeps when the last output goes away.
        if (s->geometry().isEmpty())
            continue;
        out << ScreenInfo {s->name(), s->geometry(), s->availableGeometry()};
    }
    return out;
}

int DesktopOverlayWindows::primaryScreen() const
{
    QScreen *primary = QGuiApplication::primaryScreen();
    const QList<ScreenInfo> list = screens();
    for (int i = 0; i < list.size(); ++i)
        if (primary && list.at(i).name == primary->name())
            return i;
    return list.isEmpty() ? -1 : 0;
}

void DesktopOverlayWindows::createWindows()
{
    m_panel = new NotchPanel(m_controller->state(), m_settings, m_center, m_shell);
    m_dropZone = new NotchDropZonePanel;
    // The native window is made first, so its properties are set before it maps; the drop
    // zone's waits until it is first shown, after the notch's first frame.
    X11::prepareOverlayWindow(m_panel->winId());
    m_panelWindow = m_panel->windowHandle();
    QPointer<NotchOverlayController> controller = m_controller;
    m_panel->onFileDrag = [controller] {
        if (controller)
            controller->handleFileDrag();
    };
    m_dropZone->onDragEntered = m_panel->onFileDrag;
    m_dropZone->onClick = [controller] {
        if (controller)
            controller->setExpanded(true, QStringLiteral("unspecified"), true);
    };
    const auto drop = [&shell = m_shell](const QList<QUrl> &urls) {
        if (shell.addToShelf)
            shell.addToShelf(urls);
    };
    m_panel->onDrop = drop;
    m_dropZone->onDrop = drop;
    m_dropZone->currentPage = [this]() -> QWidget * {
        ExpandedView *open = m_panel->rootView()->expandedView();
        return open && m_controller && m_controller->state().isExpanded() ? open->toolView() : nullptr;
    };
    connect(m_panel->rootView(), &NotchRootView::pageShown, m_dropZone, &NotchDropZonePanel::pageAppeared);
    m_dropZone->setBeneath(m_panel->rootView());
    connect(m_panel->rootView(), &NotchRootView::shapeChanged, this, &DesktopOverlayWindows::applyPanelMask);
}

WId DesktopOverlayWindows::dropZoneWindow()
{
    if (!m_dropWindow) {
        X11::prepareOverlayWindow(m_dropZone->winId());
        if (m_unmanaged)
            X11::setManaged(m_dropZone->winId(), false);
        m_dropWindow = m_dropZone->windowHandle();
    }
    return m_dropZone->winId();
}

void DesktopOverlayWindows::place(const QRect &panelFrame, const QRect &notchRect)
{
    const bool first = !m_panel;
    if (first)
        createWindows();
    m_panelFrame = panelFrame;
    m_notchRect = notchRect;
    m_panel->setContentSize(panelFrame.size());
    m_panel->setGeometry(m_fullHeight ? panelFrame : firstFrame());
    // The notch's centre in window coordinates, before rounding (a half pixel on odd layouts).
    m_panel->rootView()->setNotchCentre(notchRect.left() - panelFrame.left() + notchRect.width() / 2.0);
    m_dropZone->setGeometry(notchRect);
    applyShapeMode();
    // The app may start with a full-screen window in front.
    if (first)
        followFullScreen();
}

QRect DesktopOverlayWindows::firstFrame() const
{
    // The closed notch and a margin for its edge; an open panel always gets the whole room.
    constexpr int kMargin = 16;
    if (m_controller && m_controller->state().isExpanded())
        return m_panelFrame;
    const int painted = m_panel->rootView()->paintedRegion().boundingRect().bottom() + 1;
    const int notch = m_notchRect.bottom() + 1 - m_panelFrame.top();
    const int height = std::clamp(std::max(painted, notch) + kMargin, 1, m_panelFrame.height());
    return QRect(m_panelFrame.topLeft(), QSize(m_panelFrame.width(), height));
}

void DesktopOverlayWindows::growToPanel()
{
    if (m_fullHeight || !m_panel)
        return;
    m_fullHeight = true;
    // The window grows downwards only, so what is on the screen stays where it is.
    m_panel->setGeometry(m_panelFrame);
    updatePointerCatcher();
}

void DesktopOverlayWindows::applyShapeMode()
{
    if (!m_panel)
        return;
    m_dropZone->setOpaqueNotch(!m_compositor);
    applyPanelMask();
    DebugLog::write([this] {
        return QStringLiteral("overlay: %1")
            .arg(m_compositor ? u"compositor, translucent edges" : u"no compositor, shape mask");
    });
}

void DesktopOverlayWindows::applyPanelMask()
{
    if (!m_panel)
        return;
    applyPanelShape();
    updatePointerCatcher();
    applyBlurBehind();
}

void DesktopOverlayWindows::applyPanelShape()
{
    const QRegion shape = m_compositor ? composedShape() : m_panel->rootView()->paintedRegion();
    if (m_panel->mask() != shape)
        m_panel->setMask(shape);
}

QRegion DesktopOverlayWindows::composedShape() const
{
    // Translucent edges need no mask, but some window managers (icewm) give their frame the
    // panel's outline and not its input shape: a frame of the whole window would take the clicks
    // meant for the windows below. Closed and still, nothing is drawn beyond the notch, and the
    // window is cut to it and its hit margins; otherwise it keeps all its room.
    const QRect whole(QPoint(), m_panelFrame.size());
    const NotchRootView *view = m_panel->rootView();
    if (!view->isClosedAndStill())
        return whole;
    // One pixel more for the outline's anti-aliased rim.
    const QRect notch = view->paintedRegion().boundingRect().adjusted(-1, -1, 1, 1);
    return notch.united(m_pointerRegion.translated(-m_panelFrame.topLeft())) & whole;
}

void DesktopOverlayWindows::applyBlurBehind()
{
    // Only the open glass shell is blurred; the request follows its shape through the morph.
    const QRegion glass = m_compositor && m_blurAvailable ? m_panel->rootView()->glassRegion() : QRegion();
    if (glass.isEmpty() && !m_blurRequested)
        return;
    X11::setBlurBehindRegion(m_panel->winId(), QList<QRect>(glass.begin(), glass.end()));
    if (m_blurRequested != !glass.isEmpty())
        DebugLog::write(QStringLiteral("overlay: blur behind %1").arg(glass.isEmpty() ? u"off" : u"on"));
    m_blurRequested = !glass.isEmpty();
}

void DesktopOverlayWindows::setPanelTone(PanelTone tone)
{
    if (m_panel)
        m_panel->rootView()->setGlassTone(tone == PanelTone::light ? GlassTone::light : GlassTone::dark);
}

void DesktopOverlayWindows::updatePointerCatcher()
{
    if (!m_watcher)
        return;
    // The shape mask clips the panel's input to the painted outline; the hit rectangle's margins
    // around it go to a catcher window instead, closed and open: the pointer leaving the open
    // panel through them is seen where it leaves the hit rectangle, not only where it leaves the
    // outline. Hover is handled from the first frame's follow-up on, so the margins' window
    // comes then.
    const bool needed = m_fullHeight && !m_compositor && m_panel && m_panel->isVisible() && m_controller
        && !m_pointerRegion.isEmpty();
    QList<QRect> rects;
    if (needed) {
        const QRegion margins
            = QRegion(m_pointerRegion) - m_panel->rootView()->paintedRegion().translated(m_panelFrame.topLeft());
        rects = QList<QRect>(margins.begin(), margins.end());
    }
    m_watcher->setPointerCatcher(rects, m_panel ? m_panel->winId() : 0);
}

void DesktopOverlayWindows::raise()
{
    if (!m_panel)
        return;
    m_panel->show();
    raiseWindow(m_panel);
    if (m_shown) {
        dropZoneWindow();
        m_dropZone->show();
        raiseWindow(m_dropZone, m_panel);
    } else {
        m_shown = true;
        DebugLog::write(QStringLiteral("overlay: notch shown"));
        // The drop zone, a window of its own that shows nothing, comes after the notch's first
        // frame: nothing can be dragged onto it before then.
        afterFirstPaint(m_panel, [this, zone = QPointer<QWidget>(m_dropZone)] {
            growToPanel();
            if (zone && m_panel && m_panel->isVisible()) {
                dropZoneWindow();
                zone->show();
                raiseWindow(zone, m_panel);
            }
        });
    }
    setPointerRegion(m_pointerRegion);
}

void DesktopOverlayWindows::raiseWindow(QWidget *window, QWidget *over)
{
    // Over every managed window already; the last one raised lies on top.
    if (m_unmanaged) {
        X11::stackUnmanaged(unmanagedOrder());
        return;
    }
    const QList<WId> order = X11::available() ? X11::clientStacking() : QList<WId>();
    // No window manager stacks the windows: a plain raise does it.
    if (order.isEmpty()) {
        window->raise();
        return;
    }
    // Under a window manager, asked as a pager asks, never by a plain raise: the notch's windows
    // do not have the keyboard when they are raised, and some window managers (icewm) take that
    // for a window asking for attention and list it in the taskbar.
    const qsizetype at = order.indexOf(window->winId());
    if (at < 0)
        return; // not managed yet: it is mapped on top
    if (over) {
        if (at < order.indexOf(over->winId()))
            X11::restackAbove(window->winId(), over->winId());
    } else if (at != order.size() - 1) {
        X11::restackAbove(window->winId(), order.last());
    }
}

void DesktopOverlayWindows::hide()
{
    if (!m_panel)
        return;
    m_panel->hide();
    m_dropZone->hide();
    updatePointerCatcher();
}

void DesktopOverlayWindows::setPointerRegion(const QRect &globalRect)
{
    m_pointerRegion = globalRect;
    if (!m_panel)
        return;
    X11::setInputRegion(m_panel->winId(), {globalRect.translated(-m_panelFrame.topLeft())});
    applyPanelShape();
    updatePointerCatcher();
}

void DesktopOverlayWindows::activate(bool takeFocus)
{
    if (!m_panel)
        return;
    growToPanel();
    raiseWindow(m_panel);
    if (m_dropZone->isVisible())
        raiseWindow(m_dropZone, m_panel);
    if (m_watcher)
        m_watcher->setWatchButtons(true);
    // A move reported from before the panel opened ends where the pointer rests now.
    m_pointerAtOpen = QCursor::pos();
    if (!takeFocus)
        return;
    const WId active = X11::activeWindow();
    if (active != m_panel->winId() && active != dropZoneWindow())
        m_previousFocus = active;
    m_panel->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    if (m_unmanaged)
        X11::setInputFocus(m_panel->winId());
    else if (X11::available())
        X11::activate(m_panel->winId());
    else
        m_panel->activateWindow();
}

void DesktopOverlayWindows::deactivate(KeyboardAfterClose keyboard)
{
    if (!m_panel)
        return;
    if (m_watcher)
        m_watcher->setWatchButtons(false);
    // A click outside gives the keyboard to the window it lands on, which the window manager
    // activates on its own (the press reaches us first): taken back, typing would go where the
    // user did not choose. A click on the bare desktop gives it to nothing, and it goes back.
    const bool byClick = keyboard == KeyboardAfterClose::whereTheClickPutIt;
    const bool hadFocus = QGuiApplication::focusWindow() == m_panel->windowHandle();
    const bool handBack = hadFocus && (!byClick || !X11::pointerOverWindow());
    if (byClick && handBack)
        noteKeyboardAfterClick(u"back to the window that had it (on no window)");
    else if (byClick && !hadFocus)
        noteKeyboardAfterClick(u"left where it went");
    // Hand the keyboard back to the window that had it before the panel took it. Asked before
    // the panel gives up focus: the other way round some window managers make no window active
    // in between, which ends the front app's screen-time session.
    if (handBack && m_previousFocus)
        X11::activate(m_previousFocus);
    // Unmanaged, the panel took the keyboard behind the window manager's back: it may still hold
    // the other window active, and take the request for one already granted.
    if (handBack && m_unmanaged)
        X11::setInputFocus(m_previousFocus);
    m_panel->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    // A window that takes no keyboard (a dock, a desktop) leaves it with the closed notch, where
    // typing would go nowhere: once the window manager has had its turn, it goes back after all.
    if (byClick && hadFocus && !handBack) {
        QTimer::singleShot(kClickFocusGraceMs, this, [this, previous = m_previousFocus] {
            const bool closed = m_controller && !m_controller->state().isExpanded();
            if (!closed || !m_panelWindow || QGuiApplication::focusWindow() != m_panelWindow) {
                noteKeyboardAfterClick(u"left where it went");
                return;
            }
            noteKeyboardAfterClick(u"back to the window that had it (the one clicked took none)");
            if (previous)
                X11::activate(previous);
            if (m_unmanaged)
                X11::setInputFocus(previous);
        });
    }
    m_previousFocus = 0;
}

void DesktopOverlayWindows::noteKeyboardAfterClick(QStringView where)
{
    DebugLog::write(QStringLiteral("overlay: keyboard after the click: %1").arg(where));
}

void DesktopOverlayWindows::showBackdrop(const QRect &screenFrame)
{
    if (m_backdrop)
        return;
    m_backdrop = new DemoBackdropWindow;
    m_backdrop->winId();
    // Under every window: no restacking by the window manager can put it over the notch.
    X11::prepareOverlayWindow(m_backdrop->winId(), X11::Layer::below);
    // One row short of the screen: a frameless window of exactly the screen's size is taken for
    // a full-screen one by some window managers (openbox) and lifted over every other window.
    m_backdrop->setGeometry(screenFrame.adjusted(0, 0, 0, -1));
    m_backdrop->show();
    keepAboveBackdrop();
}

void DesktopOverlayWindows::keepAboveBackdrop()
{
    if (!m_backdrop || !m_panel || !m_panel->isVisible() || m_unmanaged)
        return;
    const QList<WId> order = X11::clientStacking();
    const qsizetype backdrop = order.indexOf(m_backdrop->winId());
    const auto below = [&](QWidget *w) { return w->isVisible() && order.indexOf(w->winId()) < backdrop; };
    if (backdrop < 0)
        return;
    if (!below(m_panel) && !below(m_dropZone)) {
        // Once per order: the window manager's stacking was seen and needs nothing.
        if (DebugLog::isOn() && order != m_seenAbove) {
            m_seenAbove = order;
            DebugLog::write(QStringLiteral("overlay: the panel is above the backdrop"));
        }
        return;
    }
    // Asked once per order seen: a window manager that refuses must not be asked in a loop.
    if (order == m_restackedOrder)
        return;
    m_restackedOrder = order;
    DebugLog::write(QStringLiteral("overlay: panel raised above the backdrop"));
    X11::restackAbove(m_panel->winId(), m_backdrop->winId());
    if (m_dropZone->isVisible())
        X11::restackAbove(m_dropZone->winId(), m_panel->winId());
}

void DesktopOverlayWindows::followFullScreen()
{
    if (!m_panel || !m_watcher || !X11::available())
        return;
    // No window in front, or one of the notch's (the panel took the keyboard): nothing changed
    // in front of it.
    const WId active = X11::activeWindow();
    if (!active || active == m_panel->winId() || (m_dropWindow && active == m_dropZone->winId()))
        return;
    const QScreen *screen = QGuiApplication::screenAt(m_notchRect.center());
    const bool fullScreen = screen && m_watcher->monitorShowsFullScreen(screen->geometry());
    if (fullScreen == m_unmanaged)
        return;
    m_unmanaged = fullScreen;
    DebugLog::write(m_unmanaged ? QStringLiteral("overlay: stacked by the app over a full-screen window")
                                : QStringLiteral("overlay: stacked by the window manager again"));
    for (QWidget *w : {static_cast<QWidget *>(m_panel), static_cast<QWidget *>(m_dropZone)}) {
        // The drop zone's native window may not be made yet: it takes the mode when it is.
        if (w == m_dropZone && !m_dropWindow)
            continue;
        const WId id = w->winId();
        const bool visible = w->isVisible();
        if (visible)
            X11::withdraw(id);
        X11::setManaged(id, !m_unmanaged);
        if (!visible)
            continue;
        // Unmanaged, mapped again once the window manager has let it go: one that still holds
        // it would keep it unmapped.
        if (m_unmanaged)
            m_watcher->watchWithdrawal(id);
        else
            X11::map(id);
    }
    updatePointerCatcher();
}

void DesktopOverlayWindows::mapWithdrawn(WId window)
{
    if (!m_unmanaged || !m_panel)
        return;
    QWidget *w = window == m_panel->internalWinId() ? static_cast<QWidget *>(m_panel)
        : window == m_dropZone->internalWinId()     ? static_cast<QWidget *>(m_dropZone)
                                                    : nullptr;
    if (!w || !w->isVisible())
        return;
    // Placed and stacked before it shows: the pointer over the notch never crosses a window
    // on its way to its place.
    X11::placeUnmanaged(window, w->geometry());
    X11::stackUnmanaged(unmanagedOrder());
    X11::map(window);
    updatePointerCatcher();
}

void DesktopOverlayWindows::keepOnTop()
{
    // Window managers keep their windows under unmanaged ones, but one may raise a window of its
    // own over everything.
    if (!m_unmanaged || !m_panel || !m_panel->isVisible() || !X11::managedWindowAbove(m_panel->winId()))
        return;
    X11::stackUnmanaged(unmanagedOrder());
    updatePointerCatcher();
}

QList<WId> DesktopOverlayWindows::unmanagedOrder() const
{
    QList<WId> order {m_panel->winId()};
    if (m_dropWindow)
        order << m_dropZone->winId();
    return order;
}

QPoint DesktopOverlayWindows::pointerPosition() const
{
    return QCursor::pos();
}

void DesktopOverlayWindows::pointer(PointerEventType type, QPoint global)
{
    if (m_controller)
        m_controller->handleMouse(type, global);
}

void DesktopOverlayWindows::rightPressed(QObject *window, QPoint global)
{
    // The notch, open or closed (the zone over it, or the panel where the window manager stacked
    // the active panel over the zone); the rest of the panel's window only while closed (the
    // notch's sides and margins): the open panel's pages have their own right clicks.
    if (window == m_dropWindow || m_notchRect.contains(global) || (m_controller && !m_controller->state().isExpanded()))
        requestMenu(global);
}

void DesktopOverlayWindows::requestMenu(QPoint global)
{
    // A hover open the click came before is dropped: the menu is what was asked for (on a closed
    // panel a close only stops what is pending).
    if (m_controller && !m_controller->state().isExpanded())
        m_controller->setExpanded(false, QStringLiteral("menu"), false);
    emit menuRequested(global);
}

bool DesktopOverlayWindows::eventFilter(QObject *watched, QEvent *event)
{
    const bool ours = m_panelWindow && (watched == m_panelWindow || watched == m_dropWindow);
    switch (event->type()) {
    case QEvent::Enter:
        if (ours) {
            if (m_controller && !m_controller->state().isExpanded() && !m_pointerInside)
                DebugLog::write(QStringLiteral("frames: pointer entered"));
            m_pointerInside = true;
            const QPoint at = static_cast<QEnterEvent *>(event)->globalPosition().toPoint();
            pointer(PointerEventType::entered, at);
            // Back at the last point seen moving, after leaving from elsewhere: the pointer
            // moved, though the toolkit swallows that motion. A window shown under a still
            // pointer is entered where the pointer left, or away from that last point.
            if (m_pointerAtLeave && *m_pointerAtLeave != at && m_lastMotion == at)
                pointer(PointerEventType::mouseMoved, at);
            m_pointerAtLeave.reset();
            m_pointerSeen = at;
        }
        break;
    case QEvent::Leave:
        if (ours) {
            m_pointerInside = false;
            const QPoint at = QCursor::pos();
            m_pointerAtLeave = at;
            // Left where it was last seen: the window went from under a still pointer (withdrawn,
            // reshaped), which is no move; taken for one, it would start a hover open.
            if (m_pointerSeen != at)
                pointer(PointerEventType::mouseMoved, at);
            m_pointerSeen = at;
        }
        break;
    case QEvent::MouseMove:
        if (ours) {
            auto *e = static_cast<QMouseEvent *>(event);
            m_lastMotion = e->globalPosition().toPoint();
            m_pointerSeen = m_lastMotion;
            pointer(e->buttons() & Qt::LeftButton ? PointerEventType::leftMouseDragged : PointerEventType::mouseMoved,
                e->globalPosition().toPoint());
        }
        break;
    case QEvent::MouseButtonPress:
        if (ours && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            pointer(PointerEventType::leftMouseDown, static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        else if (ours && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
            rightPressed(watched, static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        break;
    case QEvent::Expose:
        // The window manager frames the panel when it maps it and copies the panel's input shape
        // to that frame only when told the shape changed: say it again once mapped, or the
        // frame would swallow clicks meant for the windows below.
        if (watched == m_panelWindow && m_panelWindow->isExposed()) {
            X11::setInputRegion(m_panel->winId(), {m_pointerRegion.translated(-m_panelFrame.topLeft())});
            updatePointerCatcher(); // and keep the catcher just above the frame
        }
        break;
    case QEvent::KeyPress: {
        // Key events reach the app's windows only; the decision on Escape is made here, at once.
        if (!watched->isWindowType())
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
            if (m_controller && m_controller->handleEscape())
                return true;
            break;
        }
        pointer(PointerEventType::keyDown, QCursor::pos());
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
