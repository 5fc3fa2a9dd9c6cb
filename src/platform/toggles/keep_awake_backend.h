#pragma once

#include "platform/linux_backend.h"

#include "platform/toggles/screen_saver_bus.h"
#include "platform/toggles/toggle_backend.h"

#include <memory>

class LoginSession;
class QDBusServiceWatcher;
class SessionInhibitor;

// Keeps the machine awake with the login manager's idle-and-sleep block inhibitor plus the
// screen saver's inhibit cookie. Every switch-on is a new generation: an inhibitor or cookie
// that arrives for an older one (the toggle went off, or off and on again) is let go at once.
// Nothing is held after release() or destruction. Offered while the login manager or the screen
// saver answers: both are asked from construction on, the screen saver again whenever its name
// changes hands, and on every session bus that comes back (the cookie is asked for again there
// while the toggle is on).
class KeepAwakeBackend final : public ToggleBackend
{
    Q_OBJECT
public:
    KeepAwakeBackend(LoginSession &session, SessionBus &sessionBus, QObject *parent = nullptr);
    ~KeepAwakeBackend() override;

    [[nodiscard]] bool isAvailable() const override { return m_managerAnswers || m_saverAnswers; }
    [[nodiscard]] QString unavailableReason() const override
    {
        return QStringLiteral("no login manager or screen saver found");
    }
    void readState(std::function<void(std::optional<bool>)> done) override { done(false); }
    void setOn(bool on, Done done) override;
    void release() override;

    [[nodiscard]] bool holdsInhibitor() const { return m_inhibitor != nullptr; }
    [[nodiscard]] bool holdsCookie() const { return m_cookie.has_value(); }

private:
    void letGo(bool wait);
    // Watches the screen saver's name on the bus now, and asks it.
    void followSaver();
    void probeSaver();
    void inhibitSaver(quint64 generation, std::function<void(bool held, const QString &error)> answered);
    void setAnswers(bool manager, bool saver);

    LoginSession &m_session;
    ScreenSaverBus m_screenSaver;
    quint64 m_generation = 0;
    std::unique_ptr<SessionInhibitor> m_inhibitor;
    std::optional<uint> m_cookie;
    bool m_managerAnswers = false;
    bool m_saverAnswers = false;
    quint64 m_saverProbe = 0;
    QDBusServiceWatcher *m_saverWatcher = nullptr;
    bool m_reinhibit = false; // the cookie went with the bus while the toggle was on
};
