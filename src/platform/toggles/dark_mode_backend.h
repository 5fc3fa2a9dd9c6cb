#pragma once

#include "platform/linux_backend.h"

#include "platform/toggles/toggle_backend.h"

class ColorScheme;

// Dark mode through the desktop's colour-scheme setting: written as dark or light, and read
// again whenever the desktop announces a change (ours or anyone's). Available where the
// desktop has a setting to write.
class DarkModeBackend final : public ToggleBackend
{
    Q_OBJECT
public:
    explicit DarkModeBackend(ColorScheme &scheme, QObject *parent = nullptr);

    [[nodiscard]] bool isAvailable() const override;
    [[nodiscard]] QString unavailableReason() const override
    {
        return QStringLiteral("no colour scheme setting found");
    }
    void readState(std::function<void(std::optional<bool>)> done) override;
    void setOn(bool on, Done done) override;

private:
    ColorScheme &m_scheme;
};
