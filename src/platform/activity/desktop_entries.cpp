#include "platform/activity/desktop_entries.h"
#include "platform/files/whole_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

constexpr qint64 kReloadAfterMs = 60'000;
// An entry with every translation of its name takes tens of kilobytes.
constexpr qint64 kMaxEntryBytes = 1024 * 1024;

// The program of an Exec line as written, quotes removed.
QString firstExecWord(const QString &exec)
{
    QString word;
    bool quoted = false;
    for (const QChar c : exec) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (c.isSpace() && !quoted)
            break;
        word += c;
    }
    return word;
}

} // namespace

DesktopEntries::DesktopEntries(QStringList dataDirs)
    : m_dirs(dataDirs.isEmpty() ? defaultDataDirs() : std::move(dataDirs))
{ }

QStringList DesktopEntries::defaultDataDirs()
{
    QStringList dirs;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    dirs << home;
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &d : system.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs << d;
    return dirs;
}

std::optional<DesktopEntries::Entry> DesktopEntries::read(const QString &path, const QString &id)
{
    const WholeFile::Read file = WholeFile::read(path, kMaxEntryBytes);
    if (!file)
        return std::nullopt;
    Entry e;
    e.path = path;
    e.id = id.isEmpty() ? QFileInfo(path).completeBaseName() : id;
    bool inMain = false;
    bool hidden = false;
    bool application = false;
    // Name[de_DE] beats Name[de] beats Name.
    const QString locale = QLocale().name();
    const QString fullName = QStringLiteral("Name[%1]").arg(locale);
    const QString langName = QStringLiteral("Name[%1]").arg(locale.section(QLatin1Char('_'), 0, 0));
    QString localName;
    int localRank = 0;
    for (const QByteArray &raw : file.bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMain = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMain || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QStringLiteral("Name"))
            e.name = value;
        else if (key == fullName) {
            localName = value;
            localRank = 2;
        } else if (key == langName && localRank < 2) {
            localName = value;
            localRank = 1;
        } else if (key == QStringLiteral("TryExec"))
            e.tryExec = value;
        else if (key == QStringLiteral("Icon"))
            e.iconName = value;
        else if (key == QStringLiteral("StartupWMClass"))
            e.startupWMClass = value;
        else if (key == QStringLiteral("Exec")) {
            e.execProgram = firstExecWord(value);
            e.execName = QFileInfo(e.execProgram).fileName();
        } else if (key == QStringLiteral("Terminal"))
            e.terminal = value == QStringLiteral("true");
        else if (key == QStringLiteral("Hidden"))
            hidden = value == QStringLiteral("true");
        else if (key == QStringLiteral("Type"))
            application = value == QStringLiteral("Application");
    }
    if (!localName.isEmpty())
        e.name = localName;
    if (hidden || !application || e.name.isEmpty())
        return std::nullopt;
    return e;
}

QString DesktopEntries::pathForId(const QString &desktopId, const QStringList &dataDirs)
{
    QString id = desktopId;
    if (!id.endsWith(QLatin1String(".desktop")))
        id += QStringLiteral(".desktop");
    if (id.contains(QLatin1Char('/')))
        return {};
    // Each dash may stand for a subfolder: try the plain name first, then the folder splits.
    QStringList relative {id};
    for (qsizetype i = id.indexOf(QLatin1Char('-')); i > 0; i = id.indexOf(QLatin1Char('-'), i + 1)) {
        QString split = id;
        split[i] = QLatin1Char('/');
        relative << split;
    }
    for (const QString &dir : dataDirs)
        for (const QString &rel : std::as_const(relative)) {
            const QString path = dir + QStringLiteral("/applications/") + rel;
            if (QFileInfo(path).isFile())
                return path;
        }
    return {};
}

void DesktopEntries::load()
{
    m_entries.clear();
    m_byId.clear();
    for (const QString &dir : std::as_const(m_dirs)) {
        const QString root = dir + QStringLiteral("/applications");
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Entries in subfolders take the folder into their id: kde/foo.desktop is kde-foo.
            QString id = QDir(root).relativeFilePath(path);
            id.chop(8);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            const QString key = id.toLower();
            if (m_byId.contains(key))
                continue; // an earlier folder takes precedence
            if (auto e = read(path, id)) {
                m_byId.insert(key, m_entries.size());
                m_entries.append(*e);
            }
        }
    }
    m_loaded.start();
}

std::optional<DesktopEntries::Entry> DesktopEntries::match(
    const QString &applicationId, const QString &wmInstance, const QString &wmClass, const QString &program)
{
    if (!m_loaded.isValid())
        load();
    if (auto e = find(applicationId, wmInstance, wmClass, program))
        return e;
    if (m_loaded.elapsed() < kReloadAfterMs)
        return std::nullopt;
    load();
    return find(applicationId, wmInstance, wmClass, program);
}

std::optional<DesktopEntries::Entry> DesktopEntries::find(
    const QString &applicationId, const QString &wmInstance, const QString &wmClass, const QString &program) const
{
    if (!applicationId.isEmpty())
        if (auto it = m_byId.constFind(applicationId.toLower()); it != m_byId.cend())
            return m_entries.at(*it);
    const QStringList classes = {wmClass, wmInstance};
    for (const QString &c : classes) {
        if (c.isEmpty())
            continue;
        for (const Entry &e : m_entries)
            if (!e.startupWMClass.isEmpty() && e.startupWMClass.compare(c, Qt::CaseInsensitive) == 0)
                return e;
    }
    for (const QString &c : classes) {
        if (c.isEmpty())
            continue;
        if (auto it = m_byId.constFind(c.toLower()); it != m_byId.cend())
            return m_entries.at(*it);
    }
    if (!program.isEmpty())
        for (const Entry &e : m_entries)
            if (e.execName == program)
                return e;
    return std::nullopt;
}
