#include "platform/session/login_session.h"
