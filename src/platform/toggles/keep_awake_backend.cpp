#include "platform/toggles/keep_awake_backend.h"

#include "platform/dbus/session_bus.h"
#include "platform/session/login_session.h"

#include <QDBusServiceWatcher>
#include <QPointer>

namespace {
const QString kWhy = QStringLiteral("Keep awake is on");
} // namespace

KeepAwakeBackend::KeepAwakeBackend(LoginSession &session, SessionBus &sessionBus, QObject *parent)
    : ToggleBackend(parent)
    , m_session(session)
    , m_screenSaver(sessionBus)
{
    // The screen saver's cookie went with the bus; while the toggle is on, the screen saver on
    // a bus that comes back is asked again.
    connect(&sessionBus, &SessionBus::gone, this, [this] {
        ++m_saverProbe;
        m_reinhibit = m_cookie.has_value() || m_reinhibit;
        m_cookie.reset();
        setAnswers(m_managerAnswers, false);
    });
    connect(&sessionBus, &SessionBus::back, this, [this] {
        followSaver();
        if (std::exchange(m_reinhibit, false))
            inhibitSaver(m_generation, [](bool, const QString &) {});
    });
    QPointer<KeepAwakeBackend> self(this);
    m_session.probeManager([self](bool answers) {
        if (self)
            self->setAnswers(answers, self->m_saverAnswers);
    });
    followSaver();
}

void KeepAwakeBackend::followSaver()
{
    delete m_saverWatcher;
    m_saverWatcher = new QDBusServiceWatcher(
        m_screenSaver.service().name, m_screenSaver.bus().connection(), QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_saverWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &KeepAwakeBackend::probeSaver);
    probeSaver();
}

void KeepAwakeBackend::probeSaver()
{
    const quint64 probe = ++m_saverProbe;
    m_screenSaver.probe(this, [this, probe](bool answers) {
        if (probe == m_saverProbe)
            setAnswers(m_managerAnswers, answers);
    });
}

void KeepAwakeBackend::setAnswers(bool manager, bool saver)
{
    const bool was = isAvailable();
    m_managerAnswers = manager;
    m_saverAnswers = saver;
    if (isAvailable() != was)
        Q_EMIT availableChanged(isAvailable());
}

KeepAwakeBackend::~KeepAwakeBackend()
{
    letGo(true);
}

void KeepAwakeBackend::release()
{
    ++m_generation;
    letGo(true);
}

void KeepAwakeBackend::letGo(bool wait)
{
    m_reinhibit = false;
    m_inhibitor.reset();
    if (const auto cookie = std::exchange(m_cookie, std::nullopt))
        m_screenSaver.uninhibit(*cookie, wait);
}

void KeepAwakeBackend::setOn(bool on, Done done)
{
    const quint64 generation = ++m_generation;
    if (!on) {
        letGo(false);
        done(ToggleOutcome::ok());
        return;
    }
    // Both answers are awaited; the switch worked when either holds.
    struct Pending
    {
        int left = 2;
        bool held = false;
        QStringList errors;
        Done done;
    };
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    auto answered = [pending](bool held, const QString &error) {
        pending->held = pending->held || held;
        if (!error.isEmpty())
            pending->errors << error;
        if (--pending->left == 0)
            pending->done(pending->held ? ToggleOutcome::ok()
                                        : ToggleOutcome::failed(pending->errors.join(QStringLiteral("; "))));
    };
    QPointer<KeepAwakeBackend> self(this);
    m_session.inhibitIdleAndSleep(
        kWhy, [self, generation, answered](std::unique_ptr<SessionInhibitor> inhibitor, const QString &error) {
            if (!self || generation != self->m_generation) {
                answered(false, QStringLiteral("switched again meanwhile"));
                return; // the stale inhibitor is destroyed here
            }
            const bool held = inhibitor != nullptr;
            if (held)
                self->m_inhibitor = std::move(inhibitor);
            answered(held, error.isEmpty() ? QString() : QStringLiteral("login manager: ") + error);
        });
    inhibitSaver(generation, answered);
}

void KeepAwakeBackend::inhibitSaver(quint64 generation, std::function<void(bool held, const QString &error)> answered)
{
    QPointer<KeepAwakeBackend> self(this);
    const quint64 bus = m_screenSaver.bus().generation();
    m_screenSaver.inhibit(
        this, kWhy, [self, generation, bus, answered](std::optional<uint> cookie, const QString &error) {
            if (!self || generation != self->m_generation || bus != self->m_screenSaver.bus().generation()) {
                if (cookie && self && bus == self->m_screenSaver.bus().generation())
                    self->m_screenSaver.uninhibit(*cookie);
                answered(false, QStringLiteral("switched again meanwhile"));
                return;
            }
            if (cookie)
                self->m_cookie = cookie;
            answered(cookie.has_value(), error.isEmpty() ? QString() : QStringLiteral("screen saver: ") + error);
        });
}
