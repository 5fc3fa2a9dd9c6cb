// Saves with the store's folder locked by another process (a copy stopped in a debugger, a hung
// network home): the caller never waits for the lock, every save lands once the lock frees or
// at quit, and a save that starts after another copy's content came in never drops it.
#include "platform/files/quit_saves.h"
#include "platform/files/save_jobs.h"
#include "platform/files/save_queue.h"
#include "platform/files/shared_save.h"
#include "support/test_env.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

QStringList listIn(const QByteArray &bytes)
{
    QStringList out;
    for (const QJsonValue &v : QJsonDocument::fromJson(bytes).array())
        out.append(v.toString());
    return out;
}

QByteArray listBytes(const QStringList &list)
{
    return QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact);
}

// A store of names that another copy of the app saves to as well, as the real stores do: a save
// merges this copy's changes into what the file holds, and the list shown takes in what was
// written with what changed here since on top.
struct NamesStore
{
    explicit NamesStore(const QString &path)
        : shared(path, 1 << 20)
        , saves(QStringLiteral("test.saves"), [this] { return job(); })
    {
        shared.noteLoading();
        names = saved = listIn(testenv::readFile(path));
    }

    SaveQueue::Job job()
    {
        ++jobs;
        auto written = std::make_shared<QStringList>(names);
        SaveQueue::Job j;
        j.write = [this, base = saved, mine = names, written] {
            writerThread = QThread::currentThread();
            return shared.save(
                QDateTime::currentDateTime(),
                [&](const std::optional<QByteArray> &fresh, SharedSave::Round) -> std::optional<QByteArray> {
                    *written = mine;
                    if (fresh)
                        *written = StoreMerge::records(base, mine, listIn(*fresh), [](const QString &s) { return s; });
                    return listBytes(*written);
                },
                [](WholeFile::Outcome, const QString &) { return false; });
        };
        j.done = [this, written, from = names](const Result<> &outcome) {
            ASSERT_TRUE(outcome.ok()) << outcome.error().toStdString();
            saved = *written;
            names = StoreMerge::records(from, names, *written, [](const QString &s) { return s; });
        };
        return j;
    }
    void add(const QString &name)
    {
        names.prepend(name);
        saves.request();
    }

    SharedSave shared;
    QStringList names;
    QStringList saved;
    int jobs = 0;
    std::atomic<QThread *> writerThread {nullptr};
    SaveQueue saves;
};

class SaveQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SharedSave::waitForLocksAgain();
        dir = testenv::freshDir(QStringLiteral("save-queue"));
        path = dir + QStringLiteral("/names.json");
    }
    void TearDown() override { SharedSave::waitForLocksAgain(); }

    QByteArray onDisk() const { return testenv::readFile(path); }

    QString dir;
    QString path;
};

// Another program, which takes no lock, writes the file while a save is under way: the save
// reads it again and merges with it rather than write over it.
TEST_F(SaveQueueTest, AFileChangedWhileASaveIsUnderWayIsReadAgainNotWrittenOver)
{
    testenv::writeFile(path, listBytes({QStringLiteral("first")}));
    SharedSave shared(path, 1 << 20);
    shared.noteLoading();
    int merges = 0;
    const Result<> saved = shared.save(
        QDateTime::currentDateTime(),
        [&](const std::optional<QByteArray> &fresh, SharedSave::Round) -> std::optional<QByteArray> {
            if (++merges == 1)
                testenv::writeFile(path, listBytes({QStringLiteral("theirs"), QStringLiteral("first")}));
            QStringList names = fresh ? listIn(*fresh) : QStringList {QStringLiteral("first")};
            names.prepend(QStringLiteral("mine"));
            return listBytes(names);
        },
        [](WholeFile::Outcome, const QString &) { return false; });
    EXPECT_TRUE(saved.ok()) << saved.error().toStdString();
    EXPECT_EQ(merges, 2);
    EXPECT_EQ(
        listIn(onDisk()), (QStringList {QStringLiteral("mine"), QStringLiteral("theirs"), QStringLiteral("first")}));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("names.json")})
        << "no temporary left behind";
}

TEST_F(SaveQueueTest, WithTheFolderLockedEverySaveLandsOffTheCallersThread)
{
    enum class Then { lockFrees, lockIsKept, appQuits };
    const struct
    {
        const char *what;
        Then then;
    } cases[] = {
        {"the other copy lets go", Then::lockFrees},
        {"the other copy never lets go: written regardless, merged", Then::lockIsKept},
        {"the app quits: written at once, merged", Then::appQuits},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The other copy has saved a name of its own and holds the lock.
        testenv::writeFile(path, listBytes({QStringLiteral("theirs")}));
        NamesStore store(path);
        testenv::HeldFolderLock hold(dir);
        ASSERT_TRUE(hold.isHeld());
        for (const char *name : {"a", "b", "c", "d", "e"})
            store.add(QString::fromLatin1(name));
        // Each add came back while the save waits for the lock: nothing is written yet.
        EXPECT_EQ(listIn(onDisk()), QStringList {QStringLiteral("theirs")});
        EXPECT_FALSE(store.saves.isIdle());
        switch (c.then) {
        case Then::lockFrees:
            hold.release();
            break;
        case Then::lockIsKept:
            break;
        case Then::appQuits:
            SharedSave::stopWaitingForLocks();
            EXPECT_TRUE(store.saves.finish(QDeadlineTimer(SaveQueue::kFinishMs)));
            break;
        }
        const QStringList expected {QStringLiteral("e"), QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("b"),
            QStringLiteral("a"), QStringLiteral("theirs")};
        EXPECT_TRUE(testenv::eventuallyEq([&] { return listIn(onDisk()); }, expected));
        EXPECT_TRUE(testenv::waitUntil([&] { return store.saves.isIdle(); }));
        EXPECT_EQ(store.names, expected);
        EXPECT_NE(store.writerThread.load(), QThread::currentThread());
        // Five changes while one save waited: the one running, then one for the other four.
        EXPECT_EQ(store.jobs, 2);
    }
}

TEST_F(SaveQueueTest, ASaveAfterAnotherCopysNamesCameInKeepsThemAndItsOwnDeletions)
{
    NamesStore store(path);
    store.add(QStringLiteral("mine"));
    ASSERT_TRUE(store.saves.finish());
    // Another copy adds a name; this copy's next save takes it in...
    testenv::writeFile(path, listBytes({QStringLiteral("theirs"), QStringLiteral("mine")}));
    testenv::HeldFolderLock hold(dir);
    ASSERT_TRUE(hold.isHeld());
    store.add(QStringLiteral("second"));
    // ...and while that save waits, this copy removes a name it added and adds another.
    store.names.removeAll(QStringLiteral("second"));
    store.add(QStringLiteral("third"));
    hold.release();
    ASSERT_TRUE(store.saves.finish(QDeadlineTimer(10'000)));
    const QStringList expected {QStringLiteral("third"), QStringLiteral("theirs"), QStringLiteral("mine")};
    EXPECT_EQ(listIn(onDisk()), expected);
    EXPECT_EQ(store.names, expected);
}

TEST_F(SaveQueueTest, FinishWaitsNoLongerThanItsDeadline)
{
    NamesStore store(path);
    testenv::HeldFolderLock hold(dir);
    ASSERT_TRUE(hold.isHeld());
    store.add(QStringLiteral("a"));
    // The lock is waited for (this is no quit): the deadline passes first.
    EXPECT_FALSE(store.saves.finish(QDeadlineTimer(50)));
    EXPECT_FALSE(store.saves.isIdle());
    hold.release();
    EXPECT_TRUE(store.saves.finish(QDeadlineTimer(10'000)));
    EXPECT_EQ(listIn(onDisk()), QStringList {QStringLiteral("a")});
}

// A gate the saves of a test wait at, on their workers; never for longer than a few seconds, so
// a test that goes wrong fails rather than hangs.
struct Gate
{
    std::mutex lock;
    std::condition_variable changed;
    int arrived = 0;
    bool open = false;

    // Waits until `count` saves have come, or the gate is opened; false when neither happened.
    bool arriveAndWait(int count)
    {
        std::unique_lock guard(lock);
        ++arrived;
        changed.notify_all();
        return changed.wait_for(guard, std::chrono::seconds(5), [&] { return open || arrived >= count; });
    }
    void release()
    {
        const std::lock_guard guard(lock);
        open = true;
        changed.notify_all();
    }
};

// A store whose save is whatever the test makes it; it counts the outcomes it took in.
struct ScriptedStore
{
    ScriptedStore(
        const QString &name, QuitSaves *quit, std::function<Result<>()> write, std::function<void()> heldBack = {})
        : queue(QStringLiteral("com.halvardon.velmora.") + name, [this] { return job(); },
            {.saves = quit, .startHeldBack = std::move(heldBack)})
        , m_write(std::move(write))
    { }
    ~ScriptedStore() { queue.finish(QDeadlineTimer(5000)); }

    SaveQueue::Job job()
    {
        return {m_write, [this](const Result<> &written) { (written ? landed : failed) += 1; }};
    }

    int landed = 0;
    int failed = 0;
    SaveQueue queue;

private:
    std::function<Result<>()> m_write;
};

// Three stores whose saves can only end together: saved one after the other, the first would
// wait for the others in vain and fail. A store whose change is held back (a pause in typing)
// is started by the ask as well.
TEST(QuitSaves, AQuitAsksEveryStoreFirstAndWaitsOnOneDeadline)
{
    QuitSaves quit;
    Gate gate;
    const auto write = [&gate] {
        return gate.arriveAndWait(3) ? Result<>::success() : Result<>::failure(QStringLiteral("saved alone"));
    };
    ScriptedStore tasks(QStringLiteral("tasks"), &quit, write);
    ScriptedStore settings(QStringLiteral("settings"), &quit, write);
    bool heldBack = true;
    ScriptedStore notes(QStringLiteral("notes"), &quit, write, [&] {
        if (std::exchange(heldBack, false))
            notes.queue.request();
    });
    tasks.queue.request();
    settings.queue.request();
    const auto unsaved = quit.saveAll(QDeadlineTimer(10'000));
    EXPECT_TRUE(unsaved.isEmpty()) << unsaved.value(0).first.toStdString() << ": "
                                   << unsaved.value(0).second.toStdString();
    EXPECT_EQ(tasks.landed + settings.landed + notes.landed, 3);
}

TEST(QuitSaves, AStoreNotOnDiskByTheDeadlineIsNamedAndTheOthersLand)
{
    QuitSaves quit;
    Gate stuck;
    std::atomic<int> failures {0};
    ScriptedStore tasks(QStringLiteral("tasks"), &quit, [] { return Result<>::success(); });
    ScriptedStore notes(QStringLiteral("notes"), &quit, [&stuck] {
        stuck.arriveAndWait(INT_MAX);
        return Result<>::success();
    });
    // A full disk: the quit tries the failed save once more, and names it when it fails again.
    ScriptedStore shelf(QStringLiteral("shelf"), &quit, [&failures] {
        ++failures;
        return Result<>::failure(QStringLiteral("No space left on device"));
    });
    shelf.queue.request();
    ASSERT_TRUE(shelf.queue.finish());
    ASSERT_EQ(shelf.failed, 1);
    tasks.queue.request();
    notes.queue.request();
    const auto unsaved = quit.saveAll(QDeadlineTimer(300));
    EXPECT_EQ(unsaved,
        (QList<std::pair<QString, QString>> {
            {"notes", "still writing at the deadline"}, {"shelf", "No space left on device"}}));
    EXPECT_EQ(tasks.landed, 1);
    EXPECT_EQ(failures.load(), 2);
    stuck.release();
    EXPECT_TRUE(notes.queue.finish(QDeadlineTimer(5000)));
    // Once the disk has room again, the quit's second try lands and nothing is named.
    std::atomic<int> tries {0};
    ScriptedStore again(QStringLiteral("again"), &quit,
        [&tries] { return ++tries > 1 ? Result<>::success() : Result<>::failure(QStringLiteral("full")); });
    again.queue.request();
    ASSERT_TRUE(again.queue.finish());
    EXPECT_FALSE(quit.saveAll(QDeadlineTimer(5000)).contains({QStringLiteral("again"), QStringLiteral("full")}));
    EXPECT_EQ(again.landed, 1);
}

TEST(QuitSaves, AStoreOrTheListMayGoFirst)
{
    auto quit = std::make_unique<QuitSaves>();
    const auto full = [] { return Result<>::failure(QStringLiteral("full")); };
    {
        // Joined as it is made: the quit tries its save and names it.
        ScriptedStore gone(QStringLiteral("gone"), quit.get(), full);
        gone.queue.request();
        EXPECT_EQ(quit->saveAll(QDeadlineTimer(5000)),
            (QList<std::pair<QString, QString>> {{QStringLiteral("gone"), QStringLiteral("full")}}));
    }
    // Left as it went: nothing is asked of it.
    EXPECT_TRUE(quit->saveAll(QDeadlineTimer(5000)).isEmpty());
    ScriptedStore stays(QStringLiteral("stays"), quit.get(), [] { return Result<>::success(); });
    quit.reset();
    stays.queue.request();
    EXPECT_TRUE(stays.queue.finish());
}

// A store whose flush gave up (a save stuck on a hung disk) closes: its queue waits for the
// worker and never calls back into the store, whose members may be gone already.
TEST(QuitSaves, AClosingQueueNeverCallsBackIntoItsStore)
{
    Gate stuck;
    std::atomic<bool> calledBack {false};
    auto queue = std::make_unique<SaveQueue>(QStringLiteral("test.closing"), [&] {
        return SaveQueue::Job {[&stuck] {
                                   stuck.arriveAndWait(INT_MAX);
                                   return Result<>::success();
                               },
            [&calledBack](const Result<> &) { calledBack = true; }};
    });
    queue->request();
    EXPECT_FALSE(queue->finish(QDeadlineTimer(50)));
    std::thread opener([&stuck] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stuck.release();
    });
    queue.reset();
    opener.join();
    testenv::drainQueued();
    EXPECT_FALSE(calledBack);
}

} // namespace
