#pragma once

#include "platform/toggles/screen_saver_bus.h"
#include "platform/toggles/toggle_backend.h"

#include <memory>

class LoginSession;
class SessionInhibitor;

// Keeps the machine awake with the login manager's idle-and-sleep block inhibitor plus the
// screen saver's inhibit cookie. Every switch-on is a new generation: an inhibitor or cookie
// that arrives for an older one (the toggle went off, or off and on again) is let go at once.
// Nothing is held after release() or destruction.
class KeepAwakeBackend final : public ToggleBackend
{
    Q_OBJECT
public:
    KeepAwakeBackend(LoginSession &session, QDBusConnection sessionBus, QObject *parent = nullptr);
    ~KeepAwakeBackend() override;

    [[nodiscard]] bool isAvailable() const override { return true; }
    void readState(std::function<void(std::optional<bool>)> done) override { done(false); }
    void setOn(bool on, Done done) override;
    void release() override;

    [[nodiscard]] bool holdsInhibitor() const { return m_inhibitor != nullptr; }
    [[nodiscard]] bool holdsCookie() const { return m_cookie.has_value(); }

private:
    void letGo(bool wait);

    LoginSession &m_session;
    ScreenSaverBus m_screenSaver;
    quint64 m_generation = 0;
    std::unique_ptr<SessionInhibitor> m_inhibitor;
    std::optional<uint> m_cookie;
};
