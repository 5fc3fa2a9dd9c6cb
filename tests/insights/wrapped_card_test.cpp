#include "insights/wrapped_card.h"

#include "insights/card_canvas.h"
#include "insights/mileage_card.h"

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

WrappedSummary summary()
{
    WrappedSummary s;
    s.period = WrappedPeriod::lastWeek;
    s.start = QDateTime(QDate(2026, 3, 2), QTime(0, 0));
    s.end = QDateTime(QDate(2026, 3, 9), QTime(0, 0));
    s.focusBlocks = 12;
    s.focusMinutes = 300;
    s.meetingsJoined = 1;
    s.cursorKm = 3.2;
    return s;
}

int brightness(QRgb c)
{
    return qRed(c) + qGreen(c) + qBlue(c);
}

} // namespace

TEST(WrappedCard, TileRules)
{
    WrappedSummary s = summary();
    const WrappedCardOptions all {true, true, true};
    auto labels = [](const QList<WrappedCard::Tile> &tiles) {
        QStringList out;
        for (const auto &t : tiles)
            out << t.label;
        return out;
    };
    EXPECT_EQ(labels(WrappedCard::tiles(s, all)),
        (QStringList {"Focus time", "Pomodoro blocks", "Cursor distance", "Meeting joined"}));
    s.focusBlocks = 1;
    s.topApp = std::make_pair(QStringLiteral("Files"), 0.5);
    s.aiTokens = 1000;
    s.topProject = std::make_pair(QStringLiteral("velmora"), qint64(900));
    const auto seven = WrappedCard::tiles(s, all);
    ASSERT_EQ(seven.size(), 7);
    EXPECT_EQ(seven.at(1).label, QStringLiteral("Pomodoro block"));
    EXPECT_EQ(seven.at(4).label, QStringLiteral("Top app · 30 min"));
    EXPECT_EQ(seven.at(5).value, QStringLiteral("1k"));
    s.topApp->second = 1.0;
    EXPECT_EQ(WrappedCard::tiles(s, all).at(4).label, QStringLiteral("Top app · 1 h"));
    EXPECT_EQ(WrappedCard::tiles(s, {false, true, false}).size(), 5);

    const std::vector<std::pair<qint64, const char *>> tokens = {{999, "999"}, {1000, "1k"}, {12345, "12k"},
        {1'000'000, "1.0M"}, {312'000'000, "312.0M"}, {1'000'000'000, "1.00B"}, {1'250'000'000, "1.25B"}};
    for (const auto &[n, text] : tokens)
        EXPECT_EQ(WrappedCard::tokens(n), QString::fromLatin1(text)) << n;

    // Seven tiles: the seventh alone in the left column of the fourth row.
    const QList<QRect> rects = WrappedCard::tileRects(7, 500);
    EXPECT_EQ(rects.at(6).x(), 80);
    EXPECT_EQ(rects.at(6).y(), rects.at(4).y() + 146);
    EXPECT_EQ(rects.at(1).x(), 549);
}

TEST(WrappedCard, DrawsTheCardAtItsSizeWithTilesWhereTheyBelong)
{
    const WrappedSummary s = summary();
    const QImage card = WrappedCard::make(s, {true, true, false});
    ASSERT_EQ(card.size(), QSize(1080, 1350));
    const QList<QRect> rects = WrappedCard::tileRects(4, WrappedCard::headlineDepth(s));
    ASSERT_EQ(rects.size(), 4);
    for (const QRect &r : rects) {
        // Inside a tile, right of its texts, the white veil lifts the background; just outside it does not.
        const QPoint inside(r.right() - 20, r.center().y());
        const QPoint outside(r.right() + 8, r.center().y());
        EXPECT_GT(brightness(card.pixel(inside)), brightness(card.pixel(outside)) + 15) << r.x() << "," << r.y();
    }
    // The title is drawn in the near-white text colour around the centre line of y = 1350 - 1032.
    bool light = false;
    for (int x = 300; x < 780 && !light; ++x)
        light = brightness(card.pixel(x, 1350 - 1032 - 30)) > 600;
    EXPECT_TRUE(light);
    const auto png = WrappedCard::png(card);
    ASSERT_TRUE(png);
    EXPECT_EQ(QImage::fromData(*png).size(), QSize(1080, 1350));
}

// Both cards draw the app's icon in its square left of the name, the pair centred: the gold
// ground in the icon's lower part, the black notch in its upper part, nothing in the square's
// corners outside its rounded edge.
TEST(WrappedCard, BothCardsDrawTheAppIconBesideTheName)
{
    struct Card
    {
        const char *name;
        QImage image;
        double side;
        double yUp;
    };
    const Card cards[] = {{"wrapped", WrappedCard::make(summary(), {true, true, false}), 64, 1210},
        {"mileage", MileageCard::make(812, QDateTime(QDate(2026, 3, 2), QTime(18, 0)), {}), 62, 568}};
    const double name
        = QFontMetricsF(CardCanvas::font(40, QFont::Bold, -0.8)).horizontalAdvance(QStringLiteral("Velmora"));
    for (const Card &c : cards) {
        SCOPED_TRACE(c.name);
        const double x0 = (c.image.width() - (name + c.side + 16)) / 2;
        const double top = c.image.height() - c.yUp - c.side;
        const QColor gold = c.image.pixelColor(int(x0 + c.side / 2), int(top + c.side * 0.75));
        EXPECT_GT(gold.red(), 160);
        EXPECT_GT(gold.green(), 130);
        EXPECT_LT(gold.blue(), 130);
        EXPECT_LT(c.image.pixelColor(int(x0 + c.side / 2), int(top + c.side * 0.2)).lightness(), 30) << "the notch";
        EXPECT_LT(brightness(c.image.pixel(int(x0 + 2), int(top + 2))), 300) << "outside the rounded corner";
    }
}

TEST(WrappedCard, AnEmptyPeriodShowsNoRowOfZeros)
{
    WrappedSummary empty;
    empty.period = WrappedPeriod::lastWeek;
    empty.start = QDateTime(QDate(2026, 3, 2), QTime(0, 0));
    empty.end = QDateTime(QDate(2026, 3, 9), QTime(0, 0));
    empty.partialSince = QDateTime(QDate(2026, 3, 13), QTime(0, 0));
    EXPECT_TRUE(WrappedCard::tiles(empty, {true, true, true}).isEmpty());
    const QImage card = WrappedCard::make(empty, {true, true, true});
    // Where the first tile of a full card sits, the background shows: no white veil.
    const QRect first = WrappedCard::tileRects(4, WrappedCard::headlineDepth(empty)).first();
    const QImage full = WrappedCard::make(summary(), {true, true, true});
    const QPoint inside(first.right() - 20, first.center().y());
    EXPECT_GT(brightness(full.pixel(inside)), brightness(card.pixel(inside)) + 15);

    // A focused day with a cursor that never moved: no "travelled 0 m" line under the headline.
    WrappedSummary still = summary();
    still.mostFocusedDay = QStringLiteral("Tuesday");
    still.cursorKm = 0;
    WrappedSummary moved = still;
    moved.cursorKm = 3.2;
    EXPECT_LT(WrappedCard::headlineDepth(still), WrappedCard::headlineDepth(moved));
}

TEST(WrappedCard, SavesUnderFreeSafeNamesAndNeverOverAFile)
{
    const QString downloads = testenv::freshDir(QStringLiteral("downloads"));
    WrappedSummary s = summary();
    const QImage card(10, 10, QImage::Format_ARGB32);
    const QString base = WrappedCard::baseName(s);
    testenv::writeFile(downloads + QLatin1Char('/') + base + QStringLiteral(" 2.png"), "user's own file");
    const auto first = WrappedCard::saveToDownloads(card, s, CardFiles::into([&] { return downloads; }));
    const auto second = WrappedCard::saveToDownloads(card, s, CardFiles::into([&] { return downloads; }));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(QFileInfo(*first).fileName(), base + QStringLiteral(".png"));
    EXPECT_EQ(QFileInfo(*second).fileName(), base + QStringLiteral(" 3.png"));
    EXPECT_EQ(testenv::readFile(downloads + QLatin1Char('/') + base + QStringLiteral(" 2.png")), "user's own file");

    EXPECT_EQ(WrappedCard::safeName(QStringLiteral("2/3/26 \u2013 2/9/26")), QStringLiteral("2-3-26 \u2013 2-9-26"));
    const auto temp = WrappedCard::temporaryFile(card, s);
    ASSERT_TRUE(temp);
    EXPECT_EQ(QFileInfo(QFileInfo(*temp).path()).permissions().toInt() & 0x0077, 0);
}

TEST(WrappedCard, ALinkPlantedWhereTheCopyGoesIsNeverFollowed)
{
    // A folder of the user's that a planted link points at: it keeps its mode and gets no card.
    const QString victim = testenv::freshDir(QStringLiteral("victim"));
    ASSERT_TRUE(QFile::setPermissions(victim,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QFileDevice::Permissions before = QFileInfo(victim).permissions();
    // Wherever the private copy may go (the temporary, runtime or cache folder), a link waits.
    const QString tmp = testenv::freshDir(QStringLiteral("tmp"));
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));
    QStringList links {tmp + QStringLiteral("/velmora-cards-") + QString::number(::getuid()),
        qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/Velmora/cards"),
        qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/Velmora/cards")};
    for (const QString &link : links) {
        // An earlier case in this binary may have made the real folder there.
        QDir(link).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
        ASSERT_TRUE(QFile::link(victim, link)) << link.toStdString();
    }

    const auto temp = WrappedCard::temporaryFile(QImage(10, 10, QImage::Format_ARGB32), summary());

    if (tmpBefore.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpBefore);
    for (const QString &link : links)
        QFile::remove(link);
    EXPECT_FALSE(temp) << temp->toStdString();
    EXPECT_EQ(QFileInfo(victim).permissions(), before);
    EXPECT_TRUE(QDir(victim).isEmpty());
}
