#include "platform/launcher/launcher_source.h"

#include "platform/activity/desktop_entries.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

LauncherSource::~LauncherSource() = default;

QString LauncherSource::launchFailureCause(const QString &desktopFile)
{
    const auto entry = DesktopEntries::read(desktopFile);
    if (!entry)
        return QStringLiteral("its desktop entry can't be read");
    const QString program = entry->execProgram;
    if (program.isEmpty())
        return QStringLiteral("its desktop entry names no program");
    const bool found = QDir::isAbsolutePath(program) ? QFileInfo(program).isExecutable()
                                                     : !QStandardPaths::findExecutable(program).isEmpty();
    if (!found)
        return QStringLiteral("%1 isn't installed").arg(QFileInfo(program).fileName());
    // The program is there: what else the entry asks for is a terminal to run it in.
    if (entry->terminal)
        return QStringLiteral("no terminal to run it in");
    return {};
}
