#include "settings/updater.h"

#include "settings/app_info.h"
#include "settings/update_notice.h"

namespace Updater {

QString versionString()
{
    const QString shortVersion = AppInfo::shortVersion();
    const QString build = AppInfo::buildText();
    return (shortVersion.isEmpty() ? QStringLiteral("dev") : shortVersion) + QStringLiteral(" (")
        + (build.isEmpty() ? QStringLiteral("0") : build) + u')';
}

bool canCheckForUpdates()
{
    return AppInfo::isAdHocBuild();
}

void checkForUpdates()
{
    if (canCheckForUpdates())
        UpdateNotice::shared().check(true);
}

} // namespace Updater
