#pragma once

#include "app/notch_geometry.h"

#include <QPoint>

#include <functional>

// The windows of the overlay as the controller drives them: the panel that hosts the views,
// the drop zone over the notch and the optional backdrop. The X11 back-end and a test fake
// implement it; everything is in global pixels.
// How the open panel's glass reads; without the glass style the panel is always dark.
enum class PanelTone { dark, light };

// Where the keyboard goes when the panel closes: back to the window that had it before the panel
// took it, or left where a click outside put it.
enum class KeyboardAfterClose { backToPrevious, whereTheClickPutIt };

class OverlayWindows
{
public:
    virtual ~OverlayWindows() = default;

    [[nodiscard]] virtual QList<ScreenInfo> screens() const = 0;
    // Index into screens(), or -1.
    [[nodiscard]] virtual int primaryScreen() const = 0;

    [[nodiscard]] virtual bool hasPanel() const = 0;
    // Creates the windows the first time, moves them afterwards (never new windows).
    virtual void place(const QRect &panelFrame, const QRect &notchRect) = 0;
    virtual void raise() = 0;
    virtual void hide() = 0;
    // The part of the screen where the panel takes the pointer; everything else passes through.
    virtual void setPointerRegion(const QRect &globalRect) = 0;
    // Opening: bring the panel up, with the keyboard when takeFocus.
    virtual void activate(bool takeFocus) = 0;
    // Closing: hand the keyboard back to the window that had it, unless a click outside put it
    // elsewhere.
    virtual void deactivate(KeyboardAfterClose keyboard) = 0;
    virtual void showBackdrop(const QRect &screenFrame) = 0;
    [[nodiscard]] virtual QPoint pointerPosition() const = 0;
    // The appearance the panel is painted in (applied to the window when it exists).
    virtual void setPanelTone(PanelTone tone) { (void)tone; }
};
