#include "shelf/watched_folder.h"

#include "platform/files/fake_folder_watch.h"
#include "shelf_fixture.h"

#include <QPointer>
#include <QSignalSpy>

#include <functional>

using shelftest::makeFile;

namespace {

using Kind = FolderEvent::Kind;

// The folder alone, on the test's thread: its watch is a fake the test drives, its listings are
// the real folder's unless the test makes them fail.
class WatchedFolderTest : public ::testing::Test
{
protected:
    WatchedFolderTest()
        : dir(testenv::freshDir(QStringLiteral("watched")))
    { }

    void start()
    {
        folder = std::make_unique<WatchedFolder>(
            QStringLiteral("area"),
            [this](QObject *parent) {
                watch = new FakeFolderWatch(parent);
                return watch.data();
            },
            [this](const QString &path, QString *error) -> std::optional<QList<FolderEntry>> {
                ++listings;
                if (failing) {
                    *error = QStringLiteral("Input/output error");
                    return std::nullopt;
                }
                return listFolder(path, error);
            });
        changed = std::make_unique<QSignalSpy>(folder.get(), &WatchedFolder::changed);
        gone = std::make_unique<QSignalSpy>(folder.get(), &WatchedFolder::gone);
        QObject::connect(folder.get(), &WatchedFolder::liveChanged, [this](bool value) { live.append(value); });
        ASSERT_TRUE(folder->start(dir));
        ASSERT_TRUE(watch);
        EXPECT_EQ(watch->startedPath, dir);
    }
    [[nodiscard]] QString pathOf(const char *name) const { return dir + QLatin1Char('/') + QLatin1String(name); }
    [[nodiscard]] static QStringList namesIn(const std::optional<QList<FolderEntry>> &items)
    {
        QStringList names;
        for (const FolderEntry &e : items.value_or(QList<FolderEntry>()))
            names.append(e.name);
        names.sort();
        return names;
    }

    QString dir;
    shelftest::LogCapture log;
    bool failing = false;
    int listings = 0;
    std::unique_ptr<WatchedFolder> folder;
    QPointer<FakeFolderWatch> watch;
    std::unique_ptr<QSignalSpy> changed;
    std::unique_ptr<QSignalSpy> gone;
    QList<bool> live;
};

TEST_F(WatchedFolderTest, WhatWasThereAtTheStartIsKnownAndWhatLeavesIsForgotten)
{
    makeFile(dir, "old.txt");
    start();
    EXPECT_TRUE(log.lines().contains(QStringLiteral("area: watching %1, 1 existing items ignored").arg(dir)));
    makeFile(dir, "new.txt");
    const auto items = folder->look();
    EXPECT_EQ(namesIn(items), (QStringList {"new.txt", "old.txt"}));
    EXPECT_EQ(listings, 2) << "one listing for the baseline, one for the look";
    EXPECT_TRUE(folder->isKnown(pathOf("old.txt")));
    EXPECT_FALSE(folder->isKnown(pathOf("new.txt")));
    folder->remember(pathOf("new.txt"));
    EXPECT_TRUE(folder->isKnown(pathOf("new.txt")));

    // A path that left is forgotten: a file made there again is judged again.
    QFile::remove(pathOf("old.txt"));
    EXPECT_EQ(namesIn(folder->look()), QStringList {"new.txt"});
    EXPECT_FALSE(folder->isKnown(pathOf("old.txt")));
    EXPECT_TRUE(folder->isKnown(pathOf("new.txt")));
}

// A listing error is not an empty folder: nothing is taken for new, and a baseline that could not
// be taken at the start comes from the first look that can list, which reports nothing.
TEST_F(WatchedFolderTest, ABaselineThatFailedIsTakenFromTheFirstLookThatListsAndLoggedOncePerRun)
{
    makeFile(dir, "existing.txt");
    failing = true;
    start();
    EXPECT_FALSE(folder->look());
    EXPECT_FALSE(folder->look());
    const QString cannot = QStringLiteral("area: cannot list %1: Input/output error").arg(dir);
    EXPECT_EQ(log.lines().filter(cannot).size(), 1) << log.lines().join('\n');

    failing = false;
    const int before = listings;
    EXPECT_FALSE(folder->look()) << "the listing that becomes the baseline holds nothing new";
    EXPECT_EQ(listings, before + 1) << "the folder is listed once for it";
    EXPECT_TRUE(log.lines().contains(QStringLiteral("area: watching %1, 1 existing items ignored").arg(dir)));
    EXPECT_TRUE(folder->isKnown(pathOf("existing.txt")));

    makeFile(dir, "new.txt");
    EXPECT_EQ(namesIn(folder->look()), (QStringList {"existing.txt", "new.txt"}));
    EXPECT_FALSE(folder->isKnown(pathOf("new.txt")));
    failing = true;
    EXPECT_FALSE(folder->look());
    failing = false;
    EXPECT_TRUE(folder->look());
    EXPECT_TRUE(folder->isKnown(pathOf("existing.txt"))) << "a failed look forgets nothing";
    EXPECT_EQ(log.lines().filter(cannot).size(), 2) << "one line for each run of failures";
}

// What the watch reports and what follows: whenever events are lost or cannot be had, no file is
// taken for still being written any more; a folder made anew holds only new files, one moved
// into place brings known ones.
TEST_F(WatchedFolderTest, EachTurnOfTheWatchKeepsTheBaselineRightAndForgetsOpenWrites)
{
    const struct
    {
        const char *what;
        std::function<void(FakeFolderWatch &)> turn;
        int changes; // looks asked for
        int gones;
        QList<bool> live;
        bool oldKnown; // a file there since the start
        bool broughtKnown; // a file there when the watch turned
        const char *logged;
    } cases[] = {
        {"events lost", [](FakeFolderWatch &w) { emit w.overflowed(); }, 1, 0, {}, true, false, nullptr},
        {"no watch to be had, then one again",
            [](FakeFolderWatch &w) {
                w.setLive(false);
                w.setLive(true);
            },
            0, 0, {false, true}, true, false, "area: no folder watch to be had, looking on a timer: %1"},
        {"the folder went", [](FakeFolderWatch &w) { emit w.folderGone(); }, 0, 1, {}, true, false, "area: %1 is gone"},
        {"moved back into place", [](FakeFolderWatch &w) { emit w.folderBack(false); }, 0, 0, {}, true, true,
            "area: %1 is back; what it holds is known"},
        {"made anew", [](FakeFolderWatch &w) { emit w.folderBack(true); }, 1, 0, {}, false, false,
            "area: %1 was made; everything in it is new"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dir = testenv::freshDir(QStringLiteral("watched"));
        live.clear();
        makeFile(dir, "old.txt");
        start();
        makeFile(dir, "open.png");
        emit watch->changed({{QStringLiteral("open.png"), Kind::created}});
        ASSERT_TRUE(folder->isBeingWritten(QStringLiteral("open.png")));
        ASSERT_EQ(changed->count(), 1);
        makeFile(dir, "brought.txt");
        c.turn(*watch);
        EXPECT_FALSE(folder->isBeingWritten(QStringLiteral("open.png")));
        EXPECT_EQ(changed->count() - 1, c.changes);
        EXPECT_EQ(gone->count(), c.gones);
        EXPECT_EQ(live, c.live);
        EXPECT_EQ(folder->isKnown(pathOf("old.txt")), c.oldKnown);
        EXPECT_EQ(folder->isKnown(pathOf("brought.txt")), c.broughtKnown);
        if (c.logged) {
            EXPECT_TRUE(log.lines().contains(QString::fromLatin1(c.logged).arg(dir))) << log.lines().join('\n');
        }
    }
}

TEST_F(WatchedFolderTest, ACreatedFileIsFollowedUntilItsWriterLetsGo)
{
    start();
    const QString name = QStringLiteral("a.png");
    for (const Kind end : {Kind::closedAfterWrite, Kind::movedIn, Kind::removed, Kind::movedOut}) {
        emit watch->changed({{name, Kind::created}, {QStringLiteral("dir"), Kind::created, true}});
        EXPECT_TRUE(folder->isBeingWritten(name));
        EXPECT_FALSE(folder->isBeingWritten(QStringLiteral("dir"))) << "a folder is never followed";
        emit watch->changed({{name, end}});
        EXPECT_FALSE(folder->isBeingWritten(name)) << static_cast<int>(end);
    }
    EXPECT_EQ(changed->count(), 8) << "each batch of events asks for a look";
}

// Past a few thousand names new ones are not followed, and are judged as if no event had come.
TEST_F(WatchedFolderTest, PastTheCapNewFilesAreNotFollowedButClosesStillCount)
{
    start();
    QList<FolderEvent> flood;
    for (int i = 0; i < 5000; ++i)
        flood.append({QString::number(i), Kind::created});
    emit watch->changed(flood);
    EXPECT_TRUE(folder->isBeingWritten(QStringLiteral("4095")));
    EXPECT_FALSE(folder->isBeingWritten(QStringLiteral("4096")));
    emit watch->changed({{QStringLiteral("0"), Kind::closedAfterWrite}, {QStringLiteral("late"), Kind::created}});
    EXPECT_FALSE(folder->isBeingWritten(QStringLiteral("0")));
    EXPECT_TRUE(folder->isBeingWritten(QStringLiteral("late"))) << "a close makes room again";
}

} // namespace
