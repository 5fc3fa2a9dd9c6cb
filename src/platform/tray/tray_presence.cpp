#include "platform/tray/tray_presence.h"

#include "platform/tray/status_notifier_presence.h"

TrayPresence &TrayPresence::shared()
{
    static auto *presence = new StatusNotifierPresence();
    return *presence;
}
