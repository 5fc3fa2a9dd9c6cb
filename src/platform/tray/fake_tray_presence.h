#pragma once

#include "platform/tray/tray_presence.h"

// A tray that comes and goes when a test says so.
class FakeTrayPresence final : public TrayPresence
{
    Q_OBJECT
public:
    using TrayPresence::TrayPresence;

    [[nodiscard]] bool isAvailable() const override { return m_available; }
    void setAvailable(bool available)
    {
        if (available == m_available)
            return;
        m_available = available;
        Q_EMIT availableChanged(available);
    }

private:
    bool m_available = false;
};
