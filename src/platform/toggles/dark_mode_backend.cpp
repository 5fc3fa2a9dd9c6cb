#include "platform/toggles/dark_mode_backend.h"

#include "platform/appearance/color_scheme.h"

DarkModeBackend::DarkModeBackend(ColorScheme &scheme, QObject *parent)
    : ToggleBackend(parent)
    , m_scheme(scheme)
{
    connect(&m_scheme, &ColorScheme::changed, this, [this] { Q_EMIT stateChanged(m_scheme.prefersDark()); });
    connect(&m_scheme, &ColorScheme::availabilityChanged, this, [this] { Q_EMIT availableChanged(isAvailable()); });
    m_scheme.start();
}

bool DarkModeBackend::isAvailable() const
{
    return m_scheme.canChange();
}

void DarkModeBackend::readState(std::function<void(std::optional<bool>)> done)
{
    done(m_scheme.prefersDark());
}

void DarkModeBackend::setOn(bool on, Done done)
{
    m_scheme.setPreference(
        on ? ColorSchemePreference::Dark : ColorSchemePreference::Light, this, [done](Result<> result) {
            done(result ? ToggleOutcome::ok()
                        : ToggleOutcome::failed(QStringLiteral("colour scheme: ") + result.error()));
        });
}
