#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// A block inhibitor the login manager handed out: held while this object lives.
class SessionInhibitor
{
public:
    virtual ~SessionInhibitor() = default;
};

// The user's login session as the login manager sees it. Consumers take it by reference so
// tests can hand over FakeLoginSession.
class LoginSession : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the session's screen is locked, as far as known.
    [[nodiscard]] bool isLocked() const { return m_locked; }

    using InhibitDone = std::function<void(std::unique_ptr<SessionInhibitor> inhibitor, const QString &error)>;
    // Keeps the machine from idling and sleeping until the inhibitor handed to done is
    // destroyed. done runs later, on the caller's thread; a null inhibitor comes with an error.
    virtual void inhibitIdleAndSleep(const QString &why, InhibitDone done)
    {
        Q_UNUSED(why);
        done(nullptr, QStringLiteral("no login manager"));
    }

    // Asks the login manager to lock this session; done gets an empty string once the request
    // was accepted, or the error. Whether a locker really locked shows in lockedHint().
    virtual void lockSession(std::function<void(const QString &error)> done)
    {
        done(QStringLiteral("no login manager"));
    }

    // The session's LockedHint as read now (nothing when it cannot be read).
    virtual void readLockedHint(std::function<void(std::optional<bool> locked)> done) { done(std::nullopt); }

    // Whether the login manager answers, so that block inhibitors can be asked for.
    virtual void probeManager(std::function<void(bool answers)> done) { done(false); }
    // Whether the login manager knows this session, so that it can be asked to lock it.
    virtual void probeSession(std::function<void(bool known)> done) { done(false); }

signals:
    // The machine is about to sleep. Receivers save what they must right in the signal: the
    // sleep waits for them (a delay inhibitor is held until every receiver has returned).
    void aboutToSleep();
    // The machine woke from sleep; wall-clock dates may have moved on.
    void resumed();
    // The session's screen was locked (true) or unlocked (false).
    void lockedChanged(bool locked);

protected:
    // Back-ends report the lock state here; only a change is announced.
    void setLocked(bool locked)
    {
        if (locked == m_locked)
            return;
        m_locked = locked;
        Q_EMIT lockedChanged(locked);
    }

private:
    bool m_locked = false;
};
