#include "shelf/demo_shelf.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace DemoShelf {

Sources Sources::installed()
{
    Sources s;
#ifdef VELMORA_SOURCE_DIR
    s.projectRoot = QStringLiteral(VELMORA_SOURCE_DIR);
#endif
    s.installedDesktopFile
        = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("applications/velmora.desktop"));
    s.pictureFolders = {QStringLiteral("/usr/share/backgrounds"), QStringLiteral("/usr/share/wallpapers"),
        QStringLiteral("/usr/share/images/desktop-base")};
    return s;
}

QList<QUrl> urls(const Sources &sources)
{
    QStringList candidates;
    const QString desktopInProject = sources.projectRoot.isEmpty()
        ? QString()
        : sources.projectRoot + QStringLiteral("/resources/velmora.desktop");
    if (!sources.projectRoot.isEmpty()) {
        for (const char *file : {"resources/velmora.svg", "README.md", "CMakeLists.txt"})
            candidates.append(sources.projectRoot + QLatin1Char('/') + QLatin1String(file));
        candidates.append(desktopInProject);
    }
    if ((desktopInProject.isEmpty() || !QFileInfo(desktopInProject).isFile())
        && !sources.installedDesktopFile.isEmpty())
        candidates.append(sources.installedDesktopFile);
    for (const QString &folder : sources.pictureFolders) {
        QStringList pictures;
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QString suffix = entry.suffix().toLower();
            if (suffix == QLatin1String("jpg") || suffix == QLatin1String("png"))
                pictures.append(entry.fileName());
        }
        if (pictures.isEmpty())
            continue;
        std::sort(pictures.begin(), pictures.end());
        candidates.append(folder + QLatin1Char('/') + pictures.first());
        break;
    }
    QList<QUrl> out;
    for (const QString &path : candidates)
        if (QFileInfo(path).isFile() && out.size() < 6)
            out.append(QUrl::fromLocalFile(path));
    return out;
}

} // namespace DemoShelf
