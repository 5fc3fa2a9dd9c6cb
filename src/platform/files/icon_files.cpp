#include "platform/files/icon_files.h"

#include "platform/files/whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <limits>
#include <optional>

namespace IconFiles {

namespace {

constexpr qint64 kMaxIndexBytes = 256 * 1024;
constexpr int kMaxInherited = 8;
constexpr const char *kExtensions[] = {".png", ".svg", ".xpm"};

struct ThemeFolder
{
    QString path; // relative to the theme's folder
    int size = 0;
    int minSize = 0;
    int maxSize = 0;
    bool scalable = false;
};

struct Theme
{
    QStringList roots; // the theme's folder in each base that has it
    QList<ThemeFolder> folders;
    QStringList inherits;
};

// The theme's index.theme from the first base that has one; its folders are looked for in all.
std::optional<Theme> theme(const QString &name, const SearchPath &where)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return std::nullopt;
    Theme out;
    QByteArray index;
    for (const QString &base : where.bases) {
        const QString root = base + QLatin1Char('/') + name;
        if (!QFileInfo(root).isDir())
            continue;
        out.roots << root;
        if (index.isEmpty())
            if (const WholeFile::Read read = WholeFile::read(root + QStringLiteral("/index.theme"), kMaxIndexBytes))
                index = read.bytes;
    }
    if (out.roots.isEmpty() || index.isEmpty())
        return std::nullopt;
    QString group;
    QHash<QString, ThemeFolder> byPath;
    QStringList order;
    for (const QByteArray &raw : index.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (group == QLatin1String("Icon Theme")) {
            if (key == QLatin1String("Directories") || key == QLatin1String("ScaledDirectories"))
                for (const QString &d : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                    if (!order.contains(d.trimmed()))
                        order << d.trimmed();
            if (key == QLatin1String("Inherits"))
                out.inherits = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
            continue;
        }
        ThemeFolder &f = byPath[group];
        f.path = group;
        if (key == QLatin1String("Size"))
            f.size = value.toInt();
        else if (key == QLatin1String("MinSize"))
            f.minSize = value.toInt();
        else if (key == QLatin1String("MaxSize"))
            f.maxSize = value.toInt();
        else if (key == QLatin1String("Type"))
            f.scalable = value == QLatin1String("Scalable");
    }
    for (const QString &d : std::as_const(order)) {
        if (d.contains(QLatin1String("..")) || d.startsWith(QLatin1Char('/')))
            continue; // a folder outside the theme
        if (auto it = byPath.constFind(d); it != byPath.cend() && it->size > 0)
            out.folders << *it;
    }
    return out;
}

// How far a folder's sizes are from side: 0 when it serves it.
int distance(const ThemeFolder &f, int side)
{
    if (f.scalable) {
        const int lo = f.minSize > 0 ? f.minSize : f.size;
        const int hi = f.maxSize > 0 ? f.maxSize : f.size;
        return side < lo ? lo - side : side > hi ? side - hi : 0;
    }
    return std::abs(f.size - side);
}

QString inTheme(const QString &name, const Theme &t, int side)
{
    QString best;
    int bestDistance = std::numeric_limits<int>::max();
    for (const ThemeFolder &f : t.folders) {
        const int d = distance(f, side);
        if (d >= bestDistance)
            continue;
        for (const QString &root : t.roots)
            for (const char *ext : kExtensions) {
                const QString path = root + QLatin1Char('/') + f.path + QLatin1Char('/') + name + QLatin1String(ext);
                if (QFileInfo(path).exists()) {
                    best = path;
                    bestDistance = d;
                    break;
                }
            }
        if (bestDistance == 0)
            break;
    }
    return best;
}

} // namespace

SearchPath SearchPath::system()
{
    SearchPath where;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    where.bases << home + QStringLiteral("/icons") << QDir::homePath() + QStringLiteral("/.icons");
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &d : system.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        where.bases << d + QStringLiteral("/icons");
    where.fallbacks << QStringLiteral("/usr/share/pixmaps");
    return where;
}

QString find(const QString &name, const QString &themeName, int side, const SearchPath &where)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return {};
    // The theme, what it inherits (breadth first, each once), then hicolor.
    QStringList queue {themeName};
    QSet<QString> seen;
    for (qsizetype i = 0; i < queue.size() && seen.size() < kMaxInherited; ++i) {
        const QString t = queue.at(i).trimmed();
        if (t.isEmpty() || seen.contains(t) || t == QLatin1String("hicolor"))
            continue;
        seen.insert(t);
        if (const auto found = theme(t, where)) {
            if (QString path = inTheme(name, *found, side); !path.isEmpty())
                return path;
            queue << found->inherits;
        }
    }
    if (const auto hicolor = theme(QStringLiteral("hicolor"), where))
        if (QString path = inTheme(name, *hicolor, side); !path.isEmpty())
            return path;
    for (const QString &dir : where.fallbacks)
        for (const char *ext : kExtensions)
            if (const QString path = dir + QLatin1Char('/') + name + QLatin1String(ext); QFileInfo(path).exists())
                return path;
    return {};
}

Read read(const QString &nameOrPath, const QString &theme, int side, const SearchPath &where)
{
    Read out;
    out.path = QDir::isAbsolutePath(nameOrPath) ? nameOrPath : find(nameOrPath, theme, side, where);
    if (out.path.isEmpty())
        return out;
    out.format = QFileInfo(out.path).suffix().toLower();
    if (WholeFile::Read file = WholeFile::read(out.path, kMaxIconBytes))
        out.bytes = std::move(file.bytes);
    return out;
}

} // namespace IconFiles
