#pragma once

#include <QObject>

// The user's login session as the login manager sees it. Consumers take it by reference so
// tests can hand over FakeLoginSession.
class LoginSession : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The login manager on the system bus, for the whole app.
    [[nodiscard]] static LoginSession &shared();

    // Whether the session's screen is locked, as far as known.
    [[nodiscard]] bool isLocked() const { return m_locked; }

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
