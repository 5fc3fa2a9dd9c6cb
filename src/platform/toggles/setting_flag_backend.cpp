#include "platform/toggles/setting_flag_backend.h"

#include <QPointer>

namespace {

std::optional<bool> parseBool(const QByteArray &out)
{
    const QByteArray text = out.trimmed();
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return std::nullopt;
}

std::optional<int> parseInt(const QByteArray &out)
{
    bool ok = false;
    const int value = out.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

SettingStore gsettingsFlag(const QString &schema, const QString &key, bool invert)
{
    return {QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key},
        [invert](const QByteArray &out) -> std::optional<bool> {
            const auto value = parseBool(out);
            return value ? std::optional<bool>(*value != invert) : std::nullopt;
        },
        [schema, key, invert](bool on) {
            return QStringList {QStringLiteral("set"), schema, key, boolText(on != invert)};
        },
        nullptr};
}

SettingStore xfconfLevel(const QString &channel, const QString &property, bool onWhenZero, int onValue, int offValue)
{
    return {QStringLiteral("xfconf-query"), {QStringLiteral("-c"), channel, QStringLiteral("-p"), property},
        [onWhenZero](const QByteArray &out) -> std::optional<bool> {
            const auto value = parseInt(out);
            if (!value)
                return std::nullopt;
            return onWhenZero ? *value == 0 : *value != 0;
        },
        [channel, property, onValue, offValue](bool on) {
            return QStringList {QStringLiteral("-c"), channel, QStringLiteral("-p"), property, QStringLiteral("-s"),
                QString::number(on ? onValue : offValue)};
        },
        nullptr};
}

} // namespace

SettingFlagBackend::SettingFlagBackend(QList<SettingStore> candidates, CommandRunner runner, QObject *parent)
    : ToggleBackend(parent)
    , m_candidates(std::move(candidates))
    , m_runner(std::move(runner))
{ }

QList<SettingStore> SettingFlagBackend::hiddenFilesStores()
{
    // The file chooser of GTK 4 keeps its own copy; both follow the switch.
    SettingStore gtk3
        = gsettingsFlag(QStringLiteral("org.gtk.Settings.FileChooser"), QStringLiteral("show-hidden"), false);
    gtk3.alsoWrite = [](bool on) {
        return QList<QStringList> {{QStringLiteral("set"), QStringLiteral("org.gtk.gtk4.Settings.FileChooser"),
            QStringLiteral("show-hidden"), boolText(on)}};
    };
    return {
        gtk3, gsettingsFlag(QStringLiteral("org.gtk.gtk4.Settings.FileChooser"), QStringLiteral("show-hidden"), false)};
}

QList<SettingStore> SettingFlagBackend::desktopIconsStores()
{
    // Xfce's desktop: style 0 shows no icons, 2 shows file icons.
    return {xfconfLevel(QStringLiteral("xfce4-desktop"), QStringLiteral("/desktop-icons/style"), true, 0, 2)};
}

QList<SettingStore> SettingFlagBackend::dockAutohideStores()
{
    // The GNOME dash extension hides itself when it is not fixed; Xfce's first panel: 2 = always hide.
    SettingStore dash
        = gsettingsFlag(QStringLiteral("org.gnome.shell.extensions.dash-to-dock"), QStringLiteral("dock-fixed"), true);
    dash.alsoWrite = [](bool on) {
        return QList<QStringList> {{QStringLiteral("set"), QStringLiteral("org.gnome.shell.extensions.dash-to-dock"),
            QStringLiteral("autohide"), boolText(on)}};
    };
    return {dash,
        xfconfLevel(QStringLiteral("xfce4-panel"), QStringLiteral("/panels/panel-1/autohide-behavior"), false, 2, 0)};
}

void SettingFlagBackend::probe()
{
    probeFrom(0);
}

void SettingFlagBackend::probeFrom(int index)
{
    if (index >= m_candidates.size())
        return;
    const SettingStore &store = m_candidates.at(index);
    if (!m_runner.has(store.program)) {
        probeFrom(index + 1);
        return;
    }
    QPointer<SettingFlagBackend> self(this);
    m_runner.run(this, store.program, store.readArgs, [self, index](const CommandResult &r) {
        if (!self)
            return;
        const auto state = r.ok() ? self->m_candidates.at(index).parse(r.out) : std::nullopt;
        if (!state) {
            self->probeFrom(index + 1);
            return;
        }
        self->m_probedState = state;
        self->m_store = index;
        Q_EMIT self->availableChanged(true);
    });
}

void SettingFlagBackend::readState(std::function<void(std::optional<bool>)> done)
{
    if (m_store < 0) {
        done(std::nullopt);
        return;
    }
    const SettingStore &store = m_candidates.at(m_store);
    const auto parse = store.parse;
    m_runner.run(this, store.program, store.readArgs,
        [done, parse](const CommandResult &r) { done(r.ok() ? parse(r.out) : std::nullopt); });
}

void SettingFlagBackend::setOn(bool on, Done done)
{
    if (m_store < 0) {
        done(ToggleOutcome::failed(QStringLiteral("no setting for this on this desktop")));
        return;
    }
    const SettingStore store = m_candidates.at(m_store);
    QPointer<SettingFlagBackend> self(this);
    m_runner.run(this, store.program, store.write(on), [self, store, on, done](const CommandResult &r) {
        if (!r.ok()) {
            done(ToggleOutcome::failed(store.program + QLatin1Char(' ') + r.describe()));
            return;
        }
        if (self && store.alsoWrite)
            for (const QStringList &args : store.alsoWrite(on))
                self->m_runner.run(self, store.program, args, [](const CommandResult &) {});
        done(ToggleOutcome::ok());
    });
}
