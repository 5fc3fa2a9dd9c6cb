/*
 * Serves calendars and to-dos out of a folder of .ics files and writes to-do changes back to it.
 * Each request becomes a job on the worker, where a single FolderScanner lists the calendars,
 * loads their files through a cache and builds the answer. The backend object keeps the folder
 * watches and a timer that gathers their signals into one changed(). A fetch of events also
 * reports files that it had to read again. The scanner's cache is not locked, so it must be
 * reached from worker jobs alone.
 */
#include "platform/calendar/folder_calendar_backend.h"
#include "platform/files/whole_file.h"

#include "platform/calendar/ical_file.h"
#include "platform/files/inotify_folder_watch.h"
#include "platform/worker/area_worker.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <algorithm>

#include <sys/stat.h>

namespace {

// One calendar as seen by a single look at the disk. calendars() builds the list anew each time,
// so nothing here outlives the job that asked for it.
struct CalendarDir
{
    // The name of the folder holding the files. It is also the part before the first slash in a
    // to-do's identifier.
    QString id;
    QString path;
    QString title;
    QString color;
    QStringList files; // absolute paths of its .ics files, in name order
};

// Years of a busy calendar exported as one file take a few megabytes.
constexpr qint64 kMaxCalendarBytes = 32 * 1024 * 1024;

// What was learned from one file, good for as long as its size and modification time stay the
// same. A file that failed to read or parse is kept too, so its failure is logged once for each
// state of the file and not at every fetch.
struct CachedFile
{
    qint64 size = -1;
    qint64 modifiedNs = 0;
    std::shared_ptr<IcalFile> file; // null when the file could not be read
    QDate day; // the day `events` were expanded for
    QList<CalendarEvent> events;
    // The title and colour that `events` were expanded with. They can come from files beside the
    // .ics file and so change while it does not.
    QString contextKey;
    bool saidCut = false; // repeats cut short by the work bound were logged
};

// A failed read gives an empty text, which the callers treat as no value given.
QString readSmallText(const QString &path)
{
    constexpr qint64 kMaxBytes = 4096; // a colour, a name
    const WholeFile::Read read = WholeFile::read(path, kMaxBytes);
    return read ? QString::fromUtf8(read.bytes).trimmed() : QString();
}

QString colorFromFile(const QString &path)
{
    QString c = readSmallText(path);
    // Only the leading # and the length are tested. Of nine characters the last two are cut off,
    // so #FF8800CC gives #ff8800. Anything else gives an empty colour, and calendars() then looks
    // inside the .ics files.
    if (c.startsWith(QLatin1Char('#')) && (c.size() == 7 || c.size() == 9))
        return c.left(7).toLower();
    return {};
}

} // namespace

// Lives on the worker thread; touched only by jobs, which run one at a time.
class FolderScanner
{
public:
    FolderScanner(QString root, QStringList own, QString taskList, std::function<void(const QString &)> log)
        : m_root(std::move(root))
        , m_own(std::move(own))
        , m_taskList(std::move(taskList))
        , m_log(std::move(log))
    {
        for (auto &a : m_own)
            a = a.trimmed().toLower();
    }

    // Joins the events calendar by calendar and file by file, so the list is not in order of time.
    // Files that cannot be read or parsed add nothing and do not stop the rest.
    QList<CalendarEvent> events(QDate day, bool *changed)
    {
        const auto cals = calendars(changed);
        QList<CalendarEvent> out;
        const QDateTime from = CalendarDay::startOf(day);
        const QDateTime to = CalendarDay::endOf(day);
        for (const auto &cal : cals) {
            const IcalFile::Context ctx {cal.id, cal.title, cal.color, m_own};
            // The separator keeps pairs apart that would otherwise join to the same text, such as
            // "ab" with "c" and "a" with "bc".
            const QString ctxKey = cal.title + QLatin1Char('\x1f') + cal.color;
            for (const QString &path : files(cal)) {
                CachedFile *cf = load(path, changed);
                if (!cf || !cf->file)
                    continue;
                // Expanding repeats can be costly, so the result is used again for the same day,
                // title and colour. One day is kept per file: going from Monday to Tuesday and
                // back expands three times. A file read again arrives as a new entry with no day,
                // which forces the work as well.
                if (cf->day != day || cf->contextKey != ctxKey) {
                    int cut = 0;
                    cf->events = cf->file->occurrences(from, to, ctx, &cut);
                    // The exchange sets the flag while testing it, so this is logged once until
                    // the file is read again and its entry starts afresh.
                    if (cut > 0 && !std::exchange(cf->saidCut, true))
                        log(QStringLiteral("calendar: the repeats of %1 event(s) in %2 were cut short: "
                                           "their rules take too much work to expand")
                                .arg(cut)
                                .arg(path));
                    cf->day = day;
                    cf->contextKey = ctxKey;
                }
                out += cf->events;
            }
        }
        return out;
    }

    QList<CalendarReminder> reminders(bool *changed)
    {
        QList<CalendarReminder> out;
        for (const auto &cal : calendars(changed))
            for (const QString &path : files(cal))
                if (CachedFile *cf = load(path, changed); cf && cf->file)
                    out += cf->file->openTodos(cal.id);
        return out;
    }

    Result<void> complete(const QString &identifier)
    {
        bool changed = false;
        // The first slash is the right place to split, because a folder name cannot contain one
        // while a uid can: home/a/b means uid a/b in calendar home.
        const qsizetype slash = identifier.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return Result<void>::failure(QStringLiteral("unknown to-do ") + identifier);
        const QString calId = identifier.left(slash);
        const QString uid = identifier.mid(slash + 1);
        for (const auto &cal : calendars(&changed)) {
            if (cal.id != calId)
                continue;
            for (const QString &path : files(cal)) {
                CachedFile *cf = load(path, &changed);
                if (!cf || !cf->file || !cf->file->todoUids().contains(uid))
                    continue;
                // The cached parse only tells which file holds the to-do. The edit starts from the
                // bytes on disk now, so the rest of the file is written back as it currently
                // stands.
                const WholeFile::Read in = WholeFile::read(path, kMaxCalendarBytes);
                if (!in)
                    return Result<void>::failure(path + QStringLiteral(": ") + in.error);
                const auto text = IcalFile::completeTodo(in.bytes, uid, QDateTime::currentDateTime());
                if (!text)
                    return Result<void>::failure(text.error());
                // The first file with this uid ends the search, whether or not the write succeeds.
                return write(path, *text);
            }
        }
        return Result<void>::failure(QStringLiteral("no to-do ") + identifier + QStringLiteral(" in the folder"));
    }

    // Picks a calendar in this order: the configured task list, the first with a file that has
    // to-dos, then the first of all. With no calendar at all the new file goes into the root
    // folder. A configured list that is not found falls through to the later choices.
    Result<void> add(const QString &title)
    {
        bool changed = false;
        const auto cals = calendars(&changed);
        QString dir = m_root;
        // Points into cals, which must stay unchanged until the path has been copied out.
        const CalendarDir *chosen = nullptr;
        for (const auto &cal : cals)
            if (!m_taskList.isEmpty() && cal.id == m_taskList)
                chosen = &cal;
        for (const auto &cal : cals) {
            if (chosen)
                break;
            for (const QString &path : files(cal))
                if (CachedFile *cf = load(path, &changed); cf && cf->file && cf->file->hasTodos()) {
                    chosen = &cal;
                    break;
                }
        }
        if (!chosen && !cals.isEmpty())
            chosen = &cals.first();
        if (chosen)
            dir = chosen->path;
        // A new to-do gets a file of its own, named after its uid, so adding one does not touch
        // the existing files.
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        return write(dir + QLatin1Char('/') + uid + QStringLiteral(".ics"),
            IcalFile::newTodo(uid, title, QDateTime::currentDateTime()));
    }

private:
    Result<void> write(const QString &path, const QByteArray &text)
    {
        if (auto written = WholeFile::replace(path, text); !written)
            return Result<void>::failure(written.error());
        // Without this, new text of the same size and time stamp would pass for the old, and
        // load() would keep giving out the earlier parse.
        m_cache.remove(path);
        return {};
    }

    QList<CalendarDir> calendars(bool *changed)
    {
        QList<CalendarDir> out;
        QDir root(m_root);
        auto describe = [&](const QString &path, const QString &id) {
            CalendarDir c {id, path, readSmallText(path + QStringLiteral("/displayname")),
                colorFromFile(path + QStringLiteral("/color")), listFiles(path)};
            if (c.title.isEmpty() || c.color.isEmpty()) {
                // Single-file calendars name themselves inside.
                for (const QString &f : files(c)) {
                    // The first file that parses settles it: the loop stops there even if that
                    // file gives no name or colour.
                    if (CachedFile *cf = load(f, changed); cf && cf->file) {
                        if (c.title.isEmpty())
                            c.title = cf->file->calendarName();
                        if (c.color.isEmpty())
                            c.color = cf->file->calendarColor();
                        break;
                    }
                }
            }
            if (c.title.isEmpty())
                c.title = QFileInfo(path).fileName();
            out.append(c);
        };
        // The root counts as a calendar only if .ics files lie directly in it, and then it comes
        // first. Each subfolder that is not hidden counts even when empty, so it can be chosen for
        // a new to-do. Folders further down are not searched.
        if (!root.entryList({QStringLiteral("*.ics")}, QDir::Files).isEmpty())
            describe(root.absolutePath(), root.dirName());
        for (const QString &sub : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            describe(root.absoluteFilePath(sub), sub);
        return out;
    }

    static QStringList listFiles(const QString &path)
    {
        QDir dir(path);
        // Unsorted listing plus a plain sort: QDir's name sort is far slower on thousands of files.
        QStringList names = dir.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Unsorted);
        // Compares by character code, so B.ics comes before a.ics. The fixed order also makes the
        // choice of the first matching file repeatable.
        std::sort(names.begin(), names.end());
        QStringList out;
        out.reserve(names.size());
        const QString prefix = dir.absolutePath() + QLatin1Char('/');
        for (const QString &name : std::as_const(names))
            out.append(prefix + name);
        return out;
    }

    static const QStringList &files(const CalendarDir &cal) { return cal.files; }

    // Gives the cached entry if size and time still match, and otherwise reads and parses the
    // file. The result is never null, but its `file` may be. It points into m_cache, so a caller
    // must be done with it before the next load() or write().
    CachedFile *load(const QString &path, bool *changed)
    {
        // A plain stat: QFileInfo's dates convert to local time, which costs more than the stat.
        struct stat st
        {
        };
        const bool statted = ::stat(QFile::encodeName(path).constData(), &st) == 0;
        // A failed stat is stored as size -1 and time 0, so the entry stops matching once the file
        // can be reached.
        const qint64 size = statted ? qint64(st.st_size) : -1;
        // Seconds and nanoseconds form one number: 2 s and 5 ns give 2000000005. Two writes within
        // one second can then differ, if the file system keeps such fine times.
        const qint64 modified = statted ? qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : 0;
        auto it = m_cache.find(path);
        if (it != m_cache.end() && it->size == size && it->modifiedNs == modified)
            return &*it;
        CachedFile cf;
        cf.size = size;
        cf.modifiedNs = modified;
        const WholeFile::Read read = WholeFile::read(path, kMaxCalendarBytes);
        if (!read) {
            log(QStringLiteral("calendar: cannot read ") + path + QStringLiteral(": ") + read.error);
        } else {
            auto parsed = IcalFile::parse(read.bytes);
            if (parsed) {
                cf.file = *parsed;
                if (const int cut = cf.file->cutDescriptions())
                    log(QStringLiteral("calendar: kept the first %1 characters of %2 long description(s) in %3")
                            .arg(IcalFile::kMaxNotes)
                            .arg(cut)
                            .arg(path));
            } else
                log(QStringLiteral("calendar: skipped ") + path + QStringLiteral(": ") + parsed.error());
        }
        // Before the first scan is marked as done every file is new to the cache, and that must
        // not be reported as a change. A null pointer means the caller does not want to know.
        if (changed && m_scannedOnce)
            *changed = true;
        return &*m_cache.insert(path, std::move(cf));
    }

    void log(const QString &line)
    {
        if (m_log)
            m_log(line);
    }

public:
    void markScanned() { m_scannedOnce = true; }

private:
    QString m_root;
    QStringList m_own;
    QString m_taskList;
    std::function<void(const QString &)> m_log;
    QHash<QString, CachedFile> m_cache;
    bool m_scannedOnce = false;
};

struct FolderCalendarBackend::Private
{
    Options options;
    AreaWorker worker {QStringLiteral("com.halvardon.velmora.calendar")};
    // Each job holds its own reference, so the scanner lives as long as any job that uses it.
    std::shared_ptr<FolderScanner> scanner;
    // One watch per folder, all through the app's one inotify instance.
    QHash<QString, std::shared_ptr<InotifyFolderWatch>> watches;
    QTimer *debounce = nullptr;
    QHash<QString, QPair<quint64, quint64>> watchedIds; // device and inode of each watched folder
};

FolderCalendarBackend::FolderCalendarBackend(Options options, QObject *parent)
    : CalendarBackend(parent)
    , d(std::make_unique<Private>())
{
    d->options = std::move(options);
    // Made absolute once, before the scanner and the watches use it, so a later change of working
    // directory cannot point them elsewhere.
    d->options.folder = QDir(d->options.folder).absolutePath();
    d->scanner = std::make_shared<FolderScanner>(
        d->options.folder, d->options.ownAddresses, d->options.taskList, d->options.log);
    d->debounce = new QTimer(this);
    d->debounce->setSingleShot(true);
    // Each start() begins the 300 ms anew, so signals at 0, 100 and 200 ms lead to a single
    // refresh at about 500 ms.
    d->debounce->setInterval(300);
    connect(d->debounce, &QTimer::timeout, this, [this] {
        // The watches are renewed before the signals go out, so a subfolder that has just appeared
        // is already watched when listeners fetch again.
        watchFolders();
        Q_EMIT accessChanged();
        Q_EMIT changed();
    });
    watchFolders();
}

FolderCalendarBackend::~FolderCalendarBackend()
{
    // Runs here, in the body, while the members are all still alive.
    d->worker.drain();
}

QString FolderCalendarBackend::folder() const
{
    return d->options.folder;
}

void FolderCalendarBackend::drain()
{
    d->worker.drain();
}

// Brings the watches in line with the folders that exist now: the root and its direct subfolders.
// Watches that still fit are left running, so it can be called at each refresh.
void FolderCalendarBackend::watchFolders()
{
    // A folder deleted and made again is another folder: its old watch, if the watcher still
    // lists it, watches nothing. Folders are told apart by device and inode.
    QHash<QString, QPair<quint64, quint64>> wanted;
    auto want = [&](const QString &path) {
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            wanted.insert(path, {quint64(st.st_dev), quint64(st.st_ino)});
    };
    QFileInfo root(d->options.folder);
    if (root.isDir()) {
        want(root.absoluteFilePath());
        QDir dir(root.absoluteFilePath());
        for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            want(dir.absoluteFilePath(sub));
    }
    for (auto it = d->watches.begin(); it != d->watches.end();) {
        // If a folder had inode 70 and was made again with inode 71, its path is still wanted but
        // the pair differs. The old watch is erased here, and the loop below starts a new one for
        // the same path.
        if (!wanted.contains(it.key()) || d->watchedIds.value(it.key()) != wanted.value(it.key()))
            it = d->watches.erase(it);
        else
            ++it;
    }
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (d->watches.contains(it.key()))
            continue;
        auto watch = std::make_shared<InotifyFolderWatch>();
        QTimer *debounce = d->debounce;
        const auto look = [debounce] { debounce->start(); };
        // The four signals all ask for the same full look, so it does not matter which one came.
        // With the timer as context, the connections end when it is destroyed.
        connect(watch.get(), &FolderWatch::changed, debounce, look);
        connect(watch.get(), &FolderWatch::overflowed, debounce, look);
        connect(watch.get(), &FolderWatch::folderGone, debounce, look);
        connect(watch.get(), &FolderWatch::folderBack, debounce, look);
        watch->start(it.key());
        d->watches.insert(it.key(), std::move(watch));
    }
    // Stored last, because the comparison above needs the identities from the previous call.
    d->watchedIds = wanted;
}

CalendarAccess FolderCalendarBackend::eventAccess() const
{
    // Asked of the disk at each call, so a folder that comes or goes shows at once. For a folder,
    // executable means that the files in it can be reached; being readable only allows listing
    // their names.
    const QFileInfo info(d->options.folder);
    return info.isDir() && info.isReadable() && info.isExecutable() ? CalendarAccess::fullAccess
                                                                    : CalendarAccess::denied;
}

// Callers name R themselves, since it cannot be deduced from a lambda passed as a std::function.
template <typename R>
void FolderCalendarBackend::runOnWorker(std::function<R()> job, QObject *context, std::function<void(R)> done)
{
    d->worker.run<R>(std::move(job), context, std::move(done));
}

void FolderCalendarBackend::fetchEvents(QDate day, QObject *context, std::function<void(QList<CalendarEvent>)> done)
{
    // Brings the flag back with the events, so the signal is emitted along with the answer and not
    // from inside the job.
    struct Answer
    {
        QList<CalendarEvent> events;
        bool changed = false;
    };
    // Each refresh also restores the watch of a folder deleted and made again since the last.
    watchFolders();
    auto scanner = d->scanner;
    // The backend may be gone when the answer arrives. The caller still gets its events then, and
    // only the signal is left out.
    QPointer<FolderCalendarBackend> self(this);
    runOnWorker<Answer>(
        [scanner, day] {
            Answer a;
            a.events = scanner->events(day, &a.changed);
            // Marked within the same job, after the scan, so files read anew by later jobs count
            // as changed.
            scanner->markScanned();
            return a;
        },
        context,
        [self, done = std::move(done)](Answer a) {
            // The caller has its events before changed() goes out. A listener that fetches again
            // then finds the cache up to date, so the flag stays false and the round ends unless a
            // file changes once more.
            done(std::move(a.events));
            // A file rewritten in place gives no folder signal; its new date tells.
            if (a.changed && self)
                Q_EMIT self->changed();
        });
}

void FolderCalendarBackend::fetchReminders(QObject *context, std::function<void(QList<CalendarReminder>)> done)
{
    auto scanner = d->scanner;
    runOnWorker<QList<CalendarReminder>>([scanner] { return scanner->reminders(nullptr); }, context, std::move(done));
}

void FolderCalendarBackend::completeReminder(
    const QString &identifier, QObject *context, std::function<void(Result<void>)> done)
{
    auto scanner = d->scanner;
    // The job owns a copy of the identifier and a share of the scanner, so it uses nothing of the
    // backend object.
    runOnWorker<Result<void>>(
        [scanner, identifier] { return scanner->complete(identifier); }, context, std::move(done));
}

void FolderCalendarBackend::addReminder(const QString &title, QObject *context, std::function<void(Result<void>)> done)
{
    auto scanner = d->scanner;
    // The answer tells only success or failure; the new to-do reaches a view at its next fetch.
    runOnWorker<Result<void>>([scanner, title] { return scanner->add(title); }, context, std::move(done));
}
