/*
 * Decides when the notch panel opens and closes, and keeps its windows in step with the settings
 * and the quiet rules. Whatever opens or closes the panel ends in change(), which stops the
 * pending open and close timers, updates the shared NotchState, refreshes the pointer region and
 * signals listeners. rebuild() computes the geometry that the hit rectangles and pointer handling
 * depend on. Hiding for full screen is a separate flag, which change() checks before opening.
 * start() is to be called once, since it makes the connections that drive later updates.
 */
#include "app/notch_overlay_controller.h"

#include "app/overlay_windows.h"
#include "app/quiet_monitor.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "platform/clock/clock.h"

#include <QPointer>

namespace {
constexpr qint64 kCloseDelayMs = 350;
constexpr qint64 kHeadsUpMs = 12000;

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

NotchOverlayController::NotchOverlayController(OverlayWindows &windows, AppSettings &settings,
    LiveActivityCenter &center, QuietMonitor &quiet, Clock &clock, ColorScheme &scheme, Options options,
    QObject *parent)
    : QObject(parent)
    , m_windows(windows)
    , m_settings(settings)
    , m_center(center)
    , m_quiet(quiet)
    , m_clock(clock)
    , m_scheme(scheme)
    , m_options(options)
{
    // The timers come from the injected clock, the same one whose monotonicMs() the heads-up check
    // reads, so both follow one time source.
    const auto singleShot = [this](auto onTimeout) {
        ClockTimer *t = m_clock.createTimer(this);
        t->setSingleShot(true);
        connect(t, &ClockTimer::timeout, this, onTimeout);
        return t;
    };
    m_openWork = singleShot([this] {
        openOnMeetingIfShowing();
        setExpanded(true, QStringLiteral("unspecified"), true);
    });
    m_closeWork = singleShot([this] { setExpanded(false, QStringLiteral("mouse left"), true); });
    // The deadline is cleared first, so from here on a leaving pointer closes the panel in the
    // usual way. If the pointer is on the panel when the time runs out, the panel stays open.
    m_headsUpWork = singleShot([this] {
        m_headsUpUntil.reset();
        if (m_state.isExpanded() && !expandedHitRect().contains(m_windows.pointerPosition()))
            setExpanded(false, QStringLiteral("meeting heads-up ended"), true);
    });
}

NotchOverlayController::~NotchOverlayController() = default;

bool NotchOverlayController::isOpenPending() const
{
    return m_openWork->isActive();
}

bool NotchOverlayController::isClosePending() const
{
    return m_closeWork->isActive();
}

void NotchOverlayController::showFinishedTimer()
{
    // Nobody asked for this opening, so it gives way to a call; revealFocus() answers a click and
    // does not check.
    if (!m_settings.enabledTabs().contains(Tab::focus) || quietForCall())
        return;
    m_state.setTab(Tab::focus);
    setExpanded(true, QStringLiteral("timer finished"), true);
}

void NotchOverlayController::revealFocus()
{
    if (!m_settings.enabledTabs().contains(Tab::focus))
        return;
    m_state.setTab(Tab::focus);
    setExpanded(true, QStringLiteral("pomodoro banner tapped"), true);
}

void NotchOverlayController::closeIdleGame()
{
    if (m_state.isExpanded() && m_state.tab() == Tab::game)
        setExpanded(false, QStringLiteral("Claude needs you"), true);
}

void NotchOverlayController::start()
{
    rebuild();

    // rebuild() only reads m_hiddenForFullScreen; applyQuiet() then works out again whether the
    // windows should be hidden.
    connect(&m_settings, &AppSettings::notchGeometryChanged, this, [this] {
        rebuild();
        applyQuiet();
    });
    connect(&m_settings, &AppSettings::panelAppearanceChanged, this, [this] {
        applyAppearance();
        emit appearanceChanged();
    });
    connect(&m_settings, &AppSettings::glassPanelChanged, this, &NotchOverlayController::applyAppearance);
    connect(&m_scheme, &ColorScheme::changed, this, &NotchOverlayController::applyAppearance);
    // Started after its signal is connected, so a change reported while starting is not lost. The
    // direct call after it sets the tone even when no change is reported.
    m_scheme.start();
    applyAppearance();

    // The collapsed hit rectangle follows the live activity; the open one follows the dock.
    connect(&m_center, &LiveActivityCenter::currentChanged, this, &NotchOverlayController::updatePointerRegion);
    connect(&m_settings, &AppSettings::showDockChanged, this, &NotchOverlayController::updatePointerRegion);

    // The monitor keeps these callbacks and is owned elsewhere, so they hold a guarded pointer and
    // do nothing once the controller is gone. Both are set before the monitor starts.
    QPointer<NotchOverlayController> self(this);
    m_quiet.screen = [self]() -> std::optional<QRect> {
        if (!self || !self->m_geometry)
            return std::nullopt;
        return self->m_geometry->screenFrame;
    };
    m_quiet.onChange = [self] {
        if (self)
            self->applyQuiet();
    };
    m_quiet.start();
}

void NotchOverlayController::rebuild()
{
    m_geometry = NotchGeometry::detect(m_windows.screens(), m_windows.primaryScreen(), m_settings.simulateNotch(),
        NotchMetrics::kSimulatedWidth, NotchMetrics::kSimulatedHeight);
    // Without a geometry the hit rectangles are empty, and mouse events and file drags are ignored
    // until a later rebuild finds a screen again.
    if (!m_geometry) {
        m_windows.hide();
        return;
    }
    m_state.setNotchSize(m_geometry->notchRect.size());
    m_state.setSimulated(m_geometry->isSimulated);

    const QSizeF expanded = NotchMetrics::expandedSize(m_geometry->screenFrame.width());
    // expandedHitRect() reads this size back from NotchLayout, so it has to be stored before
    // updatePointerRegion() runs below.
    NotchLayout::setExpandedSize(expanded);
    m_state.setPanelSize(expanded);

    QPointer<NotchOverlayController> self(this);
    m_state.setCollapseAction([self] {
        if (self)
            self->setExpanded(false, QStringLiteral("close button"), true);
    });

    // Shown once, on the screen frame of the first rebuild that finds a notch; later rebuilds
    // leave it alone.
    if (m_options.backdrop && !m_backdropShown) {
        m_backdropShown = true;
        m_windows.showBackdrop(m_geometry->screenFrame);
    }

    m_windows.place(NotchMetrics::pixelRect(NotchMetrics::panelFrame(m_geometry->notchRect, expanded)),
        NotchMetrics::pixelRect(m_geometry->notchRect));
    applyAppearance();
    updatePointerRegion();
    // While hidden for full screen the windows are placed but not raised; showAfterFullScreen()
    // does that later.
    if (!m_hiddenForFullScreen)
        m_windows.raise();
}

PanelTone NotchOverlayController::panelTone(
    bool glassPanel, AppSettings::Appearance appearance, ColorSchemePreference system)
{
    if (!glassPanel)
        return PanelTone::dark;
    switch (appearance) {
    case AppSettings::Appearance::light:
        return PanelTone::light;
    case AppSettings::Appearance::dark:
        return PanelTone::dark;
    case AppSettings::Appearance::system:
        break;
    }
    // "No preference" leaves the choice to the app, whose panel is dark.
    return system == ColorSchemePreference::Light ? PanelTone::light : PanelTone::dark;
}

void NotchOverlayController::applyAppearance()
{
    if (!m_windows.hasPanel())
        return;
    m_windows.setPanelTone(panelTone(m_settings.glassPanel(), m_settings.appearance(), m_scheme.preference()));
}

QRect NotchOverlayController::collapsedHitRect() const
{
    if (!m_geometry)
        return {};
    return NotchMetrics::pixelRect(
        NotchMetrics::collapsedHitRect(m_geometry->notchRect, m_center.current().has_value()));
}

QRect NotchOverlayController::expandedHitRect() const
{
    if (!m_geometry)
        return {};
    return NotchMetrics::pixelRect(
        NotchMetrics::expandedHitRect(m_geometry->notchRect, NotchLayout::expandedSize(), m_settings.showDock()));
}

void NotchOverlayController::updatePointerRegion()
{
    if (!m_geometry || !m_windows.hasPanel())
        return;
    m_windows.setPointerRegion(m_state.isExpanded() ? expandedHitRect() : collapsedHitRect());
}

// takeFocus matters only when opening. A close through here hands the keyboard back to the
// previous window; a click outside calls change() itself to avoid that.
void NotchOverlayController::setExpanded(bool expanded, const QString &reason, bool takeFocus)
{
    change(expanded, reason, takeFocus, KeyboardAfterClose::backToPrevious);
}

void NotchOverlayController::change(bool expanded, const QString &reason, bool takeFocus, KeyboardAfterClose keyboard)
{
    // The timers stop before the early returns, so a call that changes nothing still counts:
    // setExpanded(true) on an open panel cancels its pending close.
    m_openWork->stop();
    m_closeWork->stop();
    if (!expanded) {
        // Closing ends the heads-up and the keyboard mark, both of which hold the panel open
        // against a pointer that is elsewhere.
        m_headsUpUntil.reset();
        m_headsUpWork->stop();
        m_openedByKeyboard = false;
    } else if (m_hiddenForFullScreen) {
        // A hover timer already running when the windows were hidden also ends up here, so it
        // cannot open a hidden panel.
        return;
    }
    if (!m_windows.hasPanel() || m_state.isExpanded() == expanded)
        return;
    DebugLog::write([&] { return QStringLiteral("overlay: %1 (%2)").arg(expanded ? u"expand" : u"collapse", reason); });
    // The state changes first because updatePointerRegion() picks its rectangle from isExpanded().
    // The signals go out last, when state and windows already agree.
    m_state.setExpanded(expanded);
    updatePointerRegion();
    if (expanded) {
        m_windows.activate(takeFocus);
        emit panelOpening();
    } else {
        m_windows.deactivate(keyboard);
        emit panelClosed();
    }
}

bool NotchOverlayController::quietForCall() const
{
    return m_settings.quietDuringCalls() && m_quiet.cameraBusyElsewhere();
}

bool NotchOverlayController::headsUpRunning() const
{
    return m_headsUpUntil && *m_headsUpUntil > m_clock.monotonicMs();
}

void NotchOverlayController::handleMouse(PointerEventType type, QPoint location)
{
    if (type == PointerEventType::entered)
        return; // only a move, a drag, a click or a key counts
    if (!m_geometry || m_hiddenForFullScreen)
        return;
    // Only presses are filtered; moves and drags are still followed during that time.
    if (type == PointerEventType::leftMouseDown && ignoreClicksUntil && m_clock.monotonicMs() < ignoreClicksUntil())
        return;

    const bool inCollapsed = collapsedHitRect().contains(location);
    const bool inExpanded = expandedHitRect().contains(location);
    const bool isDown = type == PointerEventType::leftMouseDown;
    const bool isDrag = type == PointerEventType::leftMouseDragged;
    // A plain move or a press means the file drag is over, so the next drag may switch to the
    // shelf again.
    if (isDown || type == PointerEventType::mouseMoved)
        m_fileDragActive = false;

    if (m_state.isExpanded()) {
        if (m_options.pinnedOpen) {
            // A click is outside when it misses the open panel, a move only when it misses the
            // collapsed rectangle too. The return skips the pointer's close rules below; Escape
            // and shortcuts do not pass through here.
            notePinnedIgnored(isDown, isDown ? !inExpanded : !inCollapsed && !inExpanded);
            return;
        }
        // A drag may leave the open panel without closing it, and it calls off a close that is
        // already counting down.
        if (isDrag) {
            m_closeWork->stop();
            return;
        }
        if (isDown && !inExpanded) {
            // The click gave the keyboard to whatever it landed on: it is not taken back from it.
            change(false, QStringLiteral("click outside"), true, KeyboardAfterClose::whereTheClickPutIt);
            return;
        }
        if (!isDown && !inCollapsed && !inExpanded) {
            // A heads-up opens with the pointer somewhere else, so a move out there must not close
            // it before its time is up.
            if (headsUpRunning())
                return;
            if (m_state.tab() == Tab::game && gameIsPlaying && gameIsPlaying())
                return;
            // A panel opened by shortcut does not depend on the pointer either. The mark lasts
            // until the panel closes, even if the pointer has been inside meanwhile; Escape, a
            // click outside or the shortcut still close it.
            if (m_openedByKeyboard)
                return;
            scheduleClose();
            return;
        }
        // Coming back within the 350 ms calls the close off. A press also ends the heads-up early,
        // as the panel is now in use, and from then on leaving it closes it normally.
        m_closeWork->stop();
        if (isDown) {
            m_headsUpUntil.reset();
            m_headsUpWork->stop();
        }
        return;
    }

    // A click opens at once, even during a call; the call only holds back the hover below.
    if (isDown && inCollapsed) {
        openOnMeetingIfShowing();
        setExpanded(true, QStringLiteral("unspecified"), true);
        return;
    }
    if (!isDown && inCollapsed) {
        if (!quietForCall())
            scheduleOpen();
        return;
    }
    // The pointer is off the notch, so passing over it for less than the hover delay opens
    // nothing.
    m_openWork->stop();
}

void NotchOverlayController::notePinnedIgnored(bool isDown, bool outside)
{
    // Said once each time the pointer goes out, and for every click outside: what would have
    // closed the panel was seen and left alone, which a test cannot tell from silence.
    if (!outside) {
        // Coming back inside re-arms the message: moves out, out, in, out log the mouse line
        // twice.
        m_pinnedPointerOut = false;
        return;
    }
    if (isDown) {
        DebugLog::write(QStringLiteral("overlay: stays open, pinned (click outside)"));
    } else if (!m_pinnedPointerOut) {
        DebugLog::write(QStringLiteral("overlay: stays open, pinned (mouse left)"));
    }
    m_pinnedPointerOut = true;
}

bool NotchOverlayController::handleEscape()
{
    if (!m_state.isExpanded())
        return false;
    setExpanded(false, QStringLiteral("esc"), true);
    return true;
}

void NotchOverlayController::handleFileDrag()
{
    if (!m_geometry || m_hiddenForFullScreen || !m_settings.enabledTabs().contains(Tab::shelf))
        return;
    // Only the first event of a drag picks the shelf, so a tab chosen while the drag goes on is
    // not overridden.
    if (!m_fileDragActive) {
        m_fileDragActive = true;
        m_state.setTab(Tab::shelf);
    }
    m_closeWork->stop();
    if (!m_state.isExpanded())
        setExpanded(true, QStringLiteral("unspecified"), true);
}

void NotchOverlayController::scheduleOpen()
{
    // A running timer is left alone, so the delay counts from the first move over the notch.
    // Restarting it with each move would keep a moving pointer from opening the panel.
    if (m_openWork->isActive())
        return;
    // Seconds become whole milliseconds, rounded: 0.25 gives 250. A negative delay counts as 0.
    m_openWork->start(static_cast<qint64>(qMax(0.0, m_settings.hoverDelay()) * 1000.0 + 0.5));
}

void NotchOverlayController::scheduleClose()
{
    if (m_closeWork->isActive())
        return;
    m_closeWork->start(kCloseDelayMs);
}

void NotchOverlayController::openOnMeetingIfShowing()
{
    const auto &current = m_center.current();
    // With another activity, or the today tool switched off, the panel opens on the tab it already
    // had.
    if (current && std::holds_alternative<Activity::Meeting>(*current) && m_settings.enabledTabs().contains(Tab::today))
        m_state.setTab(Tab::today);
}

void NotchOverlayController::showMeetingHeadsUp()
{
    // Read once, so the log line below shows the same value the decision used.
    const bool call = quietForCall();
    if (!m_settings.meetingHeadsUp() || !m_settings.enabledTabs().contains(Tab::today) || m_state.isExpanded() || call
        || m_hiddenForFullScreen) {
        DebugLog::write([&] {
            return QStringLiteral("overlay: meeting heads-up skipped (open=%1 call=%2 fullscreen=%3)")
                .arg(flag(m_state.isExpanded()), flag(call), flag(m_hiddenForFullScreen));
        });
        return;
    }
    m_state.setTab(Tab::today);
    // Focus is not requested, because the user may be typing in another window.
    setExpanded(true, QStringLiteral("meeting heads-up"), false);
    if (m_settings.playSounds() && playHeadsUpSound)
        playHeadsUpSound();
    // The deadline is what handleMouse() checks when the pointer is outside; the timer does the
    // closing.
    m_headsUpUntil = m_clock.monotonicMs() + kHeadsUpMs;
    m_headsUpWork->start(kHeadsUpMs);
}

void NotchOverlayController::openFromShortcut(std::optional<Tab> tool)
{
    if (!tool) {
        if (m_state.isExpanded()) {
            setExpanded(false, QStringLiteral("shortcut"), true);
        } else {
            m_openedByKeyboard = true;
            setExpanded(true, QStringLiteral("shortcut"), true);
        }
        return;
    }
    if (!m_settings.enabledTabs().contains(*tool))
        return;
    if (m_state.isExpanded() && m_state.tab() == *tool) {
        setExpanded(false, QStringLiteral("shortcut"), true);
        return;
    }
    const bool wasOpen = m_state.isExpanded();
    m_state.setTab(*tool);
    // On an open panel the shortcut only switches the tool and leaves the keyboard mark as it was,
    // so a panel opened by hovering still closes when the pointer leaves.
    if (wasOpen)
        return;
    m_openedByKeyboard = true;
    setExpanded(true, QStringLiteral("shortcut"), true);
}

void NotchOverlayController::applyQuiet()
{
    const bool full = m_quiet.fullScreen();
    if (full && m_settings.hideInFullScreen()) {
        if (!m_hiddenForFullScreen)
            hideForFullScreen();
    } else if (full && quietForCall()) {
        // A simulated notch is to be hidden here and a real one shown, so equal values mean the
        // windows are already as they should be.
        if (m_hiddenForFullScreen == m_state.isSimulated())
            return;
        if (m_state.isSimulated())
            hideForFullScreen();
        else
            showAfterFullScreen();
    } else if (m_hiddenForFullScreen) {
        // Reached when full screen has ended, or when it goes on but neither rule asks for hiding
        // any longer.
        showAfterFullScreen();
    }
}

void NotchOverlayController::hideForFullScreen()
{
    // Collapsing first lets listeners get panelClosed() and brings the notch back closed later.
    if (m_state.isExpanded())
        setExpanded(false, QStringLiteral("full screen"), true);
    m_hiddenForFullScreen = true;
    m_windows.hide();
    DebugLog::write(QStringLiteral("overlay: hidden for full screen"));
}

void NotchOverlayController::showAfterFullScreen()
{
    m_hiddenForFullScreen = false;
    // The flag is cleared even without a geometry, so a later rebuild() that finds one raises the
    // windows.
    if (!m_geometry)
        return;
    m_windows.raise();
    DebugLog::write(QStringLiteral("overlay: back after full screen"));
}

void NotchOverlayController::after(qint64 ms, std::function<void()> work)
{
    ClockTimer *t = m_clock.createTimer(this);
    t->setSingleShot(true);
    // This runs inside the timer's own signal, so the timer is deleted later rather than at once.
    // With the controller as context, the work does not run after it is destroyed.
    connect(t, &ClockTimer::timeout, this, [t, work = std::move(work)] {
        work();
        t->deleteLater();
    });
    t->start(ms);
}

void NotchOverlayController::scheduleTestHover()
{
    after(3000, [this] {
        if (!m_geometry)
            return;
        DebugLog::write(QStringLiteral("test: hover over the notch (call=%1)").arg(flag(quietForCall())));
        const QPoint centre = NotchMetrics::pixelRect(m_geometry->notchRect).center();
        handleMouse(PointerEventType::mouseMoved, centre);
        // Eleven more moves, 50 to 550 ms after the first, imitate a pointer staying on the notch.
        for (int i = 1; i < 12; ++i)
            after(50 * i, [this, centre] { handleMouse(PointerEventType::mouseMoved, centre); });
    });
    after(5000, [this] {
        // Closed first, because on an open panel showFinishedTimer() would only switch the tab and
        // log no opening.
        if (m_state.isExpanded())
            setExpanded(false, QStringLiteral("test reset"), true);
        DebugLog::write(QStringLiteral("test: timer finished (call=%1)").arg(flag(quietForCall())));
        showFinishedTimer();
    });
    after(7000, [this] {
        DebugLog::write(QStringLiteral("test: done"));
        DebugLog::flush();
        if (quitApplication)
            quitApplication();
    });
}
