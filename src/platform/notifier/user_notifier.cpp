#include "platform/notifier/user_notifier.h"
