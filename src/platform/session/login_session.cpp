#include "platform/session/login_session.h"

#include "platform/installed.h"
#include "platform/session/logind_session.h"

LoginSession &LoginSession::shared()
{
    return Installed<LoginSession>::get("LoginSession");
}
