// Saves with the store's folder locked by another process (a copy stopped in a debugger, a hung
// network home): the caller never waits for the lock, every save lands once the lock frees or
// at quit, and a save that starts after another copy's content came in never drops it.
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
            return shared.save([&](const std::optional<QByteArray> &fresh) {
                if (fresh)
                    *written = SharedSave::mergeRecords(base, mine, listIn(*fresh), [](const QString &s) { return s; });
                return listBytes(*written);
            });
        };
        j.done = [this, written, from = names](const Result<> &outcome) {
            ASSERT_TRUE(outcome.ok()) << outcome.error().toStdString();
            saved = *written;
            names = SharedSave::mergeRecords(from, names, *written, [](const QString &s) { return s; });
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

} // namespace
