/*
 * Exercises WrappedHistory, a tally per day of focus blocks, focus minutes, joined meetings and AI
 * tokens kept as JSON. Blocks and meetings count for the day the injected clock shows, while token
 * reports carry their own dates. Changes show in days() at once and reach the disk through a
 * DiskStoreFile by the time flush returns; the tests then read the raw file or open another
 * history on the same path.
 */
#include "core/wrapped_history.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"

#include "core/debug_log.h"
#include "platform/clock/manual_clock.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The histories are locals of the test bodies, so they are destroyed before m_quit and m_clock,
// which they are given at construction.
class WrappedHistoryTest : public ::testing::Test
{
protected:
    QString path() const { return m_dir + QStringLiteral("/Velmora/wrapped-history.json"); }
    // Text that does not parse yields an empty object, so an empty days value alone does not prove
    // a good file; finding a key does.
    QJsonObject fileObject() const { return QJsonDocument::fromJson(testenv::readFile(path())).object(); }
    // A history kept on disk at file.
    std::unique_ptr<WrappedHistory> open(const QString &file)
    {
        return std::make_unique<WrappedHistory>(
            std::make_shared<DiskStoreFile>(file, WrappedHistory::kFile), m_quit, WrappedHistory::Options {m_clock});
    }

    QuitSaves m_quit;
    QString m_dir = testenv::freshDir(QStringLiteral("wrapped"));
    // The literal day keys and start dates expected below rest on this date, so changing it means
    // changing them too.
    ManualClock m_clock {QDateTime(QDate(2026, 3, 4), QTime(10, 0))};
};

// Seconds from the start of 1970 to the start of 2001, both UTC: 11323 days of 86400 seconds.
constexpr double kEpoch2001 = 978307200.0;

} // namespace

TEST_F(WrappedHistoryTest, NewHistoryStartsTodayAndWritesAnEmptyFile)
{
    const auto historyStore = open(path());
    WrappedHistory &history = *historyStore;
    EXPECT_TRUE(history.days().isEmpty());
    ASSERT_TRUE(history.trackingSince());
    // Tracking starts at local midnight, not at the 10:00 the clock shows.
    EXPECT_EQ(*history.trackingSince(), QDateTime(QDate(2026, 3, 4), QTime(0, 0)));

    // Nothing has been recorded, yet the file must be written, because the start date itself has
    // to last.
    history.flush();
    const QJsonObject root = fileObject();
    EXPECT_TRUE(root.value(QLatin1String("days")).toObject().isEmpty());
    // Seconds since 2001, not since 1970.
    const double since = root.value(QLatin1String("trackingSince")).toDouble();
    // Adding the offset turns the stored value back into Unix time for the comparison.
    EXPECT_DOUBLE_EQ(since + kEpoch2001, QDateTime(QDate(2026, 3, 4), QTime(0, 0)).toSecsSinceEpoch());
}

TEST_F(WrappedHistoryTest, KeyIsTheLocalDayWithPaddedFields)
{
    EXPECT_EQ(WrappedHistory::key(QDateTime(QDate(2026, 3, 4), QTime(23, 59))), QStringLiteral("2026-03-04"));
    // Padding the year to four digits makes keys sort as text in date order, which comparing them
    // as strings further down depends on.
    EXPECT_EQ(WrappedHistory::key(QDateTime(QDate(987, 12, 31), QTime(0, 30))), QStringLiteral("0987-12-31"));
}

TEST_F(WrappedHistoryTest, FocusBlocksAddUpAndNegativeMinutesCountAsZero)
{
    const auto historyStore = open(path());
    WrappedHistory &history = *historyStore;
    history.recordFocusBlock(25);
    history.recordFocusBlock(25);
    // A negative length still counts as a block but adds no minutes: three blocks, 25 + 25 + 0 =
    // 50.
    history.recordFocusBlock(-3);
    // A block finished just after midnight belongs to the new day.
    m_clock.setWallTime(QDateTime(QDate(2026, 3, 5), QTime(0, 30)));
    history.recordFocusBlock(50);

    // The fields of Day are blocks, minutes, meetings and tokens, in that order.
    EXPECT_EQ(history.days().value(QStringLiteral("2026-03-04")), (WrappedHistory::Day {3, 50, 0, 0}));
    EXPECT_EQ(history.days().value(QStringLiteral("2026-03-05")), (WrappedHistory::Day {1, 50, 0, 0}));

    history.flush();
    // A second history on the same path can know these days only from the file.
    const auto reloadedStore = open(path());
    WrappedHistory &reloaded = *reloadedStore;
    EXPECT_EQ(reloaded.days(), history.days());
    EXPECT_EQ(reloaded.trackingSince(), history.trackingSince());
}

TEST_F(WrappedHistoryTest, TokensKeepTheLargestReportAndEqualReportsDoNotWrite)
{
    const auto historyStore = open(path());
    WrappedHistory &history = *historyStore;
    const QDateTime today = m_clock.now();
    const QDateTime yesterday = today.addDays(-1);
    // Reports for a day are not added up; the largest stands, so 500 followed by 300 leaves 500. A
    // report of zero does not create a day.
    history.recordAITokens({{today, 500}, {today, 300}, {yesterday, 0}});
    EXPECT_EQ(history.days().value(QStringLiteral("2026-03-04")).aiTokens, 500);
    EXPECT_FALSE(history.days().contains(QStringLiteral("2026-03-03")));

    history.flush();
    const QDateTime written = QFileInfo(path()).lastModified();
    // With the file gone, its absence after the next flush shows that nothing was written. The
    // flush above has to come first, or its pending save would bring the file back.
    QFile::remove(path());
    // 400 is below the stored 500, and -1 must not create a day, so neither report changes
    // anything.
    history.recordAITokens({{today, 400}, {yesterday, -1}});
    history.flush();
    EXPECT_FALSE(QFile::exists(path())) << "a report that changes nothing must not write";
    EXPECT_EQ(history.days().value(QStringLiteral("2026-03-04")).aiTokens, 500);
    Q_UNUSED(written);

    // The meeting goes into the entry that already holds the tokens and must leave them as they
    // are.
    history.recordMeetingJoined();
    EXPECT_EQ(history.days().value(QStringLiteral("2026-03-04")), (WrappedHistory::Day {0, 0, 1, 500}));
}

TEST_F(WrappedHistoryTest, SavePrunesDaysOlderThan400Days)
{
    testenv::writeFile(path(), R"({"days":{
        "2025-02-26":{"focusBlocks":1,"focusMinutes":25,"meetingsJoined":0,"aiTokens":0},
        "2025-02-25":{"focusBlocks":2,"focusMinutes":50,"meetingsJoined":0,"aiTokens":0}},
        "trackingSince":700000000})");
    const auto historyStore = open(path());
    WrappedHistory &history = *historyStore;
    EXPECT_EQ(history.days().size(), 2) << "loading keeps whatever the file holds";
    history.recordMeetingJoined();
    // 2026-03-04 minus 400 days is 2025-02-27 ... check with the calendar, not by hand.
    const QString cutoff = WrappedHistory::key(m_clock.now().addDays(-400));
    for (const QString &k : history.days().keys())
        EXPECT_GE(k, cutoff);
    history.flush();
    // The lists are compared in order, and QJsonObject returns its keys sorted, so days() must
    // list its keys sorted too.
    EXPECT_EQ(fileObject().value(QLatin1String("days")).toObject().keys(), history.days().keys());
}

TEST_F(WrappedHistoryTest, DayExactly400DaysBackIsKept)
{
    // Counting back from 2026-03-04, 400 days is 2025-01-28 and 401 days is 2025-01-27. The limit
    // is inclusive, so only the second goes.
    const QString edge = WrappedHistory::key(m_clock.now().addDays(-400));
    const QString older = WrappedHistory::key(m_clock.now().addDays(-401));
    testenv::writeFile(path(),
        QStringLiteral(R"({"days":{"%1":{"focusBlocks":1,"focusMinutes":25,"meetingsJoined":0,"aiTokens":0},
        "%2":{"focusBlocks":1,"focusMinutes":25,"meetingsJoined":0,"aiTokens":0}},"trackingSince":700000000})")
            .arg(edge, older)
            .toUtf8());
    const auto historyStore = open(path());
    WrappedHistory &history = *historyStore;
    // Recording is what triggers the pruning. There is no flush before the checks, so the old day
    // must already be gone from memory.
    history.recordFocusBlock(25);
    EXPECT_TRUE(history.days().contains(edge));
    EXPECT_FALSE(history.days().contains(older));
}

TEST_F(WrappedHistoryTest, FileWithoutStartDateKeepsItsDaysAndGetsToday)
{
    // Two departures from a complete file, neither of which may get it rejected: the start date is
    // absent and an unknown key is present.
    testenv::writeFile(path(),
        R"({"days":{"2026-03-01":{"focusBlocks":4,"focusMinutes":100,"meetingsJoined":2,"aiTokens":9}},"extra":true})");
    const auto historyStore = open(path());
    WrappedHistory &history = *historyStore;
    EXPECT_EQ(history.days().value(QStringLiteral("2026-03-01")), (WrappedHistory::Day {4, 100, 2, 9}));
    // The start date is today even though the file holds an earlier day, 1 March; it is not
    // derived from the oldest entry.
    EXPECT_EQ(*history.trackingSince(), QDateTime(QDate(2026, 3, 4), QTime(0, 0)));
    history.flush();
    // The date filled in has to be saved, or a later start would pick a new one.
    EXPECT_TRUE(fileObject().contains(QLatin1String("trackingSince")));
}

TEST_F(WrappedHistoryTest, UndecodableFilesAreMovedAsideNotOverwritten)
{
    // Each sample breaks one rule: invalid JSON, a missing field, a number given as text, a
    // fractional count, an array for days, and text for the start date. Any one of them rejects
    // the whole file.
    const QList<QByteArray> broken = {
        "{not json",
        R"({"days":{"2026-03-01":{"focusBlocks":4,"focusMinutes":100,"meetingsJoined":2}}})", // aiTokens missing
        R"({"days":{"2026-03-01":{"focusBlocks":"4","focusMinutes":100,"meetingsJoined":2,"aiTokens":0}}})",
        R"({"days":{"2026-03-01":{"focusBlocks":1.5,"focusMinutes":100,"meetingsJoined":2,"aiTokens":0}}})",
        R"({"days":[]})",
        R"({"days":{},"trackingSince":"yesterday"})",
    };
    const QString logPath = testenv::freshDir(QStringLiteral("log")) + QStringLiteral("/debug.log");
    DebugLog::configureForTesting(logPath);
    for (const QByteArray &bytes : broken) {
        SCOPED_TRACE(bytes.toStdString());
        const QString dir = testenv::freshDir(QStringLiteral("broken"));
        const QString file = dir + QStringLiteral("/wrapped-history.json");
        testenv::writeFile(file, bytes);
        // The test keeps its own reference, because asidePath is read from the store file after
        // the history has used it.
        const auto storeFile = std::make_shared<DiskStoreFile>(file, WrappedHistory::kFile);
        WrappedHistory history(storeFile, m_quit, {m_clock});
        EXPECT_TRUE(history.days().isEmpty()) << "nothing of a bad file is partly kept";
        history.flush();
        ASSERT_FALSE(storeFile->asidePath().isEmpty());
        EXPECT_EQ(testenv::readFile(storeFile->asidePath()), bytes);
        // Once the bad file has been moved, the flush must leave a readable one under the original
        // name.
        EXPECT_TRUE(QJsonDocument::fromJson(testenv::readFile(file)).object().contains(QLatin1String("days")));
        DebugLog::flush();
        EXPECT_TRUE(testenv::readFile(logPath).contains(
            QStringLiteral("wrapped: kept the unreadable history as %1").arg(storeFile->asidePath()).toUtf8()))
            << "the move is logged";
    }
    // The log target outlives the test and this fixture does not reset it, so it is turned off
    // here.
    DebugLog::configureForTesting(std::nullopt);
}

TEST_F(WrappedHistoryTest, AnEarlierCopySetAsideIsNotInTheWay)
{
    // A copy set aside in the same second already exists; both unreadable files are kept and
    // the new history is still written.
    const QString earlier = path() + QStringLiteral(".corrupt-20260304-100000");
    testenv::writeFile(path(), "{first");
    // The suffix of this name matches the fixture clock, 2026-03-04 at 10:00:00.
    testenv::writeFile(earlier, "{earlier");
    const auto storeFile = std::make_shared<DiskStoreFile>(path(), WrappedHistory::kFile);
    WrappedHistory history(storeFile, m_quit, {m_clock});
    history.recordFocusBlock(25);
    history.flush();
    EXPECT_EQ(testenv::readFile(earlier), QByteArray("{earlier"));
    ASSERT_FALSE(storeFile->asidePath().isEmpty());
    EXPECT_NE(storeFile->asidePath(), earlier);
    EXPECT_EQ(testenv::readFile(storeFile->asidePath()), QByteArray("{first"));
    // Reopening from disk shows that the block recorded after the move reached the new file.
    EXPECT_EQ(open(path())->days().value(QStringLiteral("2026-03-04")).focusBlocks, 1);
}
