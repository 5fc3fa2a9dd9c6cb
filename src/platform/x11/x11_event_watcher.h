#pragma once

#include "platform/linux_backend.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <qwindowdefs.h>

#include <memory>

// Listens to the X server on a connection of its own, so that nothing it selects disturbs Qt's:
// active-window changes (and state changes of the active window), whether a monitor asked about
// shows a full-screen window (the stacking list and the windows in it), the compositor and the
// embedding tray coming and going (and the tray's colours), and, only while asked, every button press anywhere (XInput2
// raw events). It costs nothing while nothing happens: no timers, only the connection's socket.
class X11EventWatcher final : public QObject
{
    Q_OBJECT
public:
    explicit X11EventWatcher(QObject *parent = nullptr);
    ~X11EventWatcher() override;

    [[nodiscard]] bool isConnected() const;
    void setWatchButtons(bool on);
    // Whether monitor (global pixels) shows a full-screen window in front, whichever window has the
    // keyboard (Xcb::showsFullScreenWindow). Asked on this connection, so Qt's event thread is not
    // woken for it. From the first question on, the top windows of the stacking list are followed
    // and fullScreenChanged() says when the answer for a monitor asked about changed; repeated
    // questions are answered from what was read.
    [[nodiscard]] bool monitorShowsFullScreen(const QRect &monitor);
    // An input-only window stacked just above stackAbove's top-level frame that takes the pointer
    // over globalRects and nowhere else (an empty list unmaps it). Without a compositor the
    // panel's input is clipped to its painted outline, so this catches the margins of its hit
    // rectangle, closed or open; a window that covers the panel covers the catcher too.
    void setPointerCatcher(const QList<QRect> &globalRects, WId stackAbove);
    // Says (withdrawn) when the window manager has let window go after the app withdrew it (it
    // drops the window's WM_STATE, or sets it to withdrawn): at once when it never managed it.
    void watchWithdrawal(WId window);

signals:
    void activeWindowChanged();
    // A monitor asked about began or ceased to show a full-screen window.
    void fullScreenChanged();
    // The window manager restacked its windows (or mapped or unmapped one).
    void stackingChanged();
    void compositorChanged(bool running);
    // An embedding tray came or went, or changed the colours it asks its icons to take.
    void trayChanged();
    void buttonPressed();
    // The pointer entered, moved in or left the catcher (pressed false), or pressed the left
    // button in it (pressed true); global pixels. A leave where the pointer was last seen (the
    // catcher reshaped or unmapped under it) is not told.
    void catcherPointer(QPoint global, bool entered, bool pressed);
    // The right button pressed in the catcher; global pixels.
    void catcherRightPressed(QPoint global);
    // The connection to the X server broke (the server went): once.
    void connectionLost();
    void withdrawn(WId window);

private:
    void readEvents();
    void drainAfterRoundTrip();
    void watchActiveWindow();
    void watchTray(uint32_t owner);
    // Selects on window the events every reason to watch it asks for (none left: none).
    void selectEvents(uint32_t window);
    // Reads the stacking list and the windows in it again where an event said they changed.
    void readStacking();
    // Whether the answer for a monitor asked about changed since it was last given.
    [[nodiscard]] bool fullScreenAnswersChanged();
    // Whether window's WM_STATE says a window manager holds it (asked on this connection).
    [[nodiscard]] bool heldByWindowManager(uint32_t window);

    struct Private;
    std::unique_ptr<Private> d;
};
