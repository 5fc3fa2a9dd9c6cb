#include "platform/camera/camera_access.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace CameraAccess {

CameraAuthorization check(const QString &defaultNode, const QString &devRoot)
{
    QString node = defaultNode;
    if (node.isEmpty() || !QFile::exists(node)) {
        const QStringList nodes
            = QDir(devRoot).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files, QDir::Name);
        if (nodes.isEmpty())
            return CameraAuthorization::authorized;
        node = devRoot + QLatin1Char('/') + nodes.first();
    }
    const QByteArray path = QFile::encodeName(node);
    if (::access(path.constData(), R_OK | W_OK) == 0)
        return CameraAuthorization::authorized;
    return errno == EACCES ? CameraAuthorization::denied : CameraAuthorization::authorized;
}

} // namespace CameraAccess
