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

signals:
    // The machine is about to sleep.
    void aboutToSleep();
    // The machine woke from sleep; wall-clock dates may have moved on.
    void resumed();
};
