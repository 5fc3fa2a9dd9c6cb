#pragma once

#include "platform/linux_backend.h"

#include "platform/process/command_runner.h"
#include "platform/toggles/toggle_backend.h"

class SessionBus;

// An interactive capture of a region: through the desktop's screenshot portal when it has one,
// else the first of gnome-screenshot, maim and scrot (those two only under X). With a target the
// picture is saved there; without one it goes to the clipboard. A capture the user cancelled
// is reported as cancelled, not as a failure.
class ScreenshotBackend final : public ToggleBackend
{
    Q_OBJECT
public:
    // Puts the picture in the file on the clipboard; false when it cannot be read.
    using ToClipboard = std::function<bool(const QString &file)>;
    static constexpr int kInteractiveLimitMs = 300000;
    // A capture larger than this is not saved: a picture of several 8K screens fits.
    static constexpr qint64 kMaxPictureBytes = qint64(1) << 30;

    ScreenshotBackend(CommandRunner runner, SessionBus &sessionBus, ToClipboard toClipboard, QObject *parent = nullptr);

    [[nodiscard]] bool isAvailable() const override { return m_portal || !tool().isEmpty(); }
    [[nodiscard]] QString unavailableReason() const override
    {
        return QStringLiteral("needs gnome-screenshot, maim or scrot");
    }
    void trigger(const QString &target, Done done) override;
    // Asks whether the desktop has the screenshot portal; availableChanged when it does.
    void probePortal();
    // Whether the portal answered the probe (captures then go through it).
    [[nodiscard]] bool hasPortal() const { return m_portal; }

    // The tool's command line for a capture into file (empty file: to the clipboard where the
    // tool can do that itself).
    [[nodiscard]] static QStringList toolArguments(const QString &tool, const QString &file);
    [[nodiscard]] QString tool() const;

private:
    void viaPortal(const QString &target, Done done);
    void viaTool(const QString &target, Done done);
    void deliver(const QString &captured, const QString &target, const Done &done);

    CommandRunner m_runner;
    SessionBus &m_bus;
    ToClipboard m_toClipboard;
    bool m_portal = false;
    quint64 m_token = 0;
};
