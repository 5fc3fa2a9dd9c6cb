#include "platform/toggles/mute_backend.h"

#include <QPointer>

namespace {

const QString kWpctl = QStringLiteral("wpctl");
const QString kPactl = QStringLiteral("pactl");
const QString kWpSink = QStringLiteral("@DEFAULT_AUDIO_SINK@");
const QString kPaSink = QStringLiteral("@DEFAULT_SINK@");

QProcessEnvironment cLocale()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return env;
}

} // namespace

MuteBackend::MuteBackend(CommandRunner runner, QObject *parent)
    : ToggleBackend(parent)
    , m_runner(std::move(runner))
{ }

bool MuteBackend::isAvailable() const
{
    return m_runner.has(kWpctl) || m_runner.has(kPactl);
}

std::optional<bool> MuteBackend::parseWpctl(const QByteArray &out)
{
    const QByteArray line = out.trimmed();
    if (!line.startsWith("Volume:"))
        return std::nullopt;
    return line.contains("[MUTED]");
}

std::optional<bool> MuteBackend::parsePactl(const QByteArray &out)
{
    const QByteArray line = out.trimmed();
    if (line == "Mute: yes")
        return true;
    if (line == "Mute: no")
        return false;
    return std::nullopt;
}

void MuteBackend::readState(std::function<void(std::optional<bool>)> done)
{
    QPointer<MuteBackend> self(this);
    auto viaPactl = [self, done] {
        if (!self || !self->m_runner.has(kPactl)) {
            done(std::nullopt);
            return;
        }
        self->m_runner.run(
            self, kPactl, {QStringLiteral("get-sink-mute"), kPaSink},
            [done](const CommandResult &r) { done(r.ok() ? parsePactl(r.out) : std::nullopt); }, 10000, cLocale());
    };
    if (!m_runner.has(kWpctl)) {
        viaPactl();
        return;
    }
    m_runner.run(this, kWpctl, {QStringLiteral("get-volume"), kWpSink}, [done, viaPactl](const CommandResult &r) {
        if (const auto muted = r.ok() ? parseWpctl(r.out) : std::nullopt)
            done(muted);
        else
            viaPactl();
    });
}

void MuteBackend::setOn(bool on, Done done)
{
    if (!m_runner.has(kWpctl)) {
        setWithPactl(on, std::move(done), {});
        return;
    }
    QPointer<MuteBackend> self(this);
    m_runner.run(this, kWpctl, {QStringLiteral("set-mute"), kWpSink, on ? QStringLiteral("1") : QStringLiteral("0")},
        [self, on, done](const CommandResult &r) {
            if (r.ok())
                done(ToggleOutcome::ok());
            else if (self)
                self->setWithPactl(on, done, QStringLiteral("wpctl ") + r.describe());
        });
}

void MuteBackend::setWithPactl(bool on, Done done, const QString &earlier)
{
    if (!m_runner.has(kPactl)) {
        done(ToggleOutcome::failed(earlier.isEmpty() ? QStringLiteral("no mixer tool") : earlier));
        return;
    }
    m_runner.run(
        this, kPactl, {QStringLiteral("set-sink-mute"), kPaSink, on ? QStringLiteral("1") : QStringLiteral("0")},
        [done, earlier](const CommandResult &r) {
            if (r.ok())
                done(ToggleOutcome::ok());
            else
                done(ToggleOutcome::failed((earlier.isEmpty() ? QString() : earlier + QStringLiteral("; "))
                    + QStringLiteral("pactl ") + r.describe()));
        },
        10000, cLocale());
}
