#include "shelf/demo_shelf.h"

#include "core/debug_log.h"
#include "platform/paths/app_paths.h"
#include "shelf/shelf_store.h"
#include "shelf/shelf_text.h"

#include <QDir>
#include <QFileInfo>

namespace DemoShelf {

Sources Sources::installed()
{
    Sources s;
    const QString share = AppPaths::installedDataDir();
    if (!share.isEmpty()) {
        s.sampleFolder = share + QStringLiteral("/velmora/samples");
        s.installedDesktopFile = share + QStringLiteral("/applications/com.halvardon.Velmora.desktop");
    }
    s.pictureFolders = {QStringLiteral("/usr/share/backgrounds"), QStringLiteral("/usr/share/wallpapers"),
        QStringLiteral("/usr/share/images/desktop-base")};
    return s;
}

QList<QUrl> urls(const Sources &sources)
{
    QStringList candidates;
    if (!sources.sampleFolder.isEmpty())
        for (const QString &name : sampleNames)
            candidates.append(sources.sampleFolder + QLatin1Char('/') + name);
    if (!sources.installedDesktopFile.isEmpty())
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

void shelve(ShelfStore &store, const QList<QUrl> &files)
{
    DebugLog::write([&] {
        QStringList names;
        for (const QUrl &url : files)
            names << ShelfText::escaped(url.fileName());
        return QStringLiteral("shelf: demo files: %1").arg(names.join(QStringLiteral(", ")));
    });
    store.add(files);
}

} // namespace DemoShelf
