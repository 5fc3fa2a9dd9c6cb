#include "platform/files/disk_store_file.h"
#include "platform/files/memory_store_file.h"
#include "platform/files/quit_saves.h"
#include "today/task_store.h"

#include "platform/clock/manual_clock.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kFixtures = QStringLiteral(TODAY_FIXTURES_DIR "/task_fixtures/");
const QDateTime kStart(QDate(2026, 3, 2), QTime(10, 0));

QJsonArray fileArray(const QString &path)
{
    return QJsonDocument::fromJson(testenv::readFile(path)).array();
}

QStringList corruptCopies(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("tasks.json.corrupt-*")}, QDir::Files);
}

struct TaskStoreTest : ::testing::Test
{
    ManualClock clock {kStart};
    QString dir = testenv::freshDir(QStringLiteral("tasks"));
    QString path = dir + QStringLiteral("/tasks.json");

    std::unique_ptr<TaskStore> open()
    {
        return std::make_unique<TaskStore>(
            std::make_shared<DiskStoreFile>(path, TaskStore::kFile), quit, TaskStore::Options {clock});
    }
    QuitSaves quit;
};

TEST_F(TaskStoreTest, FirstAddCreatesTheFileInTheStoredFormat)
{
    auto store = open();
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_FALSE(QFile::exists(path));

    store->add(QStringLiteral("  Buy milk "));
    store->flush();
    const QJsonArray array = fileArray(path);
    ASSERT_EQ(array.size(), 1);
    const QJsonObject task = array.at(0).toObject();
    EXPECT_EQ(task.keys(), (QStringList {"createdAt", "id", "isDone", "title"})) << "no completedAt while open";
    EXPECT_EQ(task.value("title").toString(), QStringLiteral("  Buy milk ")) << "stored as given";
    EXPECT_EQ(task.value("isDone"), QJsonValue(false));
    const QString id = task.value("id").toString();
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_DOUBLE_EQ(task.value("createdAt").toDouble(), kStart.toMSecsSinceEpoch() / 1000.0 - 978307200.0);
    EXPECT_FALSE(testenv::readFile(path).contains('\n')) << "compact";
}

TEST_F(TaskStoreTest, ReadsFixtureWithNullAndMissingCompletionAndUnknownKeys)
{
    QFile::copy(kFixtures + "mixed.json", path);
    auto store = open();
    ASSERT_EQ(store->items().size(), 3);
    const TodoItem &first = store->items().at(0);
    EXPECT_EQ(first.title, QStringLiteral("Call the bank"));
    EXPECT_EQ(first.createdAt, QDateTime::fromMSecsSinceEpoch((800000000LL + 978307200LL) * 1000 + 250));
    EXPECT_FALSE(first.completedAt);
    EXPECT_TRUE(store->items().at(1).isDone);
    EXPECT_FALSE(store->items().at(1).completedAt) << "null gives no date";
    EXPECT_EQ(
        store->items().at(2).completedAt, QDateTime::fromMSecsSinceEpoch((800001234LL + 978307200LL) * 1000 + 500));
    EXPECT_EQ(store->openItems().size(), 1);
    EXPECT_EQ(store->doneItems().size(), 2);

    // Written back, every id is upper-case and fractional dates survive.
    store->clearDone();
    store->flush();
    const QJsonObject kept = fileArray(path).at(0).toObject();
    EXPECT_EQ(kept.value("id").toString(), QStringLiteral("6F1C2A9E-3B1D-4C55-9F0A-2E7B8D4C1A01"));
    EXPECT_DOUBLE_EQ(kept.value("createdAt").toDouble(), 800000000.25);
    auto reread = open();
    EXPECT_EQ(reread->items(), store->items());
}

// One bad object spoils the whole file: the store starts empty, and the file is kept aside
// before the next save could replace it.
class TaskStoreBadFile : public TaskStoreTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(TaskStoreBadFile, StartsEmptyAndKeepsTheFileAside)
{
    const QByteArray original = testenv::readFile(kFixtures + GetParam());
    testenv::writeFile(path, original);
    auto file = std::make_shared<DiskStoreFile>(path, TaskStore::kFile);
    auto store = std::make_unique<TaskStore>(file, quit, TaskStore::Options {clock});
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_EQ(file->state(), StoreFile::State::aside);
    const QStringList aside = corruptCopies(dir);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(aside.first().startsWith(QStringLiteral("tasks.json.corrupt-20260302-100000")));
    EXPECT_EQ(testenv::readFile(dir + "/" + aside.first()), original);

    store->add(QStringLiteral("New"));
    store->flush();
    EXPECT_EQ(fileArray(path).size(), 1);
    EXPECT_EQ(testenv::readFile(dir + "/" + aside.first()), original);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TaskStoreBadFile,
    ::testing::Values("missing_created.json", "bad_id.json", "braced_id.json", "string_done.json", "bad_completed.json",
        "not_a_list.json", "truncated.json", "stray_value.json", "created_out_of_range.json",
        "completed_out_of_range.json"));

TEST_F(TaskStoreTest, OperationsKeepOrderAndCompletionDates)
{
    auto store = open();
    store->add(QStringLiteral("A"));
    clock.advance(1000);
    store->add(QStringLiteral("B"));
    ASSERT_EQ(store->items().size(), 2);
    EXPECT_EQ(store->items().at(0).title, QStringLiteral("B"));
    EXPECT_EQ(store->openItems().at(1).title, QStringLiteral("A"));

    const TodoItem staleA = store->items().at(1);
    clock.advance(5000);
    store->toggle(staleA);
    EXPECT_TRUE(store->items().at(1).isDone);
    EXPECT_EQ(store->items().at(1).completedAt, clock.now());
    store->flush();
    EXPECT_TRUE(fileArray(path).at(1).toObject().contains("completedAt"));
    store->toggle(staleA); // a stale copy works: only the id counts
    EXPECT_FALSE(store->items().at(1).completedAt);
    store->flush();
    EXPECT_FALSE(fileArray(path).at(1).toObject().contains("completedAt"));
    clock.advance(7000);
    store->toggle(staleA);
    EXPECT_EQ(store->items().at(1).completedAt, clock.now()) << "a fresh completion time";

    // Toggling an unknown task writes nothing; deleting one and clearing nothing still rewrite.
    store->flush();
    QFile::remove(path);
    TodoItem unknown {QUuid::createUuid(), QStringLiteral("gone"), false, clock.now(), std::nullopt};
    store->toggle(unknown);
    store->flush();
    EXPECT_FALSE(QFile::exists(path));
    store->remove(unknown);
    store->flush();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(store->items().size(), 2);

    store->add(QStringLiteral("C"));
    store->toggle(store->items().at(0)); // C done
    store->toggle(store->items().at(1)); // B done
    store->toggle(store->items().at(2)); // A open again
    store->add(QStringLiteral("D"));
    store->clearDone();
    QStringList titles;
    for (const TodoItem &item : store->items())
        titles << item.title;
    EXPECT_EQ(titles, (QStringList {"D", "A"}));
    store->flush();
    QFile::remove(path);
    store->clearDone();
    store->flush();
    EXPECT_TRUE(QFile::exists(path)) << "clearDone saves even with nothing to clear";
}

// A run that keeps nothing: the store works on the samples it is given and every change stays in
// memory; the file at the path it names is neither read nor written.
TEST_F(TaskStoreTest, MemoryFileShowsSamplesAndNeverTouchesTheDisk)
{
    testenv::writeFile(path, "[]");
    auto memory = std::make_shared<MemoryStoreFile>(path, TaskStore::encode(TaskStore::sampleItems(kStart)), kStart);
    TaskStore store(memory, quit, {clock});
    ASSERT_EQ(store.items().size(), 4);
    EXPECT_EQ(store.openItems().size(), 3);
    EXPECT_EQ(store.items().last().title, QStringLiteral("Fix rail overflow"));
    EXPECT_EQ(store.items().last().completedAt, kStart.addSecs(-2400));
    store.add(QStringLiteral("X"));
    store.clearDone();
    store.flush();
    EXPECT_EQ(store.items().size(), 4);
    EXPECT_EQ(testenv::readFile(path), QByteArray("[]"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("tasks.json")});
    ASSERT_TRUE(memory->bytes());
    EXPECT_EQ(TaskStore::decode(*memory->bytes()), store.items());
}

// Another copy of the app holds the data folder's lock and never lets go (stopped in a debugger,
// on a hung network home): adding tasks never waits for it, and the quit writes every one.
TEST_F(TaskStoreTest, WithTheFolderLockedAddingNeverWaitsAndTheQuitSavesEveryTask)
{
    auto store = open();
    store->add(QStringLiteral("before"));
    store->flush();
    testenv::HeldFolderLock hold(dir);
    ASSERT_TRUE(hold.isHeld());
    for (const char *title : {"one", "two", "three", "four", "five"})
        store->add(QString::fromLatin1(title));
    EXPECT_EQ(fileArray(path).size(), 1) << "each add came back before its save could take the lock";
    SharedSave::stopWaitingForLocks();
    store->flush();
    SharedSave::waitForLocksAgain();
    EXPECT_EQ(fileArray(path).size(), 6);
    EXPECT_EQ(TaskStore::decode(testenv::readFile(path)), store->items());
}

} // namespace

// Another program rewrites "tasks.json" in a loop as such programs do (reads it, puts a task of
// its own first, writes a temporary and renames it over), each time it sees the file changed,
// while the store saves again and again. None of its tasks may be lost to a save: neither one
// written just before a save replaces the file, nor one written just after.
TEST_F(TaskStoreTest, AnotherProgramRewritingTheFileInALoopLosesNoneOfItsTasksToTheSaves)
{
    constexpr int kSaves = 300;
    auto store = open();
    store->add(QStringLiteral("first"));
    ASSERT_TRUE(store->flush());

    std::atomic<bool> stop {false};
    std::atomic<int> written {0};
    std::thread other([&] {
        const QByteArray native = QFile::encodeName(path);
        const QByteArray temporary = QFile::encodeName(dir + QStringLiteral("/other-program.tmp"));
        struct stat last
        {
        };
        while (!stop.load()) {
            struct stat now
            {
            };
            // Only a file someone else changed is written again: the loop follows the saves.
            if (::stat(native.constData(), &now) != 0
                || (now.st_ino == last.st_ino && now.st_mtim.tv_nsec == last.st_mtim.tv_nsec
                    && now.st_mtim.tv_sec == last.st_mtim.tv_sec && now.st_size == last.st_size))
                continue;
            QByteArray bytes = testenv::readFile(path);
            if (!bytes.startsWith('['))
                continue;
            const int n = written.load();
            const QByteArray task
                = QStringLiteral(R"({"id":"%1","title":"theirs %2","isDone":false,"createdAt":800000000})")
                      .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
                      .arg(n)
                      .toUtf8();
            bytes.insert(1, bytes.size() > 2 ? task + ',' : task);
            const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
                continue;
            ::fstat(fd, &last);
            ::close(fd);
            if (::rename(temporary.constData(), native.constData()) == 0)
                written.store(n + 1);
        }
    });
    for (int save = 0; save < kSaves; ++save) {
        store->add(QStringLiteral("mine %1").arg(save));
        store->flush();
    }
    stop.store(true);
    other.join();
    // One more save takes in what the other program wrote last.
    store->add(QStringLiteral("last"));
    ASSERT_TRUE(store->flush());

    QSet<QString> inFile;
    for (const QJsonValue &task : fileArray(path))
        inFile.insert(task.toObject().value("title").toString());
    QSet<QString> shown;
    for (const TodoItem &item : store->items())
        shown.insert(item.title);
    QStringList lost;
    for (int n = 0; n < written.load(); ++n)
        if (const QString title = QStringLiteral("theirs %1").arg(n); !inFile.contains(title) || !shown.contains(title))
            lost << title;
    EXPECT_GT(written.load(), kSaves / 10) << "the other program wrote while the store saved";
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " of " << written.load()
                                << " lost: " << lost.join(QStringLiteral(", ")).toStdString();
}
