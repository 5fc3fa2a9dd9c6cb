#include "platform/clock/manual_clock.h"
#include "platform/defaults/json_file_defaults_store.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// The settings kept on disk at path, as the app keeps them, each joined to one quit.
class OnDisk
{
public:
    explicit OnDisk(const QString &path)
        : file(std::make_shared<DiskStoreFile>(path, JsonFileDefaultsStore::kFile))
        , store(file, quit, {clock})
    { }
    ManualClock clock;
    QuitSaves quit;
    std::shared_ptr<DiskStoreFile> file; // as handed in: where it kept a file aside
    JsonFileDefaultsStore store;
};

} // namespace

TEST(JsonFileDefaultsStore, KeepsJsonTypesAcrossARestart)
{
    const QString path = testenv::freshDir(QStringLiteral("defaults")) + QStringLiteral("/Velmora/defaults.json");
    {
        OnDisk storeDisk(path);
        JsonFileDefaultsStore &store = storeDisk.store;
        store.setValue(QStringLiteral("hoverDelay"), 0.35);
        store.setValue(QStringLiteral("simulateNotch"), false);
        store.setValue(QStringLiteral("enabledTabs"), QJsonArray {QStringLiteral("calc")});
    }
    OnDisk againDisk(path);
    JsonFileDefaultsStore &again = againDisk.store;
    EXPECT_DOUBLE_EQ(again.doubleValue(QStringLiteral("hoverDelay"), 0.2), 0.35);
    EXPECT_FALSE(again.boolValue(QStringLiteral("simulateNotch"), true));
    EXPECT_EQ(again.stringList(QStringLiteral("enabledTabs")), QStringList {QStringLiteral("calc")});
    // Wrong type gives the fallback.
    EXPECT_EQ(again.intValue(QStringLiteral("simulateNotch"), 7), 7);
    EXPECT_TRUE(again.loadWarning().isEmpty());
}

TEST(JsonFileDefaultsStore, CorruptOrTruncatedFileIsKeptAsideWithOneWarning)
{
    for (const QByteArray &bad :
        {QByteArray("{\"hoverDelay\": 0.5, \"simul"), QByteArray("[1,2,3]"), QByteArray("\xff\xfe")}) {
        const QString dir = testenv::freshDir(QStringLiteral("corrupt"));
        const QString path = dir + QStringLiteral("/defaults.json");
        testenv::writeFile(path, bad);
        testing::internal::CaptureStderr();
        OnDisk storeDisk(path);
        JsonFileDefaultsStore &store = storeDisk.store;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("warning: "), std::string::npos);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(store.contains(QStringLiteral("hoverDelay")));
        // Named by the store's clock.
        EXPECT_EQ(storeDisk.file->asidePath(),
            path + QStringLiteral(".corrupt-") + storeDisk.clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
        EXPECT_EQ(testenv::readFile(storeDisk.file->asidePath()), bad);
        // The next write makes a fresh file and leaves the kept copy alone.
        store.setValue(QStringLiteral("focusMinutes"), 30);
        store.flush();
        EXPECT_EQ(testenv::readFile(storeDisk.file->asidePath()), bad);
        EXPECT_TRUE(testenv::readFile(path).contains("focusMinutes"));
    }
}

TEST(DefaultsStoreTypedReads, IntegersMustBeWholeNumbers)
{
    const QString path = testenv::freshDir(QStringLiteral("ints")) + QStringLiteral("/d.json");
    testenv::writeFile(path, R"({"a": 3, "b": 3.5, "c": "3", "d": 1e300, "e": [1, "x"], "f": ["x", "y"]})");
    OnDisk storeDisk(path);
    JsonFileDefaultsStore &store = storeDisk.store;
    EXPECT_EQ(store.intValue(QStringLiteral("a"), -1), 3);
    EXPECT_EQ(store.intValue(QStringLiteral("b"), -1), -1);
    EXPECT_EQ(store.intValue(QStringLiteral("c"), -1), -1);
    EXPECT_EQ(store.intValue(QStringLiteral("d"), -1), -1);
    EXPECT_FALSE(store.stringList(QStringLiteral("e")).has_value());
    EXPECT_EQ(store.stringList(QStringLiteral("f")), QStringList({"x", "y"}));
    EXPECT_FALSE(store.stringList(QStringLiteral("missing")).has_value());
}

// Another process (a second copy of the app, or the user's own script) writes the file while this
// store is open: a save applies only this store's changes to what it finds, in-process here as
// two stores on one file.
TEST(JsonFileDefaultsStore, ASaveKeepsWhatAnotherWriterSavedSince)
{
    const QString path = testenv::freshDir(QStringLiteral("defaults-shared")) + QStringLiteral("/defaults.json");
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), both = QStringLiteral("both"),
                  gone = QStringLiteral("gone"), list = QStringLiteral("list");
    {
        OnDisk seedDisk(path);
        JsonFileDefaultsStore &seed = seedDisk.store;
        seed.setValue(gone, 1);
        seed.setValue(both, 0);
        seed.setValue(list, QJsonArray {1});
    }
    OnDisk mineDisk(path);
    JsonFileDefaultsStore &mine = mineDisk.store;
    OnDisk theirsDisk(path);
    JsonFileDefaultsStore &theirs = theirsDisk.store;
    theirs.setValue(b, 2);
    theirs.setValue(both, 2);
    theirs.remove(gone);
    theirs.setValue(list, QJsonArray {1, 2});
    theirs.flush();
    // This copy saves after them: their keys stay, and an update sees their value, not its own.
    mine.setValue(a, 1);
    mine.setValue(both, 1);
    mine.update(list, [](const QJsonValue &stored) {
        QJsonArray array = stored.toArray();
        array.append(3);
        return QJsonValue(array);
    });
    mine.flush();
    OnDisk afterDisk(path);
    JsonFileDefaultsStore &after = afterDisk.store;
    EXPECT_EQ(after.intValue(a, 0), 1);
    EXPECT_EQ(after.intValue(b, 0), 2);
    EXPECT_EQ(after.intValue(both, 0), 1) << "the later save of a key wins";
    EXPECT_FALSE(after.contains(gone)) << "their removal stays";
    EXPECT_EQ(after.value(list).toArray(), (QJsonArray {1, 2, 3}));
    // And the store that saved now holds what it wrote.
    EXPECT_EQ(mine.intValue(b, 0), 2);
}
