#include "platform/tray/tray_presence.h"

#include "platform/installed.h"
#include "platform/tray/status_notifier_presence.h"

TrayPresence &TrayPresence::shared()
{
    return Installed<TrayPresence>::get("TrayPresence");
}
