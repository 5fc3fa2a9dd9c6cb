#pragma once

#include "app/notch_overlay_controller.h"
#include "app/overlay_windows.h"

#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWindow>

#include <optional>

class AppSettings;
class DemoBackdropWindow;
class LiveActivityCenter;
class NotchDropZonePanel;
class NotchPanel;
class PointerMotion;
class X11EventWatcher;
struct ShellActions;

// The overlay's real windows on the desktop: Qt tool windows kept above everything on every
// workspace, click-through outside the hit rectangle by an X input shape, with ARGB edges when a
// compositor runs and a shape mask of the outline when none does. Pointer, key, focus and drag
// events of these windows go to the controller; nothing polls.
class DesktopOverlayWindows final : public QObject, public OverlayWindows
{
    Q_OBJECT
public:
    // Files dropped on the notch, and the panel's header, go to the shell's actions.
    DesktopOverlayWindows(AppSettings &settings, LiveActivityCenter &center, const ShellActions &actions,
        X11EventWatcher *watcher, QObject *parent = nullptr);
    ~DesktopOverlayWindows() override;

    // Must be called once, before the controller starts.
    void attach(NotchOverlayController *controller);
    // The pointer's moves anywhere on the desktop, which the open panel also decides on.
    void followPointer(PointerMotion &motion);

    [[nodiscard]] QList<ScreenInfo> screens() const override;
    [[nodiscard]] int primaryScreen() const override;
    [[nodiscard]] bool hasPanel() const override { return m_panel != nullptr; }
    void place(const QRect &panelFrame, const QRect &notchRect) override;
    void raise() override;
    void hide() override;
    void setPointerRegion(const QRect &globalRect) override;
    void activate(bool takeFocus) override;
    void deactivate(KeyboardAfterClose keyboard) override;
    void showBackdrop(const QRect &screenFrame) override;
    [[nodiscard]] QPoint pointerPosition() const override;
    void setPanelTone(PanelTone tone) override;

    [[nodiscard]] NotchPanel *panel() const { return m_panel; }

signals:
    // The right button on the notch (closed, with its sides and margins, or open), where no other
    // click has a meaning: the app's menu opens there. Global pixels.
    void menuRequested(QPoint global);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // How long a click outside gives the window manager to move the keyboard to what it landed on.
    static constexpr int kClickFocusGraceMs = 1000;
    static void noteKeyboardAfterClick(QStringView where);
    // Stacks window on top, or just above over.
    void raiseWindow(QWidget *window, QWidget *over = nullptr);
    void createWindows();
    void applyShapeMode();
    [[nodiscard]] QRect firstFrame() const;
    // The drop zone's native window, made and prepared the first time.
    WId dropZoneWindow();
    void growToPanel();
    void applyPanelMask();
    // The panel's outline: the painted one without a compositor, see composedShape() with one.
    void applyPanelShape();
    [[nodiscard]] QRegion composedShape() const;
    void updatePointerCatcher();
    void applyBlurBehind();
    void watchScreens();
    void pointer(PointerEventType type, QPoint global);
    void rightPressed(QObject *window, QPoint global);
    void requestMenu(QPoint global);
    // The panel and the drop zone back above the backdrop, should the window manager have put
    // the backdrop over them (when it maps it, or raises it later).
    void keepAboveBackdrop();
    // Window managers stack an active full-screen window over every window they manage, however
    // it asks to stay on top: while one is in front on the notch's screen the panel and the drop
    // zone are not managed, and stack and take the keyboard by themselves.
    void followFullScreen();
    void mapWithdrawn(WId window);
    void keepOnTop();
    // The notch's native windows, bottom to top.
    [[nodiscard]] QList<WId> unmanagedOrder() const;

    AppSettings &m_settings;
    LiveActivityCenter &m_center;
    const ShellActions &m_shell;
    X11EventWatcher *m_watcher;
    QPointer<NotchOverlayController> m_controller;
    NotchPanel *m_panel = nullptr;
    NotchDropZonePanel *m_dropZone = nullptr;
    DemoBackdropWindow *m_backdrop = nullptr;
    QPointer<QWindow> m_panelWindow;
    QPointer<QWindow> m_dropWindow;
    QRect m_panelFrame;
    QRect m_notchRect;
    QRect m_pointerRegion;
    bool m_compositor = false;
    bool m_blurAvailable = false;
    bool m_blurRequested = false;
    bool m_shown = false;
    bool m_unmanaged = false;
    // Until the first frame is on the screen the panel window is only as tall as the closed
    // notch: the first frame then clears and sends a strip, not the whole open panel's room.
    bool m_fullHeight = false;
    bool m_pointerInside = false;
    // The toolkit drops a motion to the point it saw last: a pointer that leaves and comes back
    // to exactly that pixel brings an enter and no move. These tell that return apart from a
    // window shown under a still pointer.
    std::optional<QPoint> m_lastMotion; // the last point seen moving over our windows
    std::optional<QPoint> m_pointerAtLeave; // where the pointer was when it last left them
    // Where the pointer was last seen on our windows (entered, moved or left): a leave at that
    // very point is a window going from under a still pointer, not the pointer moving.
    std::optional<QPoint> m_pointerSeen;
    WId m_previousFocus = 0;
    // Where the pointer was when the panel last opened, until it is seen anywhere else: a report
    // of the desktop's pointer at that point is no move since, and closes nothing.
    std::optional<QPoint> m_pointerAtOpen;
    bool m_rebuildQueued = false;
    QList<WId> m_restackedOrder; // the stacking last seen with the backdrop over us
    QList<WId> m_seenAbove; // the last order logged as needing nothing
};
