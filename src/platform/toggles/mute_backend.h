#pragma once

#include "platform/linux_backend.h"

#include "platform/process/command_runner.h"
#include "platform/toggles/toggle_backend.h"

// The default output's mute switch: wpctl (PipeWire), else pactl (PulseAudio) with LC_ALL=C,
// always with an explicit on or off. When wpctl is there but fails, pactl gets its turn.
class MuteBackend final : public ToggleBackend
{
    Q_OBJECT
public:
    explicit MuteBackend(CommandRunner runner = CommandRunner(), QObject *parent = nullptr);

    [[nodiscard]] bool isAvailable() const override;
    [[nodiscard]] QString unavailableReason() const override { return QStringLiteral("needs wpctl or pactl"); }
    void readState(std::function<void(std::optional<bool>)> done) override;
    void setOn(bool on, Done done) override;

    // "Volume: 0.40 [MUTED]" (wpctl) and "Mute: yes" (pactl).
    [[nodiscard]] static std::optional<bool> parseWpctl(const QByteArray &out);
    [[nodiscard]] static std::optional<bool> parsePactl(const QByteArray &out);

private:
    void setWithPactl(bool on, Done done, const QString &earlier);

    CommandRunner m_runner;
};
