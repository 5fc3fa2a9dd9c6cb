#include "settings/updater.h"

#include "settings/app_info.h"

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

} // namespace Updater
