#include "platform/files/save_jobs.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

struct Item
{
    int id = 0;
    int version = 0;
    bool operator==(const Item &) const = default;
};

QList<Item> items(std::initializer_list<std::pair<int, int>> list)
{
    QList<Item> out;
    for (const auto &[id, version] : list)
        out.append({id, version});
    return out;
}

} // namespace

// Three lists: what this copy last read or wrote, what it holds now, and what the file holds
// after another copy saved.
TEST(StoreMergeRecords, AppliesOnlyThisCopysChangesToTheNewerList)
{
    const struct
    {
        const char *what;
        QList<Item> base, mine, theirs, expected;
    } cases[] = {
        {"both added", items({{1, 0}}), items({{2, 0}, {1, 0}}), items({{3, 0}, {1, 0}}),
            items({{2, 0}, {3, 0}, {1, 0}})},
        {"removed here", items({{1, 0}, {2, 0}}), items({{2, 0}}), items({{1, 0}, {2, 0}, {3, 0}}),
            items({{2, 0}, {3, 0}})},
        {"removed there", items({{1, 0}, {2, 0}}), items({{1, 0}, {2, 0}}), items({{2, 0}}), items({{2, 0}})},
        {"changed here, removed there: the change stays", items({{1, 0}}), items({{1, 1}}), items({}), items({{1, 1}})},
        {"changed on both sides: this copy's wins", items({{1, 0}}), items({{1, 1}}), items({{1, 2}}), items({{1, 1}})},
        {"changed there only", items({{1, 0}}), items({{1, 0}}), items({{1, 2}}), items({{1, 2}})},
        {"a list twice in the file counts once", items({}), items({}), items({{1, 0}, {1, 0}}), items({{1, 0}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StoreMerge::records(c.base, c.mine, c.theirs, [](const Item &i) { return i.id; }), c.expected);
    }
}

TEST(StoreMergeCounts, AddsWhatThisCopyCountedToTheFilesCount)
{
    const QMap<QString, double> base {{QStringLiteral("mon"), 2}};
    const QMap<QString, double> mine {{QStringLiteral("mon"), 5}, {QStringLiteral("tue"), 1}};
    const QMap<QString, double> theirs {{QStringLiteral("mon"), 4}, {QStringLiteral("wed"), 7}};
    const QMap<QString, double> expected {
        {QStringLiteral("mon"), 7}, {QStringLiteral("tue"), 1}, {QStringLiteral("wed"), 7}};
    EXPECT_EQ(StoreMerge::counts(base, mine, theirs), expected);
}
