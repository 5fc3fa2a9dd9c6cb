#pragma once

#include "platform/toggles/screen_saver_bus.h"
#include "platform/toggles/toggle_backend.h"

#include <QElapsedTimer>

class LoginSession;
class QTimer;

// Locks the screen: the login manager's Session.Lock, then the screen saver's Lock when the
// session does not report itself locked within a second (or at once when the first request
// fails). It counts as locked only when the session's LockedHint or the screen saver's active
// state turns true within 2 s of the request; never is the display turned off instead.
class LockScreenBackend final : public ToggleBackend
{
    Q_OBJECT
public:
    static constexpr int kVerifyMs = 2000;
    static constexpr int kFallbackAfterMs = 1000;
    static constexpr int kCheckEveryMs = 100;

    LockScreenBackend(LoginSession &session, QDBusConnection sessionBus, QObject *parent = nullptr);

    [[nodiscard]] bool isAvailable() const override { return true; }
    void trigger(const QString &target, Done done) override;

private:
    void askScreenSaver();
    void check();
    void finish(const ToggleOutcome &outcome);

    LoginSession &m_session;
    ScreenSaverBus m_screenSaver;
    QTimer *m_ticker = nullptr;
    QElapsedTimer m_since;
    Done m_done;
    bool m_askedScreenSaver = false;
    quint64 m_attempt = 0;
    QStringList m_errors;
};
