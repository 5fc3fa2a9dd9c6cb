/*
 * Names the application behind a window by looking it up in an index of the .desktop files below
 * the data folders. match() drives it: scan() walks the folders in order of precedence and fills
 * the index through read(), which takes parsed files from one cache shared by the whole process,
 * and find() then searches that index. With a loaded callback the scan runs on the worker and its
 * result comes back through m_receiver; without one match() scans in place. An index is not
 * changed once built: a later reading replaces it whole.
 */
#include "platform/activity/desktop_entries.h"
#include "platform/clock/clock.h"
#include "platform/files/file_key.h"
#include "platform/files/whole_file.h"
#include "platform/worker/area_worker.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <mutex>

#include <sys/stat.h>

namespace {

// Counted from when the last index came in and looked at only after a miss: windows that match
// keep using the index, however old it is.
constexpr qint64 kReloadAfterMs = 60'000;

// The program of an Exec line as written, quotes removed.
QString firstExecWord(const QString &exec)
{
    // Quotes only decide whether a space ends the word: "/opt/My App/run" --new gives /opt/My
    // App/run. The caller passes a trimmed value, since a leading space would end the word at
    // once.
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

DesktopEntries::DesktopEntries(Clock &clock, QStringList dataDirs, std::function<void()> loaded)
    : m_clock(clock)
    , m_dirs(dataDirs.isEmpty() ? defaultDataDirs() : std::move(dataDirs))
    , m_onLoaded(std::move(loaded))
    , m_stop(std::make_shared<std::atomic<bool>>(false))
{
    // match() takes the worker's presence as the sign to read in the background, so both objects
    // exist only with a callback.
    if (m_onLoaded) {
        m_worker = std::make_unique<AreaWorker>(QStringLiteral("com.halvardon.velmora.desktop-entries"));
        m_receiver = std::make_unique<QObject>();
    }
}

DesktopEntries::~DesktopEntries()
{
    // A reading still running stops at its next file; the worker's end waits for it.
    *m_stop = true;
    // The result handler uses this object and is bound to the receiver, so the receiver goes
    // first, while the other members are still there.
    m_receiver.reset();
    m_worker.reset();
}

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

namespace {

// A value cut at the limit, never inside a UTF-8 sequence.
QByteArrayView capped(QByteArrayView value)
{
    if (value.size() <= DesktopEntries::kMaxValueBytes)
        return value;
    qsizetype end = DesktopEntries::kMaxValueBytes;
    // With the limit at 4096 and a three-byte character starting at 4095, value[4096] is a
    // continuation byte, so end steps back to 4095 and the whole character is dropped.
    while (end > 0 && (quint8(value[end]) & 0xC0) == 0x80)
        --end;
    return value.first(end);
}

QStringList listOf(QByteArrayView value)
{
    QStringList items;
    qsizetype from = 0;
    while (from < value.size() && items.size() < DesktopEntries::kMaxListItems) {
        qsizetype end = value.indexOf(';', from);
        if (end < 0)
            end = value.size();
        // Empty parts are passed over and do not count towards the limit: "A;;B;" gives A and B.
        if (end > from)
            items << QString::fromUtf8(value.sliced(from, end - from));
        from = end + 1;
    }
    return items;
}

std::optional<DesktopEntries::Entry> parse(const QByteArray &bytes, const QString &path)
{
    DesktopEntries::Entry e;
    e.path = path;
    e.id = QFileInfo(path).completeBaseName();
    bool inMain = false;
    bool hidden = false;
    bool application = false;
    // Name[de_DE] beats Name[de] beats Name.
    const QByteArray locale = QLocale().name().toUtf8();
    const QByteArray fullName = "Name[" + locale + ']';
    const QByteArray langName = "Name[" + locale.split('_').value(0) + ']';
    QString localName;
    int localRank = 0;
    const QByteArrayView all(bytes);
    for (qsizetype from = 0; from < all.size();) {
        qsizetype end = all.indexOf('\n', from);
        if (end < 0)
            end = all.size();
        const QByteArrayView line = all.sliced(from, end - from).trimmed();
        from = end + 1;
        if (line.startsWith('[')) {
            // Other groups, such as desktop actions, have Name and Exec keys of their own that
            // must not overwrite the application's.
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArrayView key = line.first(eq).trimmed();
        const QByteArrayView raw = line.sliced(eq + 1).trimmed();
        const auto value = [raw] { return QString::fromUtf8(capped(raw)); };
        if (key == "Name")
            e.name = value();
        else if (key == fullName) {
            localName = value();
            // The rank makes the order of the lines irrelevant: for de_DE, a Name[de] found after
            // Name[de_DE] is left aside.
            localRank = 2;
        } else if (key == langName && localRank < 2) {
            localName = value();
            localRank = 1;
        } else if (key == "TryExec")
            e.tryExec = value();
        else if (key == "Icon")
            e.iconName = value();
        else if (key == "StartupWMClass")
            e.startupWMClass = value();
        else if (key == "Exec") {
            e.execProgram = firstExecWord(value());
            e.execName = QFileInfo(e.execProgram).fileName();
        } else if (key == "Terminal")
            e.terminal = raw == "true";
        else if (key == "Categories")
            e.categories = listOf(capped(raw));
        else if (key == "Hidden")
            hidden = raw == "true";
        else if (key == "Type")
            application = raw == "Application";
    }
    // Applied after the loop, so a plain Name further down cannot replace the translation; an
    // empty translation leaves the plain name.
    if (!localName.isEmpty())
        e.name = localName;
    if (hidden || !application || e.name.isEmpty())
        return std::nullopt;
    return e;
}

// One parsed copy per file for the whole process, shared by every reader on any thread.
class ParsedFiles
{
public:
    static ParsedFiles &instance()
    {
        static ParsedFiles files;
        return files;
    }

    std::optional<DesktopEntries::Entry> read(const QString &path)
    {
        // Taken before the bytes are read: if the file changes in between, the copy is stored
        // under the older key and the next lookup parses the file again.
        const std::optional<FileKey> key = FileKey::of(path);
        if (key) {
            const std::lock_guard lock(m_mutex);
            if (auto it = m_files.constFind(path); it != m_files.cend() && it->key == *key)
                return it->entry;
        }
        const WholeFile::Read file = WholeFile::read(path, DesktopEntries::kMaxEntryBytes);
        std::optional<DesktopEntries::Entry> entry = file ? parse(file.bytes, path) : std::nullopt;
        // A file changed within the file system's time stamp granularity may change again
        // unnoticed: such a recent one is not kept.
        if (key && file && key->settled()) {
            const std::lock_guard lock(m_mutex);
            // Emptied whole when full, which only costs parsing files again; checking before the
            // insert keeps the map at kMaxFiles or less.
            if (m_files.size() >= kMaxFiles)
                m_files.clear();
            m_files.insert(path, {*key, entry});
        }
        return entry;
    }
    qsizetype size()
    {
        const std::lock_guard lock(m_mutex);
        return m_files.size();
    }

private:
    static constexpr qsizetype kMaxFiles = 8192;
    struct Parsed
    {
        FileKey key;
        // Empty when the file is no usable entry; that is kept too, so such a file is not parsed
        // again while unchanged.
        std::optional<DesktopEntries::Entry> entry;
    };
    std::mutex m_mutex;
    QHash<QString, Parsed> m_files;
};

} // namespace

std::optional<DesktopEntries::Entry> DesktopEntries::read(const QString &path, const QString &id)
{
    std::optional<Entry> e = ParsedFiles::instance().read(path);
    // The id goes into the returned copy only; the cached one keeps the id from the file name,
    // whatever id the next caller brings.
    if (e && !id.isEmpty())
        e->id = id;
    return e;
}

qsizetype DesktopEntries::cachedFiles()
{
    return ParsedFiles::instance().size();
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
    // Folders are the outer loop, so a split name in an earlier folder wins over the plain name in
    // a later one.
    for (const QString &dir : dataDirs)
        for (const QString &rel : std::as_const(relative)) {
            const QString path = dir + QStringLiteral("/applications/") + rel;
            if (QFileInfo(path).isFile())
                return path;
        }
    return {};
}

DesktopEntries::Index DesktopEntries::scan(const QStringList &dirs, const std::atomic<bool> *stop)
{
    Index index;
    for (const QString &dir : dirs) {
        const QString root = dir + QStringLiteral("/applications");
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Leaves a partial index, which is acceptable only because the flag is set when the
            // owner is being destroyed.
            if (stop && *stop)
                return index;
            const QString path = it.next();
            // Entries in subfolders take the folder into their id: kde/foo.desktop is kde-foo.
            QString id = QDir(root).relativeFilePath(path);
            // Drops ".desktop", eight characters, which the name filter has ensured is there.
            id.chop(8);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            const QString key = id.toLower();
            if (index.byId.contains(key))
                continue; // an earlier folder takes precedence
            if (auto e = read(path, id)) {
                // The size before the append is the new entry's position, so the insert has to
                // come first.
                index.byId.insert(key, index.entries.size());
                index.entries.append(*e);
            }
        }
    }
    return index;
}

void DesktopEntries::startLoading()
{
    // One reading at a time: its result will answer the later callers too.
    if (m_loading)
        return;
    m_loading = true;
    // The job works on its own copies of the folder list and the stop flag's pointer and does not
    // touch this object.
    m_worker->run<std::shared_ptr<const Index>>(
        [dirs = m_dirs, stop = m_stop] { return std::make_shared<const Index>(scan(dirs, stop.get())); },
        m_receiver.get(),
        [this](std::shared_ptr<const Index> index) {
            // The callback comes last because it may lead straight back into match(), which must
            // then find the new index, its fresh time and no reading under way.
            m_loading = false;
            m_index = std::move(index);
            m_loadedAt = m_clock.monotonicMs();
            m_onLoaded();
        });
}

std::optional<DesktopEntries::Entry> DesktopEntries::match(
    const QString &applicationId, const QString &wmInstance, const QString &wmClass, const QString &program)
{
    if (m_worker) {
        if (!m_index) {
            startLoading();
            return std::nullopt;
        }
        if (auto e = find(applicationId, wmInstance, wmClass, program))
            return e;
        // The old index stays in use while the new reading runs; this call still answers nothing,
        // and the callback tells the caller to ask again.
        if (m_clock.monotonicMs() - m_loadedAt >= kReloadAfterMs)
            startLoading();
        return std::nullopt;
    }
    if (!m_index) {
        m_index = std::make_shared<const Index>(scan(m_dirs, nullptr));
        m_loadedAt = m_clock.monotonicMs();
    }
    if (auto e = find(applicationId, wmInstance, wmClass, program))
        return e;
    // Also stops a second scan right after the first one above, when the index is only moments
    // old.
    if (m_clock.monotonicMs() - m_loadedAt < kReloadAfterMs)
        return std::nullopt;
    m_index = std::make_shared<const Index>(scan(m_dirs, nullptr));
    m_loadedAt = m_clock.monotonicMs();
    return find(applicationId, wmInstance, wmClass, program);
}

// Needs m_index to be set, which match() sees to. The tests run from the most specific evidence to
// the least, and the first hit wins.
std::optional<DesktopEntries::Entry> DesktopEntries::find(
    const QString &applicationId, const QString &wmInstance, const QString &wmClass, const QString &program) const
{
    if (!applicationId.isEmpty())
        if (auto it = m_index->byId.constFind(applicationId.toLower()); it != m_index->byId.cend())
            return m_index->entries.at(*it);
    const QStringList classes = {wmClass, wmInstance};
    for (const QString &c : classes) {
        if (c.isEmpty())
            continue;
        for (const Entry &e : m_index->entries)
            if (!e.startupWMClass.isEmpty() && e.startupWMClass.compare(c, Qt::CaseInsensitive) == 0)
                return e;
    }
    // Both class names have been tried against StartupWMClass by now, so an entry that declares
    // its class beats one whose id merely looks like it.
    for (const QString &c : classes) {
        if (c.isEmpty())
            continue;
        if (auto it = m_index->byId.constFind(c.toLower()); it != m_index->byId.cend())
            return m_index->entries.at(*it);
    }
    // Several entries may start the same program; the one from the earliest folder is taken, as
    // entries are in order of precedence.
    if (!program.isEmpty())
        for (const Entry &e : m_index->entries)
            if (e.execName == program)
                return e;
    return std::nullopt;
}
