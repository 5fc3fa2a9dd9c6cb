/*
 * Checks the set of files still being written, which is updated from batches of folder events: a
 * created file joins, and a close, a move or a removal takes it out. The set stops growing at 4096
 * names.
 */
#include "shelf/folder_baseline.h"

#include <gtest/gtest.h>

namespace {

using Kind = FolderEvent::Kind;

TEST(OpenWrites, ACreatedFileIsFollowedUntilItsWriterLetsGo)
{
    const QString name = QStringLiteral("a.png");
    for (const Kind end : {Kind::closedAfterWrite, Kind::movedIn, Kind::removed, Kind::movedOut}) {
        QSet<QString> open;
        noteOpenWrites(open, {{name, Kind::created}, {QStringLiteral("dir"), Kind::created, true}});
        EXPECT_EQ(open, QSet<QString> {name}) << "a folder is never followed";
        noteOpenWrites(open, {{name, end}});
        EXPECT_TRUE(open.isEmpty()) << static_cast<int>(end);
    }
}

TEST(OpenWrites, PastTheCapNewFilesAreNotFollowedButClosesStillCount)
{
    QSet<QString> open;
    QList<FolderEvent> flood;
    for (int i = 0; i < 5000; ++i)
        flood.append({QString::number(i), Kind::created});
    // Names 0 to 4095 fill the set, so 4999 finds no place.
    noteOpenWrites(open, flood);
    EXPECT_EQ(open.size(), 4096);
    EXPECT_FALSE(open.contains(QStringLiteral("4999")));
    // Events count in order: closing 0 frees the place that late takes.
    noteOpenWrites(open, {{QStringLiteral("0"), Kind::closedAfterWrite}, {QStringLiteral("late"), Kind::created}});
    EXPECT_FALSE(open.contains(QStringLiteral("0")));
    EXPECT_TRUE(open.contains(QStringLiteral("late"))) << "a close makes room again";
}

} // namespace
