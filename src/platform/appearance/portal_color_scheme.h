#pragma once

#include "platform/linux_backend.h"

#include "platform/appearance/color_scheme.h"

class QDBusVariant;
class SessionBus;

// Reads org.freedesktop.appearance color-scheme from the settings portal and follows its
// SettingChanged signal. The portal is read-only, so writes go through the desktop's own
// setting: GNOME's org.gnome.desktop.interface color-scheme, through the gsettings tool, when
// that key exists and is writable. Without a portal the same key is read once at start. A
// session bus that comes back is subscribed to and read again.
class PortalColorScheme final : public ColorScheme
{
    Q_OBJECT
public:
    explicit PortalColorScheme(
        SessionBus &bus, QString gsettings = QStringLiteral("gsettings"), QObject *parent = nullptr);
    ~PortalColorScheme() override;

    [[nodiscard]] ColorSchemePreference preference() const override { return m_preference; }
    [[nodiscard]] bool canChange() const override { return m_canChange; }
    // Whether gsettings has answered if the key can be written (tests).
    [[nodiscard]] bool writableKnown() const { return m_writableKnown; }
    void start() override;
    void setPreference(
        ColorSchemePreference preference, QObject *context, std::function<void(Result<>)> done = {}) override;
    [[nodiscard]] QString description() const override;

    // The portal's value (a number, possibly wrapped in variants) as a preference; nothing for a
    // value the portal does not define.
    [[nodiscard]] static std::optional<ColorSchemePreference> fromPortalValue(const QVariant &value);
    // gsettings' printed value ("'prefer-dark'") as a preference; nothing when unknown.
    [[nodiscard]] static std::optional<ColorSchemePreference> fromGSettingsValue(const QString &printed);

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    // Subscribes to the portal's change signal on the bus now, and reads the value.
    void listenToPortal();
    void apply(ColorSchemePreference preference);
    void runGSettings(const QStringList &arguments, std::function<void(int exitCode, QString out, QString err)> done);
    void readFromGSettings();

    SessionBus &m_bus;
    QString m_gsettings;
    ColorSchemePreference m_preference = ColorSchemePreference::NoPreference;
    bool m_canChange = false;
    bool m_writableKnown = false;
    bool m_started = false;
    bool m_portal = false;
    bool m_portalAnswered = false;
    quint64 m_writeGeneration = 0;
};
