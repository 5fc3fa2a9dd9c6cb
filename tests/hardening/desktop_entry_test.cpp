// Desktop entries as anyone may write them: huge files, huge values and endless lists cost a
// bounded read each, one parsed copy per file, and the index is read off the asking thread.
#include "platform/activity/desktop_entries.h"
#include "platform/clock/clock.h"

#include "support/test_env.h"
#include "support/wait_until.h"

#include <QDateTime>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// An entry of about `bytes`: a name of nameBytes, the rest a Categories line repeating one item.
QByteArray hugeEntry(int n, qsizetype nameBytes, qsizetype bytes)
{
    QByteArray body = "[Desktop Entry]\nType=Application\nExec=huge-" + QByteArray::number(n)
        + "\nName=" + QByteArray(nameBytes, 'N') + "\nCategories=";
    const QByteArray item = "Development;";
    body.reserve(bytes + item.size());
    while (body.size() + item.size() + 1 < bytes)
        body += item;
    return body + '\n';
}

// Written an hour ago, so that a parsed copy is kept at once.
void writeSettled(const QString &path, const QByteArray &bytes)
{
    testenv::writeFile(path, bytes);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

TEST(HugeDesktopEntries, ValuesAndListsAreCutAndOneCopyIsKept)
{
    const QString dir = testenv::freshDir(QStringLiteral("huge-entries"));
    constexpr int kCount = 60;
    // Half of them a megabyte (refused whole), half just under the file limit (read, cut).
    for (int i = 0; i < kCount; ++i) {
        const bool whole = i % 2 == 0;
        writeSettled(dir + QStringLiteral("/applications/huge-%1.desktop").arg(i),
            whole ? hugeEntry(i, 400 * 1024, 1024 * 1024)
                  : hugeEntry(i, 100 * 1024, DesktopEntries::kMaxEntryBytes - 1024));
    }
    const qint64 before = residentKiB();
    DesktopEntries entries(Clock::system(), {dir});
    ASSERT_FALSE(entries.match({}, {}, {}, QStringLiteral("huge-0"))) << "a megabyte entry is not read";
    const auto read = entries.match({}, {}, {}, QStringLiteral("huge-1"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name.size(), DesktopEntries::kMaxValueBytes);
    EXPECT_EQ(read->categories.size(), DesktopEntries::kMaxListItems);
    EXPECT_EQ(read->categories.value(0), QStringLiteral("Development"));
    const qint64 growth = residentKiB() - before;
    // 30 entries of 4 KiB names hold well under a megabyte; whole values would hold 6 MB of names
    // and 600,000 list items.
    EXPECT_LT(growth, 8 * 1024) << "grew by " << growth << " KiB";
    RecordProperty("rss_growth_kib", int(growth));

    // Readers elsewhere get the same parsed copy, not a new one.
    const auto again = DesktopEntries::read(read->path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name.constData(), read->name.constData());
}

TEST(HugeDesktopEntries, NamesCutWithinACharacterStayValid)
{
    const QString dir = testenv::freshDir(QStringLiteral("cut-entries"));
    // Three-byte characters: the limit falls inside one.
    const QByteArray name = QString(3000, QChar(0x20AC)).toUtf8();
    testenv::writeFile(
        dir + QStringLiteral("/applications/euro.desktop"), "[Desktop Entry]\nType=Application\nName=" + name + "\n");
    const auto entry = DesktopEntries::read(dir + QStringLiteral("/applications/euro.desktop"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QString(DesktopEntries::kMaxValueBytes / 3, QChar(0x20AC)));
}

// A changed file is read again, also when it changes within the file system's time granularity.
TEST(HugeDesktopEntries, AChangedFileIsReadAgain)
{
    const QString path = testenv::freshDir(QStringLiteral("changed-entry")) + QStringLiteral("/applications/a.desktop");
    for (const char *name : {"One", "Two", "Six"}) {
        testenv::writeFile(path, QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\n");
        const auto entry = DesktopEntries::read(path);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name, QString::fromLatin1(name));
    }
}

// With a loaded callback the folders are read on a worker: the first question gets no answer
// at once, the callback tells when to ask again.
TEST(HugeDesktopEntries, TheIndexIsReadOffTheAskingThread)
{
    const QString dir = testenv::freshDir(QStringLiteral("async-entries"));
    for (int i = 0; i < 20; ++i)
        testenv::writeFile(dir + QStringLiteral("/applications/huge-%1.desktop").arg(i),
            hugeEntry(i, 100 * 1024, DesktopEntries::kMaxEntryBytes - 1024));
    int loaded = 0;
    DesktopEntries entries(Clock::system(), {dir}, [&] { ++loaded; });
    EXPECT_FALSE(entries.match({}, {}, {}, QStringLiteral("huge-3")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded == 1; }, 10000));
    const auto found = entries.match({}, {}, {}, QStringLiteral("huge-3"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, QStringLiteral("huge-3"));
    // Unknown windows within the minute start no new reading.
    EXPECT_FALSE(entries.match({}, {}, {}, QStringLiteral("nowhere")));
    EXPECT_FALSE(entries.isReading());
    EXPECT_EQ(loaded, 1);
}

// Going away while the reading runs neither waits for all of it nor calls back.
TEST(HugeDesktopEntries, EndingDuringAReadingIsQuiet)
{
    const QString dir = testenv::freshDir(QStringLiteral("ending-entries"));
    for (int i = 0; i < 60; ++i)
        testenv::writeFile(dir + QStringLiteral("/applications/huge-%1.desktop").arg(i),
            hugeEntry(i, 100 * 1024, DesktopEntries::kMaxEntryBytes - 1024));
    int loaded = 0;
    {
        DesktopEntries entries(Clock::system(), {dir}, [&] { ++loaded; });
        EXPECT_FALSE(entries.match({}, {}, {}, QStringLiteral("huge-3")));
    }
    // The worker has ended with it; a reading it had finished would have been queued by then.
    ASSERT_TRUE(testenv::drainQueued());
    EXPECT_EQ(loaded, 0);
}

} // namespace
