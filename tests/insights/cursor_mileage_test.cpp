#include "insights/cursor_mileage.h"
#include "insights/demo_mileage.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"

#include "platform/clock/manual_clock.h"
#include "platform/pointer/fake_pointer.h"
#include "support/test_env.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace {

class CursorMileageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 600 mm over 2400 px at scale 1: 0.00025 m per point.
        screens.list = {{QStringLiteral("DP-1"), QRect(0, 0, 2400, 1350), 1, 600}};
    }
    std::unique_ptr<CursorMileage> make()
    {
        return std::make_unique<CursorMileage>(
            std::make_shared<DiskStoreFile>(path, CursorMileage::kFile), quit, CursorMileage::Options {clock, screens});
    }
    QuitSaves quit;
    QJsonObject file() const { return QJsonDocument::fromJson(testenv::readFile(path)).object(); }

    QString path = testenv::freshDir(QStringLiteral("mileage")) + QStringLiteral("/cursor-mileage.json");
    ManualClock clock {QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
    FakeScreenSizes screens;
};

} // namespace

TEST_F(CursorMileageTest, CountsSegmentsBetweenJitterAndJumps)
{
    struct Case
    {
        double distance;
        double expectedPoints;
    };
    const Case cases[] = {{0.5, 0}, {0.6, 0.6}, {3999, 3999}, {4000, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        QFile::remove(path);
        auto m = make();
        m->record({0, 0}); // the first position only sets the start
        EXPECT_DOUBLE_EQ(m->metersToday(), 0);
        m->record({c.distance, 0});
        EXPECT_NEAR(m->metersToday(), c.expectedPoints * 0.00025, 1e-12);
        // A dropped jump still moves the start.
        m->record({c.distance, 1});
        EXPECT_NEAR(m->metersToday(), (c.expectedPoints + 1) * 0.00025, 1e-12);
    }
}

TEST_F(CursorMileageTest, AWayCountsWholeAndPositionsGoOnFromItsEnd)
{
    auto m = make();
    // 10,000 px of back-and-forth that ends 200 px from where it began: all of it counts, also
    // beyond what a single jump may be.
    m->record({1000, 500});
    m->recordTravel({1200, 500}, 10'000);
    EXPECT_NEAR(m->metersToday(), 10'000 * 0.00025, 1e-12);
    // The next position is measured from the way's end.
    m->record({1200, 600});
    EXPECT_NEAR(m->metersToday(), 10'100 * 0.00025, 1e-12);
    // Under the jitter, or not a number: nothing.
    m->recordTravel({1200, 600}, 0.4);
    m->recordTravel({1200, 600}, std::numeric_limits<double>::quiet_NaN());
    m->recordTravel({1200, 600}, std::numeric_limits<double>::infinity());
    EXPECT_NEAR(m->metersToday(), 10'100 * 0.00025, 1e-12);
    // Measured in points on the screen the pointer is on.
    screens.list = {{QStringLiteral("hidpi"), QRect(0, 0, 4800, 2700), 2, 600}};
    auto scaled = make();
    const double before = scaled->metersToday();
    scaled->recordTravel({100, 100}, 1000);
    EXPECT_NEAR(scaled->metersToday() - before, 500 * 0.00025, 1e-12);
}

TEST_F(CursorMileageTest, MetresPerPointFollowTheScreenUnderThePointer)
{
    struct Case
    {
        ScreenSize screen;
        double perPoint;
    };
    const Case cases[] = {
        {{QStringLiteral("a"), QRect(0, 0, 1512, 982), 1, 300}, 300.0 / 1512 / 1000},
        // Device pixels are turned into points first: 3024 px at scale 2 are 1512 points.
        {{QStringLiteral("b"), QRect(0, 0, 3024, 1964), 2, 300}, 300.0 / 1512 / 1000},
        {{QStringLiteral("c"), QRect(0, 0, 1920, 1080), 1, 0}, 0.00025}, // no physical size
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen.id.toStdString());
        QFile::remove(path);
        screens.list = {c.screen};
        auto m = make();
        m->record({10, 10});
        m->record({10 + 100 * c.screen.scale, 10});
        EXPECT_NEAR(m->metersToday(), 100 * c.perPoint, 1e-12);
    }
    // Two screens side by side: the second one's size applies to movement on it.
    screens.list = {{QStringLiteral("left"), QRect(0, 0, 1000, 800), 1, 500},
        {QStringLiteral("right"), QRect(1000, 0, 1000, 800), 1, 250}};
    QFile::remove(path);
    screens.queries = 0;
    auto m = make();
    m->record({1100, 10});
    m->record({1200, 10});
    EXPECT_NEAR(m->metersToday(), 100 * 0.00025, 1e-12);
    EXPECT_EQ(screens.queries, 1); // screens are read once, not per event
}

TEST_F(CursorMileageTest, SavesTwentySecondsAfterMovementAndAtFlush)
{
    auto m = make();
    m->record({0, 0});
    m->record({1000, 0});
    EXPECT_FALSE(QFileInfo::exists(path));
    clock.advance(CursorMileage::kSaveDelayMs);
    // Written off the test's thread: waited for on the disk.
    EXPECT_TRUE(testenv::waitUntil([&] { return std::abs(file().value("2026-03-02").toDouble() - 0.25) < 1e-9; }));
    m->record({2000, 0});
    m->flush();
    EXPECT_NEAR(file().value("2026-03-02").toDouble(), 0.5, 1e-9);
}

TEST_F(CursorMileageTest, MidnightSavesTheDayAndReadersSeeTodayWithoutMovement)
{
    clock.setWallTime(QDateTime(QDate(2026, 3, 2), QTime(23, 59)));
    auto m = make();
    m->record({0, 0});
    m->record({1000, 0});
    clock.setWallTime(QDateTime(QDate(2026, 3, 3), QTime(0, 1)));
    // No movement yet today: today is 0 and yesterday is not counted twice.
    EXPECT_DOUBLE_EQ(m->metersToday(), 0);
    const auto two = m->meters(QDateTime(QDate(2026, 3, 2), QTime(12, 0)), clock.now());
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[0].second + two[1].second, 0.25, 1e-9);
    m->record({1400, 0});
    EXPECT_NEAR(m->metersToday(), 0.1, 1e-9);
    // Written off the test's thread: waited for on the disk.
    EXPECT_TRUE(testenv::waitUntil([&] { return std::abs(file().value("2026-03-02").toDouble() - 0.25) < 1e-9; }));
    const auto recent = m->recentDays(3);
    ASSERT_EQ(recent.size(), 3u);
    EXPECT_EQ(recent[0].first, QDate(2026, 3, 3));
    EXPECT_NEAR(recent[0].second, 0.1, 1e-9);
    EXPECT_NEAR(recent[1].second, 0.25, 1e-9);
    EXPECT_DOUBLE_EQ(recent[2].second, 0);
    EXPECT_TRUE(m->meters(clock.now(), clock.now().addDays(-1)).empty());
}

TEST_F(CursorMileageTest, KeepsNinetyDaysAndSetsAsideAnUnreadableFile)
{
    testenv::writeFile(path, R"({"2026-03-01":12.5,"2025-11-22":9,"2025-12-03":8,"someday":1})");
    auto m = make();
    EXPECT_EQ(m->days().keys(), (QList<QString> {"2025-12-03", "2026-03-01", "someday"}));

    // Not a distance: a text, a negative figure, one too large for a double (read as infinite).
    const char *const badFiles[] = {R"({"2026-03-01":"twelve"})", R"({"2026-03-01":-40})", R"({"2026-03-01":1e999})"};
    for (const char *content : badFiles) {
        SCOPED_TRACE(content);
        for (const QString &old : QFileInfo(path).dir().entryList({QStringLiteral("cursor-mileage.json.corrupt-*")}))
            QFile::remove(QFileInfo(path).dir().filePath(old));
        testenv::writeFile(path, content);
        auto bad = make();
        EXPECT_TRUE(bad->days().isEmpty());
        EXPECT_DOUBLE_EQ(bad->metersToday(), 0);
        const QStringList aside = QFileInfo(path).dir().entryList({QStringLiteral("cursor-mileage.json.corrupt-*")});
        EXPECT_EQ(aside.size(), 1);
    }
}

TEST_F(CursorMileageTest, DemoShowsFixedFiguresAndRecordsNothing)
{
    auto m = std::make_unique<DemoMileage>(clock);
    m->record({0, 0});
    m->record({1000, 0});
    EXPECT_DOUBLE_EQ(m->metersToday(), 412);
    const auto week = m->meters(clock.now().addDays(-6), clock.now());
    ASSERT_EQ(week.size(), 7u);
    for (size_t i = 0; i + 1 < week.size(); ++i) {
        EXPECT_GE(week[i].second, 300);
        EXPECT_LE(week[i].second, 840);
        EXPECT_EQ(std::fmod(week[i].second - 300, 90), 0);
    }
    EXPECT_DOUBLE_EQ(week.back().second, 412);
    EXPECT_DOUBLE_EQ(m->recentDays(7)[0].second, 412);
    EXPECT_DOUBLE_EQ(m->recentDays(7)[1].second, 0);
    m->recordTravel({10, 10}, 5000);
    m->flush();
    clock.advance(CursorMileage::kSaveDelayMs);
    EXPECT_DOUBLE_EQ(m->metersToday(), 412);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(CursorMileageFormat, Texts)
{
    const std::vector<std::pair<double, const char *>> cases = {{0, "0 m"}, {412.4, "412 m"}, {999.4, "999 m"},
        {999.6, "1000 m"}, {1000, "1.0 km"}, {1234, "1.2 km"}, {12345, "12.3 km"}, {std::nan(""), "0 m"}};
    for (const auto &[m, text] : cases)
        EXPECT_EQ(CursorMileage::format(m), QString::fromLatin1(text)) << m;
}
