#include "platform/desktop/desktop_entries.h"

#include <QStandardPaths>

namespace DesktopEntries {

QString locate(const QString &id)
{
    const QString name = id.endsWith(QLatin1String(".desktop")) ? id : id + QStringLiteral(".desktop");
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, name);
}

} // namespace DesktopEntries
