/*
 * Stands in for the overlay's windows and for the quiet probe, so the controller can run without a
 * desktop. Tests write the inputs, such as screens, pointer and camera, straight into public
 * fields, and read back what the controller last set or the order of its calls. Changing a field
 * signals nothing by itself.
 */
#pragma once

#include "app/overlay_windows.h"
#include "app/quiet_monitor.h"

#include <QStringList>

#include <ostream>

// GoogleTest finds this overload for QString, so failed comparisons print readable text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// Records what the controller asks of the windows.
class FakeOverlayWindows final : public OverlayWindows
{
public:
    QList<ScreenInfo> screenList {{QStringLiteral("A"), QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900)}};
    int primary = 0;
    bool created = false;
    int createCount = 0;
    // Follows the last raise() or hide().
    bool front = false;
    QRect panelFrame;
    QRect notchFrame;
    QRect pointerRegion;
    // Set by the test alone; events sent to the controller don't change it.
    QPoint pointer;
    // Holds raise, hide, activate and deactivate only, so placing or changing the tone never
    // disturbs calls.last().
    QStringList calls;
    int backdrops = 0;
    QList<PanelTone> tones;

    [[nodiscard]] QList<ScreenInfo> screens() const override { return screenList; }
    [[nodiscard]] int primaryScreen() const override { return primary; }
    [[nodiscard]] bool hasPanel() const override { return created; }
    void place(const QRect &panel, const QRect &notch) override
    {
        if (!created)
            ++createCount;
        created = true;
        panelFrame = panel;
        notchFrame = notch;
    }
    void raise() override
    {
        front = true;
        calls << QStringLiteral("front");
    }
    void hide() override
    {
        front = false;
        calls << QStringLiteral("out");
    }
    void setPointerRegion(const QRect &r) override { pointerRegion = r; }
    void activate(bool takeFocus) override
    {
        calls << (takeFocus ? QStringLiteral("activate+focus") : QStringLiteral("activate"));
    }
    void deactivate(KeyboardAfterClose keyboard) override
    {
        calls << (keyboard == KeyboardAfterClose::backToPrevious ? QStringLiteral("deactivate")
                                                                 : QStringLiteral("deactivate, keyboard left"));
    }
    void showBackdrop(const QRect &) override { ++backdrops; }
    [[nodiscard]] QPoint pointerPosition() const override { return pointer; }
    void setPanelTone(PanelTone tone) override { tones << tone; }
};

class FakeQuietProbe final : public QuietProbe
{
public:
    bool fullScreen = false;
    bool camera = false;
    int fullScreenChecks = 0;
    bool reportsAll = false;
    [[nodiscard]] bool reportsEveryChange() const override { return reportsAll; }
    [[nodiscard]] bool isFullScreen(const QRect &) override
    {
        ++fullScreenChecks;
        return fullScreen;
    }
    [[nodiscard]] bool anyCameraRunning() override { return camera; }
    // Set the fields first: whoever listens may read them during this call.
    void activate() { emit changed(); }
};
