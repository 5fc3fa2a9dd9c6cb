#include "platform/toggles/lock_screen_backend.h"

#include "platform/session/login_session.h"

#include <QPointer>
#include <QTimer>

LockScreenBackend::LockScreenBackend(LoginSession &session, QDBusConnection sessionBus, QObject *parent)
    : ToggleBackend(parent)
    , m_session(session)
    , m_screenSaver(std::move(sessionBus))
{
    m_ticker = new QTimer(this);
    m_ticker->setInterval(kCheckEveryMs);
    connect(m_ticker, &QTimer::timeout, this, &LockScreenBackend::check);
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
    m_since.start();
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
    m_screenSaver.lock(this, [self, attempt](const QString &error) {
        if (self && attempt == self->m_attempt && !error.isEmpty())
            self->m_errors << QStringLiteral("screen saver: ") + error;
    });
}

void LockScreenBackend::check()
{
    if (!m_done)
        return;
    if (m_since.elapsed() >= kVerifyMs) {
        m_errors.prepend(QStringLiteral("no screen locker answered"));
        finish(ToggleOutcome::failed(m_errors.join(QStringLiteral("; "))));
        return;
    }
    if (m_since.elapsed() >= kFallbackAfterMs)
        askScreenSaver();
    const quint64 attempt = m_attempt;
    QPointer<LockScreenBackend> self(this);
    auto locked = [self, attempt](std::optional<bool> on) {
        if (self && attempt == self->m_attempt && self->m_done && on.value_or(false))
            self->finish(ToggleOutcome::ok());
    };
    m_session.readLockedHint(locked);
    m_screenSaver.readActive(this, locked);
}

void LockScreenBackend::finish(const ToggleOutcome &outcome)
{
    m_ticker->stop();
    ++m_attempt;
    if (auto done = std::exchange(m_done, nullptr))
        done(outcome);
}
