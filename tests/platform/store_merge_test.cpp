#include "platform/clock/manual_clock.h"
#include "platform/defaults/json_file_defaults_store.h"
#include "platform/files/quit_saves.h"
#include "platform/files/save_jobs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <gtest/gtest.h>

#include <algorithm>

// Readable failures: the lists as text.
void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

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

// A store's file whose one save meets a series of files, as a save does while another program
// writes the file: the first found at the path, each after it displaced by what the save had
// just written (so perhaps made from that). Keeps what merge gives each time.
class ScriptedFile final : public StoreFile
{
public:
    explicit ScriptedFile(QList<QByteArray> rounds)
        : StoreFile(QStringLiteral("scripted.json"))
        , m_rounds(std::move(rounds))
    { }
    Read read(const QDateTime &) override { return found(std::nullopt); }
    void unusable(const QDateTime &, const QString &) override { }
    Result<> write(const QDateTime &, const SharedSave::Merge &merge) override
    {
        for (qsizetype i = 0; i < m_rounds.size(); ++i)
            made.append(merge(m_rounds.at(i), i == 0 ? SharedSave::Round::first : SharedSave::Round::again));
        return Result<>::success();
    }
    std::optional<QDateTime> modificationTime() const override { return std::nullopt; }
    std::shared_ptr<StoreFile> beside(const QString &, Use) const override { return {}; }

    QList<std::optional<QByteArray>> made; // on the save's worker, read once it is done

private:
    QList<QByteArray> m_rounds;
};

QByteArray json(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// What a save of each kind of store wrote last, over a series of files (ScriptedFile): which ids,
// keys or count it holds.
QStringList recordsWritten(const QList<QByteArray> &rounds)
{
    const SaveJobs::Format<QList<Item>> format {[](const QList<Item> &list) {
                                                    QJsonArray ids;
                                                    for (const Item &i : list)
                                                        ids.append(i.id);
                                                    return json(ids);
                                                },
        [](const QByteArray &bytes) -> std::optional<QList<Item>> {
            QList<Item> out;
            for (const QJsonValue &id : QJsonDocument::fromJson(bytes).array())
                out.append({id.toInt(), 0});
            return out;
        }};
    auto file = std::make_shared<ScriptedFile>(rounds);
    // This copy added 2 to the 1 it last saw.
    const SaveQueue::Job job = SaveJobs::records<Item>(
        file, QDateTime(), items({{1, 0}}), items({{2, 0}, {1, 0}}), format, [](const Item &i) { return i.id; },
        [](const Result<> &, const QList<Item> &, const QList<Item> &) {});
    EXPECT_TRUE(job.write());
    QStringList ids;
    const std::optional<QList<Item>> last = format.decode(file->made.last().value_or(QByteArray()));
    for (const Item &i : last.value_or(QList<Item>()))
        ids.append(QString::number(i.id));
    std::sort(ids.begin(), ids.end());
    return ids;
}

QStringList countWritten(const QList<QByteArray> &rounds)
{
    using Counts = QMap<QString, double>;
    const SaveJobs::Format<Counts> format {
        [](const Counts &c) {
            return json(QJsonObject {{QStringLiteral("a"), c.value(QStringLiteral("a"))}});
        },
        [](const QByteArray &bytes) -> std::optional<Counts> {
            return Counts {{QStringLiteral("a"), QJsonDocument::fromJson(bytes).object().value("a").toDouble()}};
        }};
    auto file = std::make_shared<ScriptedFile>(rounds);
    // This copy counted one more than the 1 it last saw.
    const SaveQueue::Job job = SaveJobs::counts<Counts>(file, QDateTime(), Counts {{QStringLiteral("a"), 1}},
        Counts {{QStringLiteral("a"), 2}}, format, [](const Result<> &, const Counts &, const Counts &) {});
    EXPECT_TRUE(job.write());
    return {QString::number(format.decode(file->made.last().value_or(QByteArray()))->value(QStringLiteral("a")))};
}

QStringList settingsWritten(const QList<QByteArray> &rounds)
{
    ManualClock clock;
    QuitSaves quit;
    auto file = std::make_shared<ScriptedFile>(rounds);
    JsonFileDefaultsStore store(file, quit, {clock});
    store.setValue(QStringLiteral("2"), true); // this copy's change
    store.flush();
    QStringList keys = QJsonDocument::fromJson(file->made.last().value_or(QByteArray())).object().keys();
    EXPECT_EQ(store.keys(), keys) << "the store shows what it wrote";
    return keys;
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

// One save of each kind of store, while another program writes the file: it finds 1 (and adds
// its own 2), but its write displaces the other program's 1 and 3; it puts that back and takes it
// in, and its next write displaces 1, 2 and 4, made from what it had written a moment before,
// without the 3. What it writes last keeps the 3 as well as the 4.
TEST(StoreMergeRounds, AFileMadeFromWhatASaveShowedForAMomentLosesNothingTakenInBefore)
{
    const struct
    {
        const char *what;
        std::function<QStringList(const QList<QByteArray> &)> written;
        QList<QByteArray> rounds;
        QStringList expected;
        QStringList alone; // with no other program: what it found and its own change
    } cases[] = {
        {"records", recordsWritten, {"[1]", "[3,1]", "[4,2,1]"}, {"1", "2", "3", "4"}, {"1", "2"}},
        // Counted 1; the other program counted 3 more, then 10 more over what it saw written (2).
        {"counts", countWritten, {R"({"a":1})", R"({"a":4})", R"({"a":12})"}, {"15"}, {"2"}},
        {"settings", settingsWritten, {R"({"1":true})", R"({"1":true,"3":true})", R"({"1":true,"2":true,"4":true})"},
            {"1", "2", "3", "4"}, {"1", "2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.written(c.rounds), c.expected);
        EXPECT_EQ(c.written({c.rounds.first()}), c.alone);
    }
}
