/*
 * Sends a request either to the settings page or through prompt, re-read and apply, with the
 * result telling the caller whether to refresh.
 */
#include "today/access_request.h"

#include "core/debug_log.h"
#include "core/permission_prompting.h"

bool requestAccess(const AccessRequest &request)
{
    if (request.current != CalendarAccess::notDetermined) {
        PermissionPrompting::openSettings(request.anchor);
        return false;
    }
    // An empty prompt counts as nothing shown, whereas read and apply are called unchecked and
    // must be set.
    const bool prompted = request.prompt && request.prompt();
    const CalendarAccess status = request.read();
    request.apply(status);
    DebugLog::write(
        [&] { return request.logName + QStringLiteral(": status after request ") + QString::number(int(status)); });
    if (status == CalendarAccess::notDetermined && !prompted)
        PermissionPrompting::openSettings(request.anchor);
    return true;
}
