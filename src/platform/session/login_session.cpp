#include "platform/session/login_session.h"

#include "platform/session/logind_session.h"

LoginSession &LoginSession::shared()
{
    static auto *session = new LogindSession();
    return *session;
}
