#include "platform/quiet/camera_use.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace CameraUse {

bool videoDeviceExists(const QString &devRoot)
{
    return !QDir(devRoot).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files).isEmpty();
}

bool heldByAnotherProcess(const QString &devRoot, const QString &procRoot, qint64 ownPid)
{
    const QStringList devices = QDir(devRoot).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    if (devices.isEmpty())
        return false;
    QSet<QString> paths;
    for (const QString &d : devices)
        paths.insert(devRoot + QLatin1Char('/') + d);
    if (ownPid < 0)
        ownPid = QCoreApplication::applicationPid();
    const QStringList pids = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool ok = false;
        const qint64 n = pid.toLongLong(&ok);
        if (!ok || n == ownPid)
            continue;
        const QString fdDir = procRoot + QLatin1Char('/') + pid + QStringLiteral("/fd");
        const QStringList fds = QDir(fdDir).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        for (const QString &fd : fds) {
            const QString target = QFileInfo(fdDir + QLatin1Char('/') + fd).symLinkTarget();
            if (paths.contains(target))
                return true;
        }
    }
    return false;
}

} // namespace CameraUse
