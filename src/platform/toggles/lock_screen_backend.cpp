#include "platform/toggles/lock_screen_backend.h"

#include "platform/clock/clock.h"
#include "platform/dbus/session_bus.h"
#include "platform/session/login_session.h"

#include <QDBusServiceWatcher>
#include <QPointer>

#include <algorithm>

LockScreenBackend::LockScreenBackend(LoginSession &session, SessionBus &sessionBus, Clock &clock, QObject *parent)
    : ToggleBackend(parent)
    , m_session(session)
    , m_bus(sessionBus)
    , m_clock(clock)
{
    m_ticker = clock.createTimer(this);
    m_ticker->setSingleShot(false);
    m_ticker->setInterval(kCheckEveryMs);
    connect(m_ticker, &ClockTimer::timeout, this, &LockScreenBackend::check);

    for (const ScreenSaverBus::Service &service :
        QList {ScreenSaverBus::freedesktop()} + ScreenSaverBus::desktopLockers()) {
        m_savers.append(ScreenSaverBus(sessionBus, service));
        m_answers.append(false);
        m_probes.append(0);
    }
    // The screen savers went with the bus; those on a bus that comes back are asked again.
    connect(&sessionBus, &SessionBus::gone, this, [this] {
        changeAvailability([this] {
            for (int i = 0; i < m_savers.size(); ++i) {
                ++m_probes[i];
                m_answers[i] = false;
            }
        });
    });
    connect(&sessionBus, &SessionBus::back, this, &LockScreenBackend::followSavers);
    QPointer<LockScreenBackend> self(this);
    m_session.probeSession([self](bool known) {
        if (self)
            self->changeAvailability([&] { self->m_sessionKnown = known; });
    });
    followSavers();
}

void LockScreenBackend::followSavers()
{
    delete m_watcher;
    m_watcher = new QDBusServiceWatcher(QString(), m_bus.connection(), QDBusServiceWatcher::WatchForOwnerChange, this);
    for (const ScreenSaverBus &saver : std::as_const(m_savers))
        m_watcher->addWatchedService(saver.service().name);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this](const QString &name) {
        for (int i = 0; i < m_savers.size(); ++i)
            if (m_savers[i].service().name == name)
                probeSaver(i);
    });
    for (int i = 0; i < m_savers.size(); ++i)
        probeSaver(i);
}

void LockScreenBackend::probeSaver(int index)
{
    const quint64 probe = ++m_probes[index];
    m_savers[index].probe(this, [this, index, probe](bool answers) {
        if (probe == m_probes.value(index))
            changeAvailability([&] { m_answers[index] = answers; });
    });
}

void LockScreenBackend::changeAvailability(const std::function<void()> &change)
{
    const bool was = isAvailable();
    change();
    if (isAvailable() != was)
        Q_EMIT availableChanged(isAvailable());
}

int LockScreenBackend::locker() const
{
    return int(m_answers.indexOf(true));
}

ScreenSaverBus &LockScreenBackend::saver()
{
    return m_savers[std::max(locker(), 0)];
}

QString LockScreenBackend::screenSaver() const
{
    return locker() >= 0 ? m_savers[locker()].service().name : QString();
}

void LockScreenBackend::trigger(const QString &, Done done)
{
    if (m_done) // a lock is being checked already: this tap joins it
    {
        auto earlier = std::move(m_done);
        m_done = [earlier, done](const ToggleOutcome &o) {
            earlier(o);
            done(o);
        };
        return;
    }
    m_done = std::move(done);
    m_askedScreenSaver = false;
    m_errors.clear();
    const quint64 attempt = ++m_attempt;
    m_since = m_clock.monotonicMs();
    QPointer<LockScreenBackend> self(this);
    m_session.lockSession([self, attempt](const QString &error) {
        if (!self || attempt != self->m_attempt)
            return;
        if (!error.isEmpty()) {
            self->m_errors << QStringLiteral("login manager: ") + error;
            self->askScreenSaver();
        }
    });
    m_ticker->start();
}

void LockScreenBackend::askScreenSaver()
{
    if (m_askedScreenSaver)
        return;
    m_askedScreenSaver = true;
    const quint64 attempt = m_attempt;
    QPointer<LockScreenBackend> self(this);
    saver().lock(this, [self, attempt](const QString &error) {
        if (self && attempt == self->m_attempt && !error.isEmpty())
            self->m_errors << QStringLiteral("screen saver: ") + error;
    });
}

void LockScreenBackend::check()
{
    if (!m_done)
        return;
    const qint64 elapsed = m_clock.monotonicMs() - m_since;
    if (elapsed >= kVerifyMs) {
        m_errors.prepend(QStringLiteral("no screen locker answered"));
        finish(ToggleOutcome::failed(m_errors.join(QStringLiteral("; "))));
        return;
    }
    if (elapsed >= kFallbackAfterMs)
        askScreenSaver();
    const quint64 attempt = m_attempt;
    QPointer<LockScreenBackend> self(this);
    auto locked = [self, attempt](std::optional<bool> on) {
        if (self && attempt == self->m_attempt && self->m_done && on.value_or(false))
            self->finish(ToggleOutcome::ok());
    };
    m_session.readLockedHint(locked);
    saver().readActive(this, locked);
}

void LockScreenBackend::finish(const ToggleOutcome &outcome)
{
    m_ticker->stop();
    ++m_attempt;
    if (auto done = std::exchange(m_done, nullptr))
        done(outcome);
}
