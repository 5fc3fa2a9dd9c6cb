/*
 * Drives the process-wide DebugLog against real files and reads them back. Tests set the target
 * with configureForTesting, write through the string or the callable form of write, and call flush
 * before they look at the result. The target is shared by whatever runs in the process, so the
 * fixture turns the log off after each test.
 */
#include "core/debug_log.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

class DebugLogTest : public ::testing::Test
{
protected:
    // Runs even when an ASSERT has ended a test early, so later tests do not go on writing to its
    // file.
    void TearDown() override { DebugLog::configureForTesting(std::nullopt); }
};

TEST_F(DebugLogTest, OffBuildsNoMessageAndCreatesNothing)
{
    DebugLog::configureForTesting(std::nullopt);
    bool built = false;
    // With no path set the callable must not run at all, so a message costs nothing to build while
    // the log is off; the captured flag would show a call.
    DebugLog::write([&] {
        built = true;
        return QStringLiteral("x");
    });
    DebugLog::flush();
    EXPECT_FALSE(built);
    EXPECT_FALSE(DebugLog::isOn());
}

TEST_F(DebugLogTest, CreatesMissingFoldersAndAppendsStampedLinesInOrder)
{
    const QString path = testenv::freshDir(QStringLiteral("log")) + QStringLiteral("/a/b/debug.log");
    DebugLog::configureForTesting(path);
    DebugLog::write(QStringLiteral("overlay: expand (shortcut)"));
    // Lines from another thread land in call order too.
    QThread *t = QThread::create([] { DebugLog::write([] { return QStringLiteral("pomodoro: tick"); }); });
    t->start();
    // Waiting here fixes the expected order; without it the thread's line and the last one would
    // race.
    t->wait();
    delete t;
    DebugLog::write(QStringLiteral("last"));
    DebugLog::flush();
    const QStringList lines = QString::fromUtf8(testenv::readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // ASSERT, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(lines.size(), 3);
    const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d "));
    for (const QString &line : lines)
        EXPECT_TRUE(stamp.match(line).hasMatch()) << qPrintable(line);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" overlay: expand (shortcut)")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" pomodoro: tick")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" last")));
}

TEST_F(DebugLogTest, NeverTruncatesAnExistingLogAndRetriesAfterAFailedOpen)
{
    const QString dir = testenv::freshDir(QStringLiteral("log"));
    const QString path = dir + QStringLiteral("/debug.log");
    testenv::writeFile(path, "earlier run\n");
    DebugLog::configureForTesting(path);
    DebugLog::write(QStringLiteral("one"));
    DebugLog::flush();
    // Only the start is compared, as the line added after it carries a varying time stamp.
    EXPECT_TRUE(testenv::readFile(path).startsWith("earlier run\n"));

    // A log whose folder is really a file cannot open: that line is dropped, the next one is written.
    const QString blocked = dir + QStringLiteral("/blocker/debug.log");
    testenv::writeFile(dir + QStringLiteral("/blocker"), "not a folder");
    DebugLog::configureForTesting(blocked);
    DebugLog::write(QStringLiteral("dropped"));
    // This flush must come before the blocker is removed, so that the first line meets the failing
    // open and not a path that has become usable.
    DebugLog::flush();
    QFile::remove(dir + QStringLiteral("/blocker"));
    DebugLog::write(QStringLiteral("kept"));
    DebugLog::flush();
    const QString text = QString::fromUtf8(testenv::readFile(blocked));
    EXPECT_FALSE(text.contains(QStringLiteral("dropped")));
    EXPECT_TRUE(text.contains(QStringLiteral("kept")));
}

TEST_F(DebugLogTest, EveryMessageStaysOneLineWhateverItCarries)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("title: a\n10:00:00.000 overlay: forged"),
            QStringLiteral("title: a\\n10:00:00.000 overlay: forged")},
        {QStringLiteral("cr\rtab\tend"), QStringLiteral("cr\\rtab\\tend")},
        {QStringLiteral("esc \x1b[2J bell \x07 del \x7f"), QStringLiteral("esc \\u001b[2J bell \\u0007 del \\u007f")},
        {QStringLiteral("c1 ") + QChar(0x85) + QStringLiteral(" ls ") + QChar(0x2028) + QStringLiteral(" rlo ")
                + QChar(0x202e),
            QStringLiteral("c1 \\u0085 ls \\u2028 rlo \\u202e")},
        // A literal backslash-n cannot pass for an escaped line feed.
        {QStringLiteral("path C:\\new"), QStringLiteral("path C:\\\\new")},
        {QStringLiteral("plain é — ü 日本"), QStringLiteral("plain é — ü 日本")},
    };
    const QString path = testenv::freshDir(QStringLiteral("log")) + QStringLiteral("/debug.log");
    DebugLog::configureForTesting(path);
    for (const auto &[message, expected] : cases) {
        DebugLog::write(message);
        DebugLog::write([&] { return message; });
    }
    DebugLog::flush();
    const QStringList lines = QString::fromUtf8(testenv::readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A line feed that got through unescaped would add lines and show up in this count.
    ASSERT_EQ(lines.size(), int(cases.size()) * 2);
    // Taking everything after the first space drops the stamp but keeps the spaces inside the
    // message.
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].section(QLatin1Char(' '), 1), cases[size_t(i / 2)].second) << i;
}
