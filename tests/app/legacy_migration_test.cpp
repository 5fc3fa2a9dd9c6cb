/*
 * Checks how an old data folder is merged into the current one, using real files in a fresh folder
 * for each test. A test lays out files on both sides, runs the migration once or twice and looks
 * at what moved and what stayed. The current copy of a file wins, except in the launch whose
 * migration created the current folder, and there only while that copy is new. Birth times come
 * from the real file system but the migration reads a manual clock, so moving that clock changes a
 * file's apparent age.
 */
#include "app/legacy_migration.h"
#include "platform/clock/manual_clock.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Only names the two folders. They come into being when a test writes a file into one or the
// migration moves something across, which is why a test can check that a folder is absent.
struct Folders
{
    // Has to stay the first member: members are initialized in the order of declaration, and the
    // two paths below are built from this one.
    QString root = testenv::freshDir(QStringLiteral("data"));
    QString legacy = root + QStringLiteral("/Perchkit");
    QString current = root + QStringLiteral("/Velmora");
    [[nodiscard]] QString inLegacy(const QString &name) const { return legacy + QLatin1Char('/') + name; }
    // Now, unless a test moves it on.
    ManualClock clock {QDateTime::currentDateTime()};
    [[nodiscard]] QString inCurrent(const QString &name) const { return current + QLatin1Char('/') + name; }
};

bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

} // namespace

TEST(LegacyMigration, NoLegacyFolderTouchesNothing)
{
    Folders f;
    LegacyMigration m(f.legacy, f.current, f.clock);
    m.run();
    // Not even an empty current folder may appear when there is nothing to migrate.
    EXPECT_FALSE(exists(f.current));
}

TEST(LegacyMigration, MovesMissingFilesAndRemovesTheEmptiedLegacyFolder)
{
    Folders f;
    testenv::writeFile(f.inLegacy(QStringLiteral("tasks.json")), "[1]");
    testenv::writeFile(f.inLegacy(QStringLiteral("screentime/2026-03-01.json")), "{}");
    LegacyMigration m(f.legacy, f.current, f.clock);
    m.run();
    EXPECT_EQ(testenv::readFile(f.inCurrent(QStringLiteral("tasks.json"))), "[1]");
    EXPECT_TRUE(exists(f.inCurrent(QStringLiteral("screentime/2026-03-01.json"))));
    EXPECT_FALSE(exists(f.legacy));
    m.run(); // the second run of the launch finds nothing to do
    EXPECT_EQ(testenv::readFile(f.inCurrent(QStringLiteral("tasks.json"))), "[1]");
}

TEST(LegacyMigration, SubfoldersMergeFileByFileAndStayOnlyWithLeftovers)
{
    Folders f;
    // a.json lies on both sides and stays where it is in each; b.json lies only in the legacy
    // folder and moves. The legacy subfolder therefore survives, holding just a.json.
    testenv::writeFile(f.inCurrent(QStringLiteral("screentime/a.json")), "current");
    testenv::writeFile(f.inLegacy(QStringLiteral("screentime/a.json")), "legacy");
    testenv::writeFile(f.inLegacy(QStringLiteral("screentime/b.json")), "b");
    LegacyMigration m(f.legacy, f.current, f.clock);
    m.run();
    EXPECT_EQ(testenv::readFile(f.inCurrent(QStringLiteral("screentime/a.json"))), "current");
    EXPECT_EQ(testenv::readFile(f.inCurrent(QStringLiteral("screentime/b.json"))), "b");
    EXPECT_EQ(testenv::readFile(f.inLegacy(QStringLiteral("screentime/a.json"))), "legacy");
    EXPECT_FALSE(exists(f.inLegacy(QStringLiteral("screentime/b.json"))));
}

TEST(LegacyMigration, AnOldCurrentCopyWinsAndTheLegacyCopyStays)
{
    Folders f;
    testenv::writeFile(f.inCurrent(QStringLiteral("notes.json")), "current");
    testenv::writeFile(f.inLegacy(QStringLiteral("notes.json")), "legacy");
    LegacyMigration m(f.legacy, f.current, f.clock);
    // Makes the file written a moment ago look a day old to the migration, without touching the
    // file.
    f.clock.setWallTime(QDateTime::currentDateTime().addDays(1));
    m.run();
    EXPECT_EQ(testenv::readFile(f.inCurrent(QStringLiteral("notes.json"))), "current");
    EXPECT_EQ(testenv::readFile(f.inLegacy(QStringLiteral("notes.json"))), "legacy");
}

// A store that saved a moment ago gives its file a fresh birth time; that must not let a stale
// legacy copy from an earlier launch overwrite it.
TEST(LegacyMigration, ARecentlySavedCurrentFileIsNeverReplacedInALaterLaunch)
{
    Folders f;
    testenv::writeFile(f.inCurrent(QStringLiteral("notes.json")), "saved just now");
    testenv::writeFile(f.inLegacy(QStringLiteral("notes.json")), "stale");
    LegacyMigration m(f.legacy, f.current, f.clock);
    // At 30 seconds the file is young enough to be replaced in a migrating launch. Here the
    // current folder was there before the run, so createdCurrentFolder is false and the copy is
    // kept.
    f.clock.setWallTime(QDateTime::currentDateTime().addSecs(30));
    m.run();
    EXPECT_FALSE(m.createdCurrentFolder());
    EXPECT_EQ(testenv::readFile(f.inCurrent(QStringLiteral("notes.json"))), "saved just now");
    EXPECT_EQ(testenv::readFile(f.inLegacy(QStringLiteral("notes.json"))), "stale");
}

TEST(LegacyMigration, InTheMigratingLaunchAFreshCurrentCopyIsReplacedByTheLegacyOne)
{
    Folders f;
    testenv::writeFile(f.inLegacy(QStringLiteral("tasks.json")), "moved");
    LegacyMigration m(f.legacy, f.current, f.clock);
    // This run creates the current folder and the object remembers it. The later runs have to use
    // the same object, since a new one would find the folder already there and count as a later
    // launch.
    m.run();
    ASSERT_TRUE(m.createdCurrentFolder());
    // Between the two runs of the launch a store wrote a default file and a legacy file remained.
    testenv::writeFile(f.inCurrent(QStringLiteral("notes.json")), "default");
    testenv::writeFile(f.inLegacy(QStringLiteral("notes.json")), "legacy");
    // Replacing depends on the birth time, which some file systems do not report, so the rule
    // cannot be tested there.
    if (!QFileInfo(f.inCurrent(QStringLiteral("notes.json"))).birthTime().isValid())
        GTEST_SKIP() << "this file system keeps no birth times";
    f.clock.setWallTime(QDateTime::currentDateTime().addSecs(30));
    m.run();
    EXPECT_EQ(testenv::readFile(f.inCurrent(QStringLiteral("notes.json"))), "legacy");
    EXPECT_FALSE(exists(f.legacy));
    // Ten minutes later the same launch keeps the current copy.
    testenv::writeFile(f.inLegacy(QStringLiteral("notes.json")), "older");
    // 700 seconds lies beyond the ten minutes, where the 30 above lay within them. The object
    // still remembers creating the folder, so the age alone changes the result.
    f.clock.setWallTime(QDateTime::currentDateTime().addSecs(700));
    m.run();
    EXPECT_EQ(testenv::readFile(f.inCurrent(QStringLiteral("notes.json"))), "legacy");
}
