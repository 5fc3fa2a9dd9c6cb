#include "calc/calc_history.h"
#include "platform/clock/manual_clock.h"
#include "platform/clock/reference_date.h"
#include "platform/defaults/memory_defaults_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QString entryJson(const QString &id, const QString &expression, double at)
{
    return QStringLiteral(R"({"id":"%1","expression":"%2","display":"x","at":%3})").arg(id, expression).arg(at);
}

class CalcHistoryTest : public ::testing::Test
{
protected:
    QString stored() const { return defaults.value(CalcHistoryStore::key).toString(); }

    MemoryDefaultsStore defaults;
    ManualClock clock;
};

TEST_F(CalcHistoryTest, KeptResultsSurviveARestartInTheStoredForm)
{
    {
        CalcHistoryStore store(defaults, clock);
        CalcHistory history(store, clock);
        EXPECT_TRUE(history.entries().isEmpty());
        history.add(QStringLiteral("24*7"), QStringLiteral("168"));
        clock.advanceSeconds(2.5);
        history.add(QStringLiteral("72 f in °c"), QStringLiteral("22.222222 °C \"quoted\""));
    }
    // Newest first, upper-case ids, keys in their order, dates as seconds since 2001.
    const QJsonArray array = QJsonDocument::fromJson(stored().toUtf8()).array();
    ASSERT_EQ(array.size(), 2);
    const QJsonObject newest = array[0].toObject();
    EXPECT_EQ(newest.value(QLatin1String("expression")).toString(), QStringLiteral("72 f in °c"));
    const QString id = newest.value(QLatin1String("id")).toString();
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(id.size(), 36);
    EXPECT_DOUBLE_EQ(newest.value(QLatin1String("at")).toDouble(), ReferenceDate::secondsSince(clock.now()));
    EXPECT_TRUE(stored().startsWith(QStringLiteral(R"([{"id":")")));
    EXPECT_LT(stored().indexOf(QLatin1String("\"expression\"")), stored().indexOf(QLatin1String("\"display\"")));

    CalcHistoryStore again(defaults, clock);
    const QList<CalcEntry> loaded = again.load();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0].display, QStringLiteral("22.222222 °C \"quoted\""));
    EXPECT_EQ(loaded[1].expression, QStringLiteral("24*7"));
    EXPECT_EQ(loaded[0].at, clock.now());
    EXPECT_NE(loaded[0].id, loaded[1].id);
}

TEST_F(CalcHistoryTest, LowerCaseIdsAreReadAndWrittenUpperCase)
{
    const QString lower = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    defaults.setValue(CalcHistoryStore::key, QLatin1Char('[') + entryJson(lower, QStringLiteral("1+1"), 1e8) + u']');
    CalcHistoryStore store(defaults, clock);
    CalcHistory history(store, clock);
    ASSERT_EQ(history.entries().size(), 1);
    EXPECT_EQ(history.entries()[0].id, QUuid::fromString(lower));
    history.add(QStringLiteral("2"), QStringLiteral("2"));
    EXPECT_TRUE(stored().contains(lower.toUpper()));
}

TEST_F(CalcHistoryTest, AddingCapsTheListAtFifty)
{
    QStringList items;
    for (int i = 0; i < 60; ++i)
        items << entryJson(QUuid::createUuid().toString(QUuid::WithoutBraces), QString::number(i), 1e8 - i);
    defaults.setValue(CalcHistoryStore::key, u'[' + items.join(u',') + u']');
    CalcHistoryStore store(defaults, clock);
    CalcHistory history(store, clock);
    EXPECT_EQ(history.entries().size(), 60); // loaded whole
    history.add(QStringLiteral("new"), QStringLiteral("1"));
    ASSERT_EQ(history.entries().size(), 50);
    EXPECT_EQ(history.entries().first().expression, QStringLiteral("new"));
    EXPECT_EQ(history.entries().last().expression, QStringLiteral("48"));
    EXPECT_EQ(QJsonDocument::fromJson(stored().toUtf8()).array().size(), 50);
}

TEST_F(CalcHistoryTest, TheSameLineTwiceGivesTwoEntries)
{
    CalcHistoryStore store(defaults, clock);
    CalcHistory history(store, clock);
    history.add(QStringLiteral("1+1"), QStringLiteral("2"));
    history.add(QStringLiteral("1+1"), QStringLiteral("2"));
    ASSERT_EQ(history.entries().size(), 2);
    EXPECT_NE(history.entries()[0].id, history.entries()[1].id);
}

TEST_F(CalcHistoryTest, ClearWritesAnEmptyList)
{
    CalcHistoryStore store(defaults, clock);
    CalcHistory history(store, clock);
    history.add(QStringLiteral("1"), QStringLiteral("1"));
    history.clear();
    EXPECT_EQ(stored(), QStringLiteral("[]"));
    EXPECT_TRUE(CalcHistoryStore(defaults, clock).load().isEmpty());
}

TEST_F(CalcHistoryTest, AnUndecodableListReadsEmptyAndIsKeptAsideBeforeTheNextWrite)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QJsonValue broken[] = {
        QStringLiteral("not json"),
        QStringLiteral(R"({"id":"x"})"),
        QString(u'[' + entryJson(id, QStringLiteral("a"), 1) + u',' + R"({"id":")" + id
            + R"(","expression":"b","display":"c"}])"),
        QString(u'['
            + entryJson(id, QStringLiteral("a"), 1)
                  .replace(QStringLiteral("\"at\":1"), QStringLiteral("\"at\":\"2024-12-05\""))
            + u']'),
        QString(u'[' + entryJson(QStringLiteral("not-a-uuid"), QStringLiteral("a"), 1) + u']'),
        QString(u'[' + entryJson(u'{' + id + u'}', QStringLiteral("a"), 1) + u']'),
        QJsonValue(42),
        // A number, yet no date.
        QString(u'[' + entryJson(id, QStringLiteral("a"), 1e300) + u']'),
    };
    for (const QJsonValue &value : broken) {
        MemoryDefaultsStore store;
        store.setValue(CalcHistoryStore::key, value);
        CalcHistoryStore history(store, clock);
        EXPECT_TRUE(history.load().isEmpty()) << value.toString().toStdString();
        EXPECT_EQ(store.value(CalcHistoryStore::key), value) << "reading must not touch the stored value";

        history.save({});
        const QString aside = CalcHistoryStore::key + QStringLiteral(".corrupt-")
            + clock.now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        EXPECT_EQ(store.keys(), (QStringList {CalcHistoryStore::key, aside}));
        EXPECT_EQ(store.value(aside), value) << "the unreadable list is kept";
        EXPECT_EQ(store.value(CalcHistoryStore::key).toString(), QStringLiteral("[]"));
    }
}

TEST_F(CalcHistoryTest, DemoSamplesOnlyWhenNothingIsStoredAndDemoNeverWrites)
{
    defaults.setValue(CalcHistoryStore::key, QStringLiteral("[]"));
    defaults.clearWrites();
    {
        CalcHistoryStore store(defaults, clock, &DemoMode::calcHistory);
        CalcHistory history(store, clock);
        ASSERT_EQ(history.entries().size(), 4);
        EXPECT_EQ(history.entries()[0].expression, QStringLiteral("120 usd in inr"));
        EXPECT_EQ(history.entries()[0].display, QStringLiteral("11,512.8 INR"));
        EXPECT_EQ(history.entries()[0].at, clock.now().addSecs(-60));
        EXPECT_EQ(history.entries()[1].display, QStringLiteral("3.106856 mi"));
        EXPECT_EQ(history.entries()[3].at, clock.now().addSecs(-900));
        history.add(QStringLiteral("1+1"), QStringLiteral("2"));
        EXPECT_EQ(history.entries().size(), 5);
        history.clear();
    }
    EXPECT_TRUE(defaults.writes().isEmpty());

    // A stored list wins over the samples, and an unreadable one is not moved in demo mode.
    defaults.setValue(CalcHistoryStore::key,
        u'[' + entryJson(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("7"), 1) + u']');
    CalcHistoryStore store(defaults, clock, &DemoMode::calcHistory);
    EXPECT_EQ(store.initialList(clock.now()).size(), 1);
    defaults.setValue(CalcHistoryStore::key, QStringLiteral("broken"));
    defaults.clearWrites();
    CalcHistoryStore demoStore(defaults, clock, &DemoMode::calcHistory);
    EXPECT_EQ(demoStore.initialList(clock.now()).size(), 4);
    demoStore.save({});
    EXPECT_TRUE(defaults.writes().isEmpty());
}

} // namespace
