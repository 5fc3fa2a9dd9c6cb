// Writes one of the app's stores over and over, as the app does, for the kill harness:
//   store_writer <store> <folder> write   saves generation n+1, n+2, ... and prints "saved n"
//                                         after each save returned
//   store_writer <store> <folder> save k  saves k more generations and ends
//   store_writer <store> <folder> read    loads the store as a fresh start does and prints
//                                         "generation n" (or "bad <why>"), then
//                                         "aside <file>" for each file it moved aside
//   store_writer <store> <folder> turns   loads, prints "ready", then for each line on its
//                                         input adds one change of its own, saves and prints
//                                         "saved n" (a second copy of the app on the same folder)
//   store_writer <store> <folder> count   loads and prints "count n": how many such changes
//                                         the store holds
#include "agents/claude_hooks.h"
#include "calc/calc_history.h"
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
#include "platform/files/whole_file.h"
#include "platform/pointer/fake_pointer.h"
#include "shelf/shelf_store.h"
#include "today/notes_store.h"
#include "today/task_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

struct Store
{
    std::function<int()> generation; // what the loaded store holds; -1 when it can't tell
    std::function<void(int)> save; // makes the store hold generation n and saves it
    // One change of this process's own, saved, and how many the store holds; generation and
    // save where those already are one.
    std::function<void(int)> share;
    std::function<int()> count;
    // Waits until what was saved is on disk: saves are written off the caller's thread.
    std::function<void()> flush;
    StoreParts parts; // what the two use

    template <typename T, typename... A> T *make(A &&...args) { return parts.make<T>(std::forward<A>(args)...); }
};

void open(Store &s, const QString &kind, const QString &dir, ManualClock &clock)
{
    auto quit = s.make<QuitSaves>();
    if (kind == u"tasks") {
        auto store = s.make<TaskStore>(
            std::make_shared<DiskStoreFile>(dir + "/tasks.json", TaskStore::kFile), *quit, TaskStore::Options {clock});
        s.generation = [store] { return int(store->items().size()); };
        s.save = [store](int n) { store->add(QStringLiteral("task %1").arg(n)); };
        s.flush = [store] { store->flush(); };
    } else if (kind == u"notes") {
        auto store = s.make<NotesStore>(std::make_shared<DiskStoreFile>(dir + "/notes.json", NotesStore::kFile), *quit,
            NotesStore::Options {clock});
        s.generation = [store] {
            const QString body = store->notes().isEmpty() ? QString() : store->notes().first().body;
            return body.isEmpty() ? 0 : body.section(u' ', 1).toInt();
        };
        s.save = [store](int n) {
            if (store->notes().isEmpty())
                store->newNote(QString());
            store->setText(QStringLiteral("note %1").arg(n));
            store->saveNow();
        };
        s.share = [store](int n) {
            store->newNote(QStringLiteral("note %1").arg(n));
            store->saveNow();
        };
        s.count = [store] { return int(store->notes().size()); };
        s.flush = [store] { store->flush(); };
    } else if (kind == u"shelf") {
        auto center = s.make<LiveActivityCenter>(clock);
        auto store = s.make<ShelfStore>(std::make_shared<DiskStoreFile>(dir + "/shelf.json", ShelfStore::kFile), *quit,
            ShelfStore::Options {clock, *center, dir, dir});
        // The newest item's name carries the generation; the shelf keeps at most 30.
        s.generation = [store] { return store->items().isEmpty() ? 0 : store->items().first().name.toInt(); };
        s.save = [store, dir](int n) {
            const QString file = dir + QStringLiteral("/files/%1").arg(n);
            QDir().mkpath(dir + "/files");
            QFile(file).open(QIODevice::WriteOnly);
            store->add({QUrl::fromLocalFile(file)});
            store->flush();
        };
        s.share = [store, dir](int n) {
            const QString file = dir + QStringLiteral("/files/%1-%2").arg(::getpid()).arg(n);
            QDir().mkpath(dir + "/files");
            QFile(file).open(QIODevice::WriteOnly);
            store->add({QUrl::fromLocalFile(file)});
            // The shelf saves on its own thread: the turn ends once the file is written.
            store->flush();
        };
        s.count = [store] { return int(store->items().size()); };
    } else if (kind == u"calc-history") {
        auto defaults = s.make<JsonFileDefaultsStore>(
            std::make_shared<DiskStoreFile>(dir + "/settings.json", JsonFileDefaultsStore::kFile), *quit,
            JsonFileDefaultsStore::Options {clock});
        auto store = s.make<CalcHistoryStore>(*defaults, clock);
        s.generation = [store] {
            const QList<CalcEntry> list = store->load();
            return list.isEmpty() ? 0 : list.first().expression.toInt();
        };
        s.save = [store, &clock](int n) {
            QList<CalcEntry> list = store->load();
            list.prepend(CalcEntry {QUuid::createUuid(), QString::number(n), QString::number(n), clock.now()});
            store->save(list.mid(0, CalcHistoryStore::maxEntries));
        };
        s.flush = [defaults] { defaults->flush(); };
        s.count = [store] { return int(store->load().size()); };
    } else if (kind == u"defaults") {
        auto store = s.make<JsonFileDefaultsStore>(
            std::make_shared<DiskStoreFile>(dir + "/settings.json", JsonFileDefaultsStore::kFile), *quit,
            JsonFileDefaultsStore::Options {clock});
        s.generation = [store] { return store->value(QStringLiteral("generation")).toInt(); };
        s.save = [store](int n) { store->setValue(QStringLiteral("generation"), n); };
        s.flush = [store] { store->flush(); };
        // A setting of this process's own, as another program would write one.
        s.share = [store](int n) { store->setValue(QStringLiteral("turn %1 %2").arg(::getpid()).arg(n), n); };
        s.count = [store] {
            const QStringList keys = store->keys();
            return int(std::count_if(
                keys.begin(), keys.end(), [](const QString &k) { return k.startsWith(QLatin1String("turn ")); }));
        };
    } else if (kind == u"recap-history") {
        auto history = s.make<WrappedHistory>(
            std::make_shared<DiskStoreFile>(dir + "/wrapped-history.json", WrappedHistory::kFile), *quit,
            WrappedHistory::Options {clock});
        s.generation
            = [history, &clock] { return int(history->days().value(WrappedHistory::key(clock.now())).meetingsJoined); };
        s.save = [history](int) { history->recordMeetingJoined(); };
        s.flush = [history] { history->flush(); };
    } else if (kind == u"cursor-mileage") {
        auto screens = s.make<FakeScreenSizes>();
        auto mileage
            = s.make<CursorMileage>(std::make_shared<DiskStoreFile>(dir + "/cursor-mileage.json", CursorMileage::kFile),
                *quit, CursorMileage::Options {clock, *screens});
        // No screen size known: 1000 points make 0.25 m.
        s.generation = [mileage] { return int(std::lround(mileage->metersToday() / 0.25)); };
        s.save = [mileage](int n) {
            mileage->record(QPointF(n % 2 ? 0 : 1000, 10));
            mileage->record(QPointF(n % 2 ? 1000 : 0, 10));
            mileage->flush();
        };
    } else if (kind == u"screen-time") {
        auto front = s.make<FakeFrontAppSource>();
        auto idle = s.make<FakeIdleSource>();
        auto display = s.make<FakeDisplayPower>();
        front->front = FrontApp {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), {}, {}};
        auto tracker = s.make<ScreenTimeTracker>(ScreenTimeTracker::dayFileOnDisk(dir + "/screentime", clock.now()),
            *quit, ScreenTimeTracker::Options {clock, *front, *idle, *display});
        tracker->start();
        s.generation = [tracker] {
            for (const AppUsage &a : tracker->today())
                if (a.id == u"org.gnome.TextEditor")
                    return int(std::lround(a.seconds / ScreenTimeTracker::kTickInterval));
            return 0;
        };
        s.save = [tracker, &clock](int) {
            clock.advanceSeconds(ScreenTimeTracker::kTickInterval);
            tracker->flush();
        };
    } else if (kind == u"hook-events") {
        // The hook's own command appends one event line per generation.
        const QString path = dir + "/claude-events.jsonl";
        s.generation = [path] {
            // As the app reads it: never blocking on a pipe, nor reading a huge file whole.
            const WholeFile::Read read = WholeFile::read(path, 64 << 20);
            if (read.outcome == WholeFile::Outcome::missing)
                return 0;
            if (!read)
                return -1;
            const QByteArray &all = read.bytes;
            if (!all.isEmpty() && !all.endsWith('\n'))
                return -1; // a cut line
            const QList<QByteArray> lines = all.trimmed().split('\n');
            return lines.last().isEmpty() ? 0 : int(lines.size());
        };
        s.save = [path](int n) {
            QProcess sh;
            sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), ClaudeHooks::command(path)});
            sh.waitForStarted();
            sh.write(QStringLiteral(R"({"session_id":"s","hook_event_name":"Stop","n":%1})").arg(n).toUtf8());
            sh.closeWriteChannel();
            sh.waitForFinished(-1);
        };
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4 && argc != 5)
        return 2;
    const QString kind = QString::fromLocal8Bit(argv[1]);
    const QString dir = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(dir);
    ManualClock clock;
    Store store;
    open(store, kind, dir, clock);
    if (!store.save)
        return 2;
    if (!store.share)
        store.share = store.save;
    if (!store.count)
        store.count = store.generation;
    if (qstrcmp(argv[3], "count") == 0) {
        printf("count %d\n", store.count());
        return 0;
    }
    if (qstrcmp(argv[3], "turns") == 0) {
        const auto say
            = [](const QByteArray &line) { return ::write(STDOUT_FILENO, line.constData(), size_t(line.size())) >= 0; };
        if (!say("ready\n"))
            return 1;
        char line[64];
        for (int n = 1; fgets(line, sizeof line, stdin); ++n) {
            store.share(n);
            if (store.flush)
                store.flush();
            if (!say("saved " + QByteArray::number(n) + '\n'))
                return 1;
        }
        return 0;
    }
    const int loaded = store.generation();
    if (qstrcmp(argv[3], "read") == 0) {
        if (loaded < 0)
            printf("bad unreadable\n");
        else
            printf("generation %d\n", loaded);
        // Files the load moved aside as unreadable.
        for (const QString &folder : {dir, dir + QStringLiteral("/screentime")})
            for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files))
                if (f.fileName().contains(QLatin1String(".corrupt-")))
                    printf("aside %s\n", qPrintable(f.fileName()));
        return 0;
    }
    const int last = qstrcmp(argv[3], "save") == 0 && argc == 5 ? loaded + atoi(argv[4]) : INT_MAX;
    for (int n = loaded + 1; n <= last; ++n) {
        store.save(n);
        if (store.flush)
            store.flush();
        // One write(2) per line, so the harness never reads half a report.
        const QByteArray line = "saved " + QByteArray::number(n) + '\n';
        if (::write(STDOUT_FILENO, line.constData(), size_t(line.size())) < 0)
            return 1;
    }
    return 0;
}
