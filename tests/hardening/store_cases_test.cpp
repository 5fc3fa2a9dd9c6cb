// The files of every store the app keeps, met in each state a user's disk may hold them in: none
// yet, undecodable, unreadable, too large, not a file at all, a link to the user's own file,
// written by another copy of the app since this one read it, and made undecodable or replaced by
// a link by another program while the app runs; and each store over the read-only kind a demo
// uses, which writes, moves and tidies nothing. One table, run for every store.
#include "core/live_activity.h"
#include "core/wrapped_history.h"
#include "hardening/store_parts.h"
#include "insights/cursor_mileage.h"
#include "insights/screen_time_tracker.h"
#include "platform/activity/fake_activity.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/json_file_defaults_store.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "platform/files/read_only_store_file.h"
#include "platform/files/store_file.h"
#include "platform/pointer/fake_pointer.h"
#include "shelf/shelf_store.h"
#include "support/test_env.h"
#include "today/notes_store.h"
#include "today/task_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

const QDateTime kStart(QDate(2026, 3, 2), QTime(10, 0));

// One store opened over a folder as the app opens it. Each change is one of its own, numbered;
// the store holds every change any copy of it saved.
struct Opened
{
    std::function<void(int n)> change;
    std::function<int()> count;
    std::function<void()> flush;
    std::function<const StoreFile &()> file;
    StoreParts parts;
    // The quit every store joins: made first, freed last.
    QuitSaves *quit = parts.make<QuitSaves>();

    template <typename T, typename... A> T *make(A &&...args) { return parts.make<T>(std::forward<A>(args)...); }
};

enum class Kind { disk, readOnly };

struct StoreKind
{
    const char *name;
    const char *file; // below the store's folder
    StoreFile::Options options;
    std::function<void(Opened &, const QString &dir, Kind kind)> open;
    // Saves as it is made (the recap history stamps when it began counting): a file kept aside
    // before the first write may be aside already when the store is first looked at.
    bool savesWhenMade = false;
};

void PrintTo(const StoreKind &store, std::ostream *os)
{
    *os << store.name;
}

// The store's own file on disk, or the read-only kind a demo keeps its stores in.
std::shared_ptr<StoreFile> fileOf(Kind kind, const QString &path, const StoreFile::Options &options)
{
    if (kind == Kind::readOnly)
        return std::make_shared<ReadOnlyStoreFile>(path, options);
    return std::make_shared<DiskStoreFile>(path, options);
}

const StoreKind kStores[] = {
    {"tasks", "tasks.json", TaskStore::kFile,
        [](Opened &o, const QString &dir, Kind kind) {
            auto clock = o.make<ManualClock>(kStart);
            auto file = fileOf(kind, dir + QStringLiteral("/tasks.json"), TaskStore::kFile);
            auto store = o.make<TaskStore>(file, *o.quit, TaskStore::Options {*clock});
            o.change = [store](int n) { store->add(QStringLiteral("task %1").arg(n)); };
            o.count = [store] { return int(store->items().size()); };
            o.flush = [store] { store->flush(); };
            o.file = [file]() -> const StoreFile & { return *file; };
        }},
    {"notes", "notes.json", NotesStore::kFile,
        [](Opened &o, const QString &dir, Kind kind) {
            auto clock = o.make<ManualClock>(kStart);
            auto file = fileOf(kind, dir + QStringLiteral("/notes.json"), NotesStore::kFile);
            auto store
                = o.make<NotesStore>(file, *o.quit, NotesStore::Options {*clock, dir + QStringLiteral("/notes.md")});
            o.change = [store](int n) {
                store->newNote(QStringLiteral("note %1").arg(n));
                store->saveNow();
            };
            o.count = [store] { return int(store->notes().size()); };
            o.flush = [store] { store->flush(); };
            o.file = [file]() -> const StoreFile & { return *file; };
        }},
    {"shelf", "shelf.json", ShelfStore::kFile,
        [](Opened &o, const QString &dir, Kind kind) {
            auto clock = o.make<ManualClock>(kStart);
            auto center = o.make<LiveActivityCenter>(*clock);
            auto file = fileOf(kind, dir + QStringLiteral("/shelf.json"), ShelfStore::kFile);
            const QString files = testenv::freshDir(QStringLiteral("shelved"));
            auto store = o.make<ShelfStore>(file, *o.quit, ShelfStore::Options {*clock, *center, files, files});
            o.change = [store, files](int n) {
                const QString shelved = files + QStringLiteral("/%1").arg(n);
                testenv::writeFile(shelved, "shelved");
                store->add({QUrl::fromLocalFile(shelved)});
            };
            o.count = [store] { return int(store->items().size()); };
            o.flush = [store] { store->flush(); };
            o.file = [file]() -> const StoreFile & { return *file; };
        }},
    {"settings", "defaults.json", JsonFileDefaultsStore::kFile,
        [](Opened &o, const QString &dir, Kind kind) {
            auto file = fileOf(kind, dir + QStringLiteral("/defaults.json"), JsonFileDefaultsStore::kFile);
            auto clock = o.make<ManualClock>(kStart);
            auto store = o.make<JsonFileDefaultsStore>(file, *o.quit, JsonFileDefaultsStore::Options {*clock});
            o.change = [store](int n) { store->setValue(QStringLiteral("change %1").arg(n), n); };
            o.count = [store] {
                const QStringList keys = store->keys();
                return int(std::count_if(
                    keys.begin(), keys.end(), [](const QString &k) { return k.startsWith(QLatin1String("change ")); }));
            };
            o.flush = [store] { store->flush(); };
            o.file = [file]() -> const StoreFile & { return *file; };
        }},
    {"history", "wrapped-history.json", WrappedHistory::kFile,
        [](Opened &o, const QString &dir, Kind kind) {
            auto clock = o.make<ManualClock>(kStart);
            auto file = fileOf(kind, dir + QStringLiteral("/wrapped-history.json"), WrappedHistory::kFile);
            auto store = o.make<WrappedHistory>(file, *o.quit, WrappedHistory::Options {*clock});
            o.change = [store](int) { store->recordMeetingJoined(); };
            o.count = [store] { return int(store->days().value(QStringLiteral("2026-03-02")).meetingsJoined); };
            o.flush = [store] { store->flush(); };
            o.file = [file]() -> const StoreFile & { return *file; };
        },
        true},
    {"mileage", "cursor-mileage.json", CursorMileage::kFile,
        [](Opened &o, const QString &dir, Kind kind) {
            auto clock = o.make<ManualClock>(kStart);
            auto screens = o.make<FakeScreenSizes>();
            auto file = fileOf(kind, dir + QStringLiteral("/cursor-mileage.json"), CursorMileage::kFile);
            auto store = o.make<CursorMileage>(file, *o.quit, CursorMileage::Options {*clock, *screens});
            // With no screen's size known, 1000 points make 0.25 m; the first position only
            // sets where the way starts.
            o.change = [store](int n) {
                store->record(QPointF(n % 2 ? 0 : 1000, 10));
                store->record(QPointF(n % 2 ? 1000 : 0, 10));
            };
            o.count = [store] { return int(std::lround(store->metersToday() / 0.25)); };
            o.flush = [store] { store->flush(); };
            o.file = [file]() -> const StoreFile & { return *file; };
        }},
    {"screen-time", "screentime/2026-03-02.json", ScreenTimeTracker::kDayFile,
        [](Opened &o, const QString &dir, Kind kind) {
            auto clock = o.make<ManualClock>(kStart);
            auto front = o.make<FakeFrontAppSource>();
            auto idle = o.make<FakeIdleSource>();
            auto display = o.make<FakeDisplayPower>();
            front->front = FrontApp {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), {}, {}};
            auto file = fileOf(kind, dir + QStringLiteral("/screentime/2026-03-02.json"), ScreenTimeTracker::kDayFile);
            auto store = o.make<ScreenTimeTracker>(
                file, *o.quit, ScreenTimeTracker::Options {*clock, *front, *idle, *display});
            store->start();
            // Each change is one step of the tracker with the editor in front.
            o.change = [clock](int) { clock->advanceSeconds(ScreenTimeTracker::kTickInterval); };
            o.count = [store] {
                for (const AppUsage &a : store->today())
                    if (a.id == u"org.gnome.TextEditor")
                        return int(std::lround(a.seconds / ScreenTimeTracker::kTickInterval));
                return 0;
            };
            o.flush = [store] { store->flush(); };
            o.file = [file]() -> const StoreFile & { return *file; };
        }},
};

// What a folder holds, every entry with its kind and content: what a read-only store must leave
// exactly as it was.
QStringList listing(const QString &folder)
{
    QStringList out;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        QString entry = QDir(folder).relativeFilePath(f.filePath());
        if (f.isSymLink())
            entry += QStringLiteral(" -> ") + f.symLinkTarget();
        else if (f.isFile())
            entry += u' '
                + QString::fromLatin1(
                    QCryptographicHash::hash(testenv::readFile(f.filePath()), QCryptographicHash::Sha1).toHex());
        out.append(entry);
    }
    out.sort();
    return out;
}

class StoreCases : public ::testing::TestWithParam<StoreKind>
{
protected:
    void SetUp() override
    {
        dir = testenv::freshDir(QString::fromLatin1(GetParam().name));
        path = dir + u'/' + QString::fromLatin1(GetParam().file);
        QDir().mkpath(QFileInfo(path).absolutePath());
    }
    std::unique_ptr<Opened> open(Kind kind = Kind::disk, const QString &in = {}) const
    {
        auto o = std::make_unique<Opened>();
        GetParam().open(*o, in.isEmpty() ? dir : in, kind);
        return o;
    }
    // A store file with `changes` changes of one copy of the app, saved.
    void saved(int changes) const
    {
        auto store = open();
        for (int n = 1; n <= changes; ++n)
            store->change(n);
        store->flush();
        ASSERT_EQ(store->count(), changes);
    }
    // What sits beside the store's file as kept aside.
    QStringList asideFiles() const
    {
        const QFileInfo f(path);
        return f.dir().entryList(
            {f.fileName() + QStringLiteral(".corrupt-*")}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    }
    QString asidePath() const { return QFileInfo(path).dir().filePath(asideFiles().value(0)); }
    [[nodiscard]] bool keptAtLoad() const { return GetParam().options.asideWhen == StoreFile::AsideWhen::atLoad; }

    // A store over what sits at the path, which it cannot use: it starts empty, keeps it aside as
    // its options say, and its first save lands beside the kept copy; isIt tells the kept copy.
    void keepsAside(const std::function<bool(const QString &kept)> &isIt) const
    {
        {
            auto store = open();
            EXPECT_EQ(store->count(), 0);
            EXPECT_EQ(store->file().state(), StoreFile::State::aside);
            if (keptAtLoad() || !GetParam().savesWhenMade) {
                EXPECT_EQ(asideFiles().size(), keptAtLoad() ? 1 : 0) << "kept aside as the store's options say";
            }
            store->change(1);
            store->flush();
            ASSERT_EQ(asideFiles().size(), 1) << "kept aside before the first write";
            EXPECT_TRUE(isIt(asidePath()));
            EXPECT_EQ(store->file().asidePath(), asidePath());
        }
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        EXPECT_EQ(open()->count(), 1);
    }

    QString dir;
    QString path;
};

TEST_P(StoreCases, NoFileYetStartsEmptyAndTheFirstSaveMakesIt)
{
    QDir(dir).removeRecursively();
    {
        auto store = open();
        EXPECT_EQ(store->count(), 0);
        EXPECT_EQ(store->file().state(), StoreFile::State::missing);
        store->change(1);
        store->flush();
    }
    EXPECT_TRUE(QFileInfo(path).isFile());
    auto again = open();
    EXPECT_EQ(again->count(), 1);
    EXPECT_EQ(again->file().state(), StoreFile::State::loaded);
    EXPECT_TRUE(asideFiles().isEmpty());
}

TEST_P(StoreCases, AnUndecodableFileIsKeptAsideBeforeItIsWrittenOver)
{
    testenv::writeFile(path, "{ not json");
    keepsAside([](const QString &kept) { return testenv::readFile(kept) == "{ not json"; });
}

TEST_P(StoreCases, AFileThatCannotBeReadIsKeptAsideOrNeverWrittenOver)
{
    // A folder in the file's place cannot be read as one (and tests run as root, so a file's
    // mode would not keep it from being read).
    testenv::writeFile(path + QStringLiteral("/inside"), "the user's");
    const auto isIt
        = [](const QString &kept) { return testenv::readFile(kept + QStringLiteral("/inside")) == "the user's"; };
    if (GetParam().options.unreadable == StoreFile::Unreadable::aside) {
        keepsAside(isIt);
        return;
    }
    {
        auto store = open();
        EXPECT_EQ(store->count(), 0);
        EXPECT_EQ(store->file().state(), StoreFile::State::left);
        store->change(1);
        store->flush();
        EXPECT_EQ(store->count(), 1) << "the store still works in memory";
    }
    EXPECT_TRUE(isIt(path));
    EXPECT_TRUE(asideFiles().isEmpty());
}

TEST_P(StoreCases, AFileLargerThanTheStoreReadsIsKeptAsideUnread)
{
    const qint64 size = GetParam().options.maxBytes + 1;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
    keepsAside([size](const QString &kept) { return QFileInfo(kept).isFile() && QFileInfo(kept).size() == size; });
}

TEST_P(StoreCases, APipeInTheFilesPlaceIsKeptAsideUnopened)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    keepsAside([](const QString &kept) {
        struct stat st
        {
        };
        return ::lstat(QFile::encodeName(kept).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    });
}

TEST_P(StoreCases, ALinkToTheUsersOwnFileIsReadAndWrittenThrough)
{
    saved(1);
    const QString elsewhere = testenv::freshDir(QStringLiteral("users-own")) + QStringLiteral("/kept.json");
    ASSERT_TRUE(QFile::rename(path, elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, path));
    {
        auto store = open();
        EXPECT_EQ(store->count(), 1);
        EXPECT_EQ(store->file().state(), StoreFile::State::loaded);
        store->change(2);
        store->flush();
    }
    EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the link was replaced by a file";
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), elsewhere);
    EXPECT_EQ(open()->count(), 2);
}

// Another program edits the store's file while the app runs and leaves it undecodable (a
// trailing comma): the next save keeps that file aside as it was, byte for byte, and lands.
TEST_P(StoreCases, AFileMadeUndecodableAfterTheLoadIsKeptAsideAtTheNextSave)
{
    saved(1);
    auto store = open();
    ASSERT_EQ(store->count(), 1);
    store->flush(); // a store that saves as it is made has done so
    QByteArray theirs = testenv::readFile(path);
    const qsizetype close = std::max(theirs.lastIndexOf('}'), theirs.lastIndexOf(']'));
    ASSERT_GT(close, 0);
    theirs.insert(close, ",");
    testenv::writeFile(path, theirs);
    store->change(2);
    store->flush();
    ASSERT_EQ(asideFiles().size(), 1) << "kept aside before it was written over";
    EXPECT_EQ(testenv::readFile(asidePath()), theirs);
    EXPECT_EQ(store->file().asidePath(), asidePath());
    store.reset();
    EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    EXPECT_EQ(open()->count(), 2) << "the save landed";
}

// The store's file replaced while the app runs by a link to a file elsewhere: one the store
// cannot decode (the user's own text) is left untouched and the link itself is kept aside; one
// it can (a store kept in a dotfiles folder) is written through, the link staying.
TEST_P(StoreCases, AFileReplacedByALinkIsWrittenThroughOnlyWhenItsTargetDecodes)
{
    const struct
    {
        const char *what;
        bool decodes;
    } cases[] = {
        {"a link to the user's own text", false},
        {"a link to a store file elsewhere", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        saved(1);
        auto store = open();
        store->flush();
        const QString elsewhere = testenv::freshDir(QStringLiteral("users-own")) + QStringLiteral("/important.txt");
        const QByteArray theirs = c.decodes ? testenv::readFile(path) : QByteArray("my important text\n");
        testenv::writeFile(elsewhere, theirs);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::link(elsewhere, path));
        store->change(2);
        store->flush();
        store.reset();
        if (c.decodes) {
            EXPECT_TRUE(asideFiles().isEmpty());
            EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the link was replaced by a file";
            EXPECT_EQ(QFileInfo(path).symLinkTarget(), elsewhere);
            EXPECT_NE(testenv::readFile(elsewhere), theirs) << "written through the link";
        } else {
            EXPECT_EQ(testenv::readFile(elsewhere), theirs) << "what the link points to was written over";
            ASSERT_EQ(asideFiles().size(), 1);
            EXPECT_TRUE(QFileInfo(asidePath()).isSymLink());
            EXPECT_EQ(QFileInfo(asidePath()).symLinkTarget(), elsewhere) << "the link itself is kept aside";
            EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        }
        EXPECT_EQ(open()->count(), 2) << "the save landed";
    }
}

// One home on two displays: both copies have the store open, the other saves first.
TEST_P(StoreCases, WhatAnotherCopySavedSinceStays)
{
    saved(1);
    auto mine = open();
    {
        auto theirs = open();
        theirs->change(2);
        theirs->flush();
    }
    mine->change(3);
    mine->flush();
    EXPECT_EQ(mine->count(), 3) << "the other copy's change came in";
    EXPECT_EQ(open()->count(), 3);
}

// A demo's store: it reads the user's file and keeps its changes in memory; the folder holds
// exactly what it held, whatever the file was, the cut-short saves of an earlier run included.
TEST_P(StoreCases, TheReadOnlyKindWritesMovesAndSweepsNothing)
{
    saved(1);
    const QFileInfo file(path);
    const QString leftover = file.dir().filePath(u'.' + file.fileName() + QStringLiteral(".velmora-save-KiLl3d"));
    testenv::writeFile(leftover, "{\"half\":");
    {
        QFile f(leftover);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
    const struct
    {
        const char *what;
        std::optional<QByteArray> bytes; // none: the file as saved above
        int count;
        StoreFile::State state;
    } cases[] = {
        {"readable", std::nullopt, 1, StoreFile::State::loaded},
        {"undecodable", QByteArray("{ not json"), 0, StoreFile::State::left},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bytes)
            testenv::writeFile(path, *c.bytes);
        const QStringList before = listing(dir);
        {
            auto store = open(Kind::readOnly);
            EXPECT_EQ(store->count(), c.count);
            EXPECT_EQ(store->file().state(), c.state);
            store->change(2);
            store->flush();
            EXPECT_EQ(store->count(), c.count + 1) << "kept in memory for the run";
        }
        EXPECT_EQ(listing(dir), before);
    }
    // Nor is a folder made for a file that is not there.
    const QString absent = dir + QStringLiteral("/absent");
    {
        auto store = open(Kind::readOnly, absent);
        EXPECT_EQ(store->file().state(), StoreFile::State::missing);
        store->change(1);
        store->flush();
    }
    EXPECT_FALSE(QFileInfo::exists(absent));
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreCases, ::testing::ValuesIn(kStores), [](const auto &param) {
    std::string name = param.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

} // namespace
