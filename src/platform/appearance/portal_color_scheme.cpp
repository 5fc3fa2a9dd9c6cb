#include "platform/appearance/portal_color_scheme.h"

#include "platform/dbus/session_bus.h"
#include "platform/process/command_runner.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
const QString kSchema = QStringLiteral("org.gnome.desktop.interface");
constexpr int kGSettingsTimeoutMs = 10000;

QString gsettingsName(ColorSchemePreference preference)
{
    switch (preference) {
    case ColorSchemePreference::Dark:
        return QStringLiteral("prefer-dark");
    case ColorSchemePreference::Light:
        return QStringLiteral("prefer-light");
    case ColorSchemePreference::NoPreference:
        break;
    }
    return QStringLiteral("default");
}

} // namespace

PortalColorScheme::PortalColorScheme(SessionBus &bus, QString gsettings, QObject *parent)
    : ColorScheme(parent)
    , m_bus(bus)
    , m_gsettings(std::move(gsettings))
{
    // The portal on a bus that came back may hold another value by now.
    connect(&m_bus, &SessionBus::back, this, [this] {
        if (m_started)
            listenToPortal();
    });
}

PortalColorScheme::~PortalColorScheme() = default;

std::optional<ColorSchemePreference> PortalColorScheme::fromPortalValue(const QVariant &value)
{
    // Older portals answer Read with the value wrapped in one variant more than the signal has.
    QVariant v = value;
    while (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    bool ok = false;
    const uint n = v.toUInt(&ok);
    if (!ok || n > 2)
        return std::nullopt;
    return static_cast<ColorSchemePreference>(n);
}

std::optional<ColorSchemePreference> PortalColorScheme::fromGSettingsValue(const QString &printed)
{
    QString s = printed.trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('\'')) && s.endsWith(QLatin1Char('\'')))
        s = s.mid(1, s.size() - 2);
    for (const auto p :
        {ColorSchemePreference::NoPreference, ColorSchemePreference::Dark, ColorSchemePreference::Light}) {
        if (s == gsettingsName(p))
            return p;
    }
    return std::nullopt;
}

void PortalColorScheme::start()
{
    if (m_started)
        return;
    m_started = true;
    listenToPortal();
    runGSettings({QStringLiteral("writable"), kSchema, kKey}, [this](int code, const QString &out, const QString &) {
        const bool writable = code == 0 && out.trimmed() == QLatin1String("true");
        m_writableKnown = true;
        if (writable != m_canChange) {
            m_canChange = writable;
            emit availabilityChanged();
        }
        if (m_portalAnswered && !m_portal)
            readFromGSettings();
    });
}

void PortalColorScheme::listenToPortal()
{
    QDBusConnection bus = m_bus.connection();
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(onSettingChanged(QString, QString, QDBusVariant)));

    QDBusMessage read
        = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    read << kGroup << kKey;
    const quint64 generation = m_bus.generation();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        // The answer of a bus that has gone since says nothing of the one there now.
        if (generation != m_bus.generation())
            return;
        const QDBusPendingReply<QDBusVariant> reply = *w;
        const bool first = !std::exchange(m_portalAnswered, true);
        if (reply.isError()) {
            // No portal (or one without the appearance group): the desktop's key, once.
            if (first)
                readFromGSettings();
            return;
        }
        m_portal = true;
        if (const auto p = fromPortalValue(QVariant::fromValue(reply.value())))
            apply(*p);
    });
}

void PortalColorScheme::readFromGSettings()
{
    if (!m_canChange)
        return;
    runGSettings({QStringLiteral("get"), kSchema, kKey}, [this](int code, const QString &out, const QString &) {
        if (code != 0 || m_portal)
            return;
        if (const auto p = fromGSettingsValue(out))
            apply(*p);
    });
}

void PortalColorScheme::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group != kGroup || key != kKey)
        return;
    m_portal = true;
    if (const auto p = fromPortalValue(QVariant::fromValue(value)))
        apply(*p);
}

void PortalColorScheme::apply(ColorSchemePreference preference)
{
    if (preference == m_preference)
        return;
    m_preference = preference;
    emit changed();
}

void PortalColorScheme::setPreference(
    ColorSchemePreference preference, QObject *context, std::function<void(Result<>)> done)
{
    QPointer<QObject> guard(context);
    auto finish = [guard, done = std::move(done)](Result<> result) {
        if (done && guard)
            done(std::move(result));
    };
    if (!m_canChange) {
        // Still answered later, as a write would be.
        QMetaObject::invokeMethod(
            this,
            [finish] {
                finish(Result<>::failure(QStringLiteral("The desktop has no colour-scheme setting to change.")));
            },
            Qt::QueuedConnection);
        return;
    }
    const quint64 generation = ++m_writeGeneration;
    runGSettings({QStringLiteral("set"), kSchema, kKey, gsettingsName(preference)},
        [this, preference, generation, finish](int code, const QString &, const QString &err) {
            if (code != 0) {
                const QString why = err.trimmed().isEmpty() ? QStringLiteral("gsettings failed") : err.trimmed();
                finish(Result<>::failure(QStringLiteral("Could not change the colour scheme: %1").arg(why)));
                return;
            }
            // A later write decides the value; the portal confirms it with its own signal.
            if (generation == m_writeGeneration)
                apply(preference);
            finish(Result<>::success());
        });
}

void PortalColorScheme::runGSettings(
    const QStringList &arguments, std::function<void(int exitCode, QString out, QString err)> done)
{
    CommandRunner().run(
        this, m_gsettings, arguments,
        [done](const CommandResult &r) {
            if (!r.started) {
                done(-1, {}, QStringLiteral("gsettings is not installed"));
                return;
            }
            if (r.timedOut) {
                qInfo("appearance: gsettings did not answer within %d s; stopped", kGSettingsTimeoutMs / 1000);
                done(-1, {}, QStringLiteral("gsettings did not answer in time"));
                return;
            }
            done(r.crashed ? -1 : r.exitCode, QString::fromUtf8(r.out), QString::fromUtf8(r.err));
        },
        kGSettingsTimeoutMs);
}

QString PortalColorScheme::description() const
{
    QString from = m_portal ? QStringLiteral("the settings portal") : QStringLiteral("no settings portal");
    return from + (m_canChange ? QStringLiteral(", written through gsettings") : QStringLiteral(", read-only"));
}
