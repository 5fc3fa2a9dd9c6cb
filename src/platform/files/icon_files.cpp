#include "platform/files/icon_files.h"

#include "platform/files/file_key.h"
#include "platform/files/whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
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

} // namespace

struct ThemeCache::Index
{
    QList<ThemeFolder> folders; // in the order listed, at most kMaxThemeFolders
    QStringList inherits;
};

namespace {

// One pass over the lines; each folder listed is taken once.
ThemeCache::Index parseIndex(const QByteArray &index)
{
    ThemeCache::Index out;
    QString group;
    QHash<QString, ThemeFolder> byPath;
    QStringList order;
    QSet<QString> listed;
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
                for (const QString &listedName : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                    const QString d = listedName.trimmed();
                    if (!listed.contains(d)) {
                        listed.insert(d);
                        order << d;
                    }
                }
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
        if (out.folders.size() >= kMaxThemeFolders)
            break;
        if (d.contains(QLatin1String("..")) || d.startsWith(QLatin1Char('/')))
            continue; // a folder outside the theme
        if (auto it = byPath.constFind(d); it != byPath.cend() && it->size > 0)
            out.folders << *it;
    }
    return out;
}

struct Theme
{
    QStringList roots; // the theme's folder in each base that has it
    std::shared_ptr<const ThemeCache::Index> index;
};

// The theme's index.theme from the first base that has one; its folders are looked for in all.
std::optional<Theme> theme(const QString &name, const SearchPath &where, ThemeCache &themes)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return std::nullopt;
    Theme out;
    for (const QString &base : where.bases) {
        const QString root = base + QLatin1Char('/') + name;
        if (!QFileInfo(root).isDir())
            continue;
        out.roots << root;
        if (!out.index)
            out.index = themes.index(root + QStringLiteral("/index.theme"));
    }
    if (out.roots.isEmpty() || !out.index)
        return std::nullopt;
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
    for (const ThemeFolder &f : t.index->folders) {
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

struct ThemeCache::Private
{
    // A few dozen themes are installed at most; past this many the cache starts again.
    static constexpr qsizetype kMaxThemes = 64;
    struct Entry
    {
        FileKey key;
        std::shared_ptr<const Index> index;
    };
    mutable QMutex mutex;
    QHash<QString, Entry> entries;
    int parses = 0;
};

ThemeCache::ThemeCache()
    : d(std::make_unique<Private>())
{ }

ThemeCache::~ThemeCache() = default;

std::shared_ptr<const ThemeCache::Index> ThemeCache::index(const QString &path)
{
    const std::optional<FileKey> key = FileKey::of(path);
    if (!key)
        return nullptr;
    {
        const QMutexLocker lock(&d->mutex);
        if (const auto it = d->entries.constFind(path); it != d->entries.cend() && it->key == *key)
            return it->index;
    }
    // Read and parsed outside the lock: another thread's look-up of a parsed theme goes on.
    const WholeFile::Read read = WholeFile::read(path, kMaxIndexBytes);
    if (!read || read.bytes.isEmpty())
        return nullptr;
    auto index = std::make_shared<const Index>(parseIndex(read.bytes));
    const QMutexLocker lock(&d->mutex);
    ++d->parses;
    // Changed while it was read, it is parsed again next time: its key has changed since.
    if (key->settled()) {
        if (d->entries.size() >= Private::kMaxThemes && !d->entries.contains(path))
            d->entries.clear();
        d->entries.insert(path, {*key, index});
    }
    return index;
}

int ThemeCache::parses() const
{
    const QMutexLocker lock(&d->mutex);
    return d->parses;
}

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

QString find(const QString &name, const QString &themeName, int side, const SearchPath &where, ThemeCache &themes)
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
        if (const auto found = theme(t, where, themes)) {
            if (QString path = inTheme(name, *found, side); !path.isEmpty())
                return path;
            queue << found->index->inherits;
        }
    }
    if (const auto hicolor = theme(QStringLiteral("hicolor"), where, themes))
        if (QString path = inTheme(name, *hicolor, side); !path.isEmpty())
            return path;
    for (const QString &dir : where.fallbacks)
        for (const char *ext : kExtensions)
            if (const QString path = dir + QLatin1Char('/') + name + QLatin1String(ext); QFileInfo(path).exists())
                return path;
    return {};
}

Read read(const QString &nameOrPath, const QString &theme, int side, const SearchPath &where, ThemeCache &themes)
{
    Read out;
    out.path = QDir::isAbsolutePath(nameOrPath) ? nameOrPath : find(nameOrPath, theme, side, where, themes);
    if (out.path.isEmpty())
        return out;
    out.format = QFileInfo(out.path).suffix().toLower();
    if (WholeFile::Read file = WholeFile::read(out.path, kMaxIconBytes))
        out.bytes = std::move(file.bytes);
    return out;
}

} // namespace IconFiles
