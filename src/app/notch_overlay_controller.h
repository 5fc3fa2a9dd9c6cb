#pragma once

#include "app/notch_geometry.h"
#include "app/overlay_windows.h"
#include "core/app_settings.h"
#include "core/notch_state.h"
#include "platform/appearance/color_scheme.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <optional>

class Clock;
class ClockTimer;
class LiveActivityCenter;
class OverlayWindows;
class QuietMonitor;

// `entered`: the pointer is over one of our windows without having moved there (a window mapped
// under a resting pointer reports the same as an arrival); it never opens or closes the panel.
enum class PointerEventType { mouseMoved, leftMouseDown, leftMouseDragged, keyDown, entered };

// How this run's overlay behaves beyond the settings.
struct OverlayOptions
{
    // The open panel stays open whatever the pointer does (Escape still closes it).
    bool pinnedOpen = false;
    // A gradient backdrop behind the panel, for demonstrations.
    bool backdrop = false;
};

// Runs the notch: owns the panel state, lays out the windows, decides from pointer events when
// the panel opens and closes, and applies the quiet rules. setExpanded() is the only way the
// panel opens or closes; its reason shows only in the debug log.
class NotchOverlayController final : public QObject
{
    Q_OBJECT
public:
    using Options = OverlayOptions;

    // scheme: the desktop's light/dark preference, which the glass panel follows.
    NotchOverlayController(OverlayWindows &windows, AppSettings &settings, LiveActivityCenter &center,
        QuietMonitor &quiet, Clock &clock, ColorScheme &scheme, Options options = {}, QObject *parent = nullptr);
    ~NotchOverlayController() override;

    [[nodiscard]] NotchState &state() { return m_state; }
    [[nodiscard]] const std::optional<NotchGeometry> &geometry() const { return m_geometry; }
    [[nodiscard]] bool hiddenForFullScreen() const { return m_hiddenForFullScreen; }
    [[nodiscard]] bool openedByKeyboard() const { return m_openedByKeyboard; }
    [[nodiscard]] bool isOpenPending() const;
    [[nodiscard]] bool isClosePending() const;

    void start();
    void rebuild();
    void setExpanded(bool expanded, const QString &reason, bool takeFocus);
    void applyQuiet();
    // Sets the panel's appearance from the settings and the desktop's colour scheme.
    void applyAppearance();
    // The tone applyAppearance() sets: dark without the glass style; with it the appearance
    // setting, "system" following the desktop's preference (dark when it states none).
    [[nodiscard]] static PanelTone panelTone(
        bool glassPanel, AppSettings::Appearance appearance, ColorSchemePreference system);
    void showMeetingHeadsUp();
    // A timer phase ran out: opens on the focus tool unless quiet for a call.
    void showFinishedTimer();
    // The user clicked the timer's notification: opens on the focus tool.
    void revealFocus();
    // The game paused for the coding agent and was left alone: closes the panel if it shows it.
    void closeIdleGame();
    // A global hot key: a tool, or the notch itself when nothing.
    void openFromShortcut(std::optional<Tab> tool);
    // A scripted hover over the notch 3 s from now, a finished timer at 5 s, and quit at 7 s.
    void scheduleTestHover();

    // One pointer event at a global position.
    void handleMouse(PointerEventType type, QPoint location);
    // Escape: closes an open panel and answers true (the key is swallowed); false while collapsed.
    bool handleEscape();
    // Files dragged over the notch or the open panel.
    void handleFileDrag();

    [[nodiscard]] QRect collapsedHitRect() const;
    [[nodiscard]] QRect expandedHitRect() const;

    // Hooks that later tools set; each may stay empty.
    std::function<bool()> gameIsPlaying;
    // Monotonic ms until which clicks are the app's own synthetic ones and are ignored.
    std::function<qint64()> ignoreClicksUntil;
    std::function<void()> playHeadsUpSound;
    std::function<void()> quitApplication;

signals:
    // Opening: the calendar and reminders refresh; closing: the camera stops.
    void panelOpening();
    void panelClosed();
    void appearanceChanged();

private:
    void change(bool expanded, const QString &reason, bool takeFocus, KeyboardAfterClose keyboard);
    void scheduleOpen();
    void scheduleClose();
    void notePinnedIgnored(bool isDown, bool outside);
    void openOnMeetingIfShowing();
    void updatePointerRegion();
    void hideForFullScreen();
    void showAfterFullScreen();
    void after(qint64 ms, std::function<void()> work);
    [[nodiscard]] bool quietForCall() const;
    [[nodiscard]] bool headsUpRunning() const;

    OverlayWindows &m_windows;
    AppSettings &m_settings;
    LiveActivityCenter &m_center;
    QuietMonitor &m_quiet;
    Clock &m_clock;
    ColorScheme &m_scheme;
    NotchState m_state;
    std::optional<NotchGeometry> m_geometry;
    ClockTimer *m_openWork = nullptr;
    ClockTimer *m_closeWork = nullptr;
    ClockTimer *m_headsUpWork = nullptr;
    const Options m_options;
    bool m_backdropShown = false;
    bool m_fileDragActive = false;
    bool m_hiddenForFullScreen = false;
    std::optional<qint64> m_headsUpUntil;
    bool m_openedByKeyboard = false;
    bool m_pinnedPointerOut = false;
};
