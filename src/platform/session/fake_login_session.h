#pragma once

#include "platform/session/login_session.h"

// A login session that sleeps, wakes and locks when a test says so.
class FakeLoginSession final : public LoginSession
{
    Q_OBJECT
public:
    using LoginSession::LoginSession;

    void sleep() { Q_EMIT aboutToSleep(); }
    void wake() { Q_EMIT resumed(); }
    void lock(bool locked) { setLocked(locked); }
};
