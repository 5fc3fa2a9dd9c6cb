#pragma once

#include "platform/session/login_session.h"

#include <memory>

// A login session that sleeps, wakes, hands out inhibitors and locks when a test says so.
class FakeLoginSession final : public LoginSession
{
    Q_OBJECT
public:
    using LoginSession::LoginSession;

    void sleep() { Q_EMIT aboutToSleep(); }
    void wake() { Q_EMIT resumed(); }
    void lock(bool locked) { setLocked(locked); }

    // Inhibitors handed out and not yet released.
    [[nodiscard]] int heldInhibitors() const { return *m_held; }
    // The next requests fail with this error (empty: they succeed).
    QString inhibitError;
    QString lockError;
    // What readLockedHint answers; a successful lockSession sets it when lockTakes is true.
    std::optional<bool> lockedHint = false;
    bool lockTakes = true;
    int lockRequests = 0;
    // What the probes answer.
    bool managerAnswers = true;
    bool sessionKnown = true;

    void inhibitIdleAndSleep(const QString &, InhibitDone done) override
    {
        if (!inhibitError.isEmpty()) {
            done(nullptr, inhibitError);
            return;
        }
        ++*m_held;
        done(std::make_unique<Held>(m_held), {});
    }
    void lockSession(std::function<void(const QString &)> done) override
    {
        ++lockRequests;
        if (lockError.isEmpty() && lockTakes)
            lockedHint = true;
        done(lockError);
    }
    void readLockedHint(std::function<void(std::optional<bool>)> done) override { done(lockedHint); }
    void probeManager(std::function<void(bool)> done) override { done(managerAnswers); }
    void probeSession(std::function<void(bool)> done) override { done(sessionKnown); }

private:
    struct Held final : SessionInhibitor
    {
        explicit Held(std::shared_ptr<int> counter)
            : count(std::move(counter))
        { }
        ~Held() override { --*count; }
        std::shared_ptr<int> count;
    };
    std::shared_ptr<int> m_held = std::make_shared<int>(0);
};
