#pragma once

#include "platform/linux_backend.h"

#include "platform/toggles/screen_saver_bus.h"
#include "platform/toggles/toggle_backend.h"

class Clock;
class ClockTimer;
class LoginSession;
class QDBusServiceWatcher;

// Locks the screen: the login manager's Session.Lock, then the screen saver's Lock when the
// session does not report itself locked within a second (or at once when the first request
// fails). It counts as locked only when the session's LockedHint or the screen saver's active
// state turns true within 2 s of the request; never is the display turned off instead.
// The screen saver is the first that answers of org.freedesktop.ScreenSaver and the desktops'
// own. Offered while the login manager knows the session or a screen saver answers: both are
// asked from construction on, a screen saver again whenever its name changes hands, and every
// one of them on a session bus that comes back.
class LockScreenBackend final : public ToggleBackend
{
    Q_OBJECT
public:
    static constexpr int kVerifyMs = 2000;
    static constexpr int kFallbackAfterMs = 1000;
    static constexpr int kCheckEveryMs = 100;

    // clock: times the check of each lock.
    LockScreenBackend(LoginSession &session, SessionBus &sessionBus, Clock &clock, QObject *parent = nullptr);

    [[nodiscard]] bool isAvailable() const override { return m_sessionKnown || locker() >= 0; }
    [[nodiscard]] QString unavailableReason() const override { return QStringLiteral("no screen locker found"); }
    void trigger(const QString &target, Done done) override;

    // The screen saver a lock falls back to: its bus name, empty while none answers.
    [[nodiscard]] QString screenSaver() const;

private:
    // Watches the screen savers' names on the bus now, and asks each.
    void followSavers();
    void askScreenSaver();
    void check();
    void finish(const ToggleOutcome &outcome);
    void probeSaver(int index);
    // The first screen saver that answered, -1 when none has.
    [[nodiscard]] int locker() const;
    // The one a lock uses: the locker, else the freedesktop one.
    [[nodiscard]] ScreenSaverBus &saver();
    void changeAvailability(const std::function<void()> &change);

    LoginSession &m_session;
    SessionBus &m_bus;
    Clock &m_clock;
    QDBusServiceWatcher *m_watcher = nullptr;
    QList<ScreenSaverBus> m_savers;
    QList<bool> m_answers;
    QList<quint64> m_probes;
    bool m_sessionKnown = false;
    ClockTimer *m_ticker = nullptr;
    qint64 m_since = 0; // when the lock was asked for, on the clock's monotonic time
    Done m_done;
    bool m_askedScreenSaver = false;
    quint64 m_attempt = 0;
    QStringList m_errors;
};
