// Every task change rewrites tasks.json on the GUI thread, and every pause in typing rewrites
// notes.json: how long one such save and the start-up read take for lists of growing size.
#include "platform/clock/manual_clock.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "today/notes_store.h"
#include "today/task_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Writes a file of `count` tasks in one go (adding them one by one would save each time).
void writeTasks(const QString &path, int count)
{
    QList<TodoItem> items;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i)
        items.append({QUuid::createUuid(), QStringLiteral("Task number %1 with a plausible length of title").arg(i),
            i % 3 == 0, now, i % 3 == 0 ? std::optional<QDateTime>(now) : std::nullopt});
    DiskStoreFile file(path, TaskStore::kFile);
    (void)file.write(
        now, [&](const std::optional<QByteArray> &, SharedSave::Round) { return TaskStore::encode(items); });
}

void writeNotes(const QString &path, int count)
{
    QList<Note> notes;
    const QDateTime now = QDateTime::currentDateTime();
    const QString body
        = QStringLiteral("A heading\nSome lines of text that a person might keep in a note. ").repeated(20);
    for (int i = 0; i < count; ++i)
        notes.append({QUuid::createUuid(), body + QString::number(i), now.addSecs(-i), now});
    DiskStoreFile file(path, NotesStore::kFile);
    (void)file.write(
        now, [&](const std::optional<QByteArray> &, SharedSave::Round) { return NotesStore::encode(notes); });
}

void BM_TaskToggleSave(benchmark::State &state)
{
    ManualClock clock;
    QuitSaves quit;
    const QString path = folder().filePath(QStringLiteral("tasks-%1.json").arg(state.range(0)));
    writeTasks(path, int(state.range(0)));
    TaskStore store(std::make_shared<DiskStoreFile>(path, TaskStore::kFile), quit, {clock});
    for (auto _ : state)
        store.toggle(store.items().first());
    state.SetLabel(QStringLiteral("%1 KiB").arg(QFileInfo(path).size() / 1024).toStdString());
}
BENCHMARK(BM_TaskToggleSave)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TaskLoad(benchmark::State &state)
{
    ManualClock clock;
    QuitSaves quit;
    const QString path = folder().filePath(QStringLiteral("tasks-load-%1.json").arg(state.range(0)));
    writeTasks(path, int(state.range(0)));
    for (auto _ : state) {
        TaskStore store(std::make_shared<DiskStoreFile>(path, TaskStore::kFile), quit, {clock});
        benchmark::DoNotOptimize(store.items().size());
    }
}
BENCHMARK(BM_TaskLoad)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_NotesSave(benchmark::State &state)
{
    ManualClock clock;
    QuitSaves quit;
    const QString path = folder().filePath(QStringLiteral("notes-%1.json").arg(state.range(0)));
    writeNotes(path, int(state.range(0)));
    NotesStore store(std::make_shared<DiskStoreFile>(path, NotesStore::kFile), quit,
        {clock, folder().filePath(QStringLiteral("none.md"))});
    for (auto _ : state) {
        store.setText(store.text() + QLatin1Char('x'));
        store.saveNow();
    }
    state.SetLabel(QStringLiteral("%1 KiB").arg(QFileInfo(path).size() / 1024).toStdString());
}
BENCHMARK(BM_NotesSave)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
