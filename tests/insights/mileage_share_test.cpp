/*
 * Follows the shareable mileage card from its chart geometry through its pixels to the files it is
 * saved in, then checks the menu that hands it over. The fixture records pointer strokes worth 412
 * m on a fixed day, and MileageShare makes its sentence and card from them. present() runs the
 * caller's callback at once but shows the menu only later from the event loop, so those tests wait
 * for it. A fake opener logs each hand-over as a line of text, which the tests compare in order.
 */
#include "components/popup_look.h"
#include "insights/card_canvas.h"
#include "insights/cursor_mileage.h"
#include "insights/mileage_card.h"
#include "insights/ui/mileage_share.h"
#include "platform/clipboard/fake_clipboard.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/clock/manual_clock.h"
#include "platform/desktop/fake_desktop_opener.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "platform/paths/app_paths.h"
#include "platform/pointer/fake_pointer.h"
#include "support/popup_shot.h"
#include "support/test_env.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Week = MileageCard::Week;

// Pairs each figure with a day, going back from 8 December 2026: {300, 100} gives 300 m on the 8th
// and 100 m on the 7th. The chart draws the list the other way round, with the newest day at the
// right.
Week week(std::initializer_list<double> newestFirst)
{
    Week out;
    QDate d(2026, 12, 8);
    for (double m : newestFirst) {
        out.emplace_back(d, m);
        d = d.addDays(-1);
    }
    return out;
}

using testenv::waitUntil;

// Takes a range of colours instead of one exact value. White and greys fail it, as their blue is
// as high as their red.
bool isAccent(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) > 130 && qBlue(c) < 90;
}

// A plain sum of the channels, from 0 for black to 765 for white; above 700 is close to white.
int brightness(QRgb c)
{
    return qRed(c) + qGreen(c) + qBlue(c);
}

} // namespace

TEST(MileageCard, ChartBarsFollowTheWeek)
{
    struct Case
    {
        const char *what;
        Week week;
        int bars;
    };
    // A chart needs at least two days and some distance among them; a zero day still gets its bar
    // once another day has moved.
    const Case none[] = {{"empty week", {}, 0}, {"one day", week({300}), 0},
        {"seven zeros", week({0, 0, 0, 0, 0, 0, 0}), 0}, {"two days", week({0, 5}), 2}};
    for (const Case &c : none)
        EXPECT_EQ(MileageCard::bars(c.week).size(), c.bars) << c.what;

    // Only today moved: six stubs of 4 points and a full 90-point bar at the right.
    const QList<QRectF> bars = MileageCard::bars(week({812, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(bars.size(), 7);
    // The chart is centred on the 1200-point card: 473 + 254 / 2 = 600.
    EXPECT_DOUBLE_EQ(bars.first().x(), 473);
    EXPECT_DOUBLE_EQ(bars.last().right() - bars.first().left(), 254);
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(bars.at(i).height(), 4) << i;
    EXPECT_DOUBLE_EQ(bars.last().height(), 90);
    // Bars stand on one baseline 130 points above the bottom edge.
    for (const QRectF &b : bars)
        EXPECT_DOUBLE_EQ(b.bottom(), 675 - 130);

    // Oldest day on the left.
    const QList<QRectF> rising = MileageCard::bars(week({100, 50}));
    // 100 is today's figure and 50 yesterday's, so the taller bar has to come last.
    EXPECT_GT(rising.last().height(), rising.first().height());
}

TEST(MileageCard, DrawsTodaysBarInAccentAndTheDistanceInInk)
{
    const QDateTime day(QDate(2026, 12, 8), QTime(15, 0));
    const Week w = week({812, 300, 0, 0, 0, 0, 0});
    const QImage card = MileageCard::make(812, day, w);
    ASSERT_EQ(card.size(), QSize(1200, 675));
    const QList<QRectF> bars = MileageCard::bars(w);
    // Today is the week's largest day, so its bar is 90 points high, from y = 455 to 545. The
    // centre, y = 500, is well away from edges where colours blend.
    const QPoint today = bars.last().center().toPoint();
    EXPECT_TRUE(isAccent(card.pixel(today))) << QColor(card.pixel(today)).name().toStdString();
    const QPoint yesterday = bars.at(bars.size() - 2).center().toPoint();
    EXPECT_FALSE(isAccent(card.pixel(yesterday)));
    // A past bar is a white veil: brighter than the background just above the chart.
    EXPECT_GT(brightness(card.pixel(yesterday)), brightness(card.pixel(yesterday.x(), 675 - 240)) + 20);

    // The distance's heavy figures cross the centre line around y = 675 - 250 - 50.
    bool ink = false;
    // Where the strokes of the figures fall depends on the font, so the whole stretch is scanned
    // and one near-white pixel is enough.
    for (int x = 400; x < 800 && !ink; ++x)
        ink = brightness(card.pixel(x, 675 - 250 - 50)) > 700;
    EXPECT_TRUE(ink);

    // Without a chart, the chart's place shows the background only.
    const QImage bare = MileageCard::make(812, day, {});
    EXPECT_FALSE(isAccent(bare.pixel(today)));
    EXPECT_LT(brightness(bare.pixel(today)), 200);
    const auto png = CardFiles::png(card);
    ASSERT_TRUE(png);
    EXPECT_EQ(QImage::fromData(*png).size(), QSize(1200, 675));
}

TEST(MileageCard, SavesUnderTheFirstFreeNameAndNamesTheTemporaryFileByDistance)
{
    const QString downloads = testenv::freshDir(QStringLiteral("downloads"));
    const QDateTime day(QDate(2026, 12, 8), QTime(15, 0));
    testenv::writeFile(downloads + QStringLiteral("/Velmora cursor 2026-12-08.png"), "mine");
    testenv::writeFile(downloads + QStringLiteral("/Velmora cursor 2026-12-08 2.png"), "mine too");
    // The unnumbered name and " 2" are taken, so the search has to end at " 3".
    const auto saved = MileageCard::saveToDownloads(1234, {}, CardFiles::into([&] { return downloads; }), day);
    ASSERT_TRUE(saved);
    EXPECT_EQ(QFileInfo(*saved).fileName(), QStringLiteral("Velmora cursor 2026-12-08 3.png"));
    EXPECT_EQ(QImage(*saved).size(), QSize(1200, 675));
    EXPECT_EQ(testenv::readFile(downloads + QStringLiteral("/Velmora cursor 2026-12-08.png")), "mine");

    // Past " 99" the names keep counting rather than writing over the user's " 99".
    const QString full = testenv::freshDir(QStringLiteral("downloads-full"));
    testenv::writeFile(full + QStringLiteral("/Velmora cursor 2026-12-08.png"), "x");
    for (int n = 2; n <= 99; ++n)
        testenv::writeFile(full + QStringLiteral("/Velmora cursor 2026-12-08 %1.png").arg(n), "x");
    const auto hundredth = MileageCard::saveToDownloads(5, {}, CardFiles::into([&] { return full; }), day);
    ASSERT_TRUE(hundredth);
    EXPECT_EQ(QFileInfo(*hundredth).fileName(), QStringLiteral("Velmora cursor 2026-12-08 100.png"));
    EXPECT_EQ(testenv::readFile(full + QStringLiteral("/Velmora cursor 2026-12-08 99.png")), "x");

    const auto temp = MileageCard::writeTemporaryFile(1234, {}, day);
    ASSERT_TRUE(temp);
    EXPECT_EQ(QFileInfo(*temp).fileName(), QStringLiteral("Velmora cursor 1.2 km.png"));
    // In Qt's permission flags the last two hex digits are group and others, so the folder around
    // the temporary file must give neither of them any right.
    EXPECT_EQ(QFileInfo(QFileInfo(*temp).path()).permissions().toInt() & 0x0077, 0);
    EXPECT_EQ(MileageCard::downloadsBaseName(day), QStringLiteral("Velmora cursor 2026-12-08"));
}

// Members are destroyed in reverse order, so sharePtr goes before the mileage it refers to, and
// both go before the clock, screens, quit, opener and clipboard they were built with. Keep the two
// pointers declared last.
class MileageShareTest : public ::testing::Test
{
protected:
    // Copies reach the display's clipboard, where the test reads them.
    SystemClipboard clipboard;
    FakeDesktopOpener opener;
    void SetUp() override
    {
        // 600 mm across 2400 pixels at scale 1 is 0.25 mm a point, the factor behind the 412 m. It
        // has to be set before the first stroke is recorded.
        screens.list = {{QStringLiteral("DP-1"), QRect(0, 0, 2400, 1350), 1, 600}};
        mileagePtr = std::make_unique<CursorMileage>(
            std::make_shared<DiskStoreFile>(
                testenv::freshDir(QStringLiteral("share")) + QStringLiteral("/m.json"), CursorMileage::kFile),
            quit, CursorMileage::Options {clock, screens});
        // 824 strokes of 2000 points at 0.00025 m per point: 412 m.
        mileagePtr->record(QPointF(0, 0));
        // The ends alternate between x = 2000 and x = 0, so each stroke is 0.5 m. The point
        // recorded before the loop has nothing to be measured from and adds no distance.
        for (int i = 1; i <= 824; ++i)
            mileagePtr->record(QPointF(i % 2 ? 2000 : 0, 0));
        sharePtr = std::make_unique<MileageShare>(*mileagePtr, clock,
            CardFiles::into([] { return AppPaths::downloadsDir(); }), ShareTargets {opener, clipboard});
    }

    ManualClock clock {QDateTime(QDate(2026, 12, 8), QTime(15, 0))};
    FakeScreenSizes screens;
    QuitSaves quit;
    std::unique_ptr<CursorMileage> mileagePtr;
    std::unique_ptr<MileageShare> sharePtr;
    CursorMileage &mileage() { return *mileagePtr; }
    MileageShare &share() { return *sharePtr; }
};

TEST_F(MileageShareTest, OffersTheSentenceAndTheCardUnderTheAnchorAfterCollapsing)
{
    EXPECT_EQ(MileageShare::shareText(mileage().metersToday()),
        QStringLiteral("My cursor travelled 412 m today. Measured by Velmora, which lives in the notch. velmora.app"));
    // The menu starts 14 points in from the anchor's left edge and directly below it: 500 + 14 and
    // 800 + 20.
    EXPECT_EQ(MileageShare::menuPosition(QRect(500, 800, 40, 20)), QPoint(514, 820));

    QStringList order;
    QObject::connect(&share(), &MileageShare::shown, [&] { order << QStringLiteral("menu"); });
    share().present(QRect(100, 60, 40, 20), [&] { order << QStringLiteral("collapse"); });
    // Checked before the event loop runs again: the callback has been called inside present(),
    // while the menu does not exist yet. Showing it within the same call would break this order.
    EXPECT_EQ(order, QStringList {QStringLiteral("collapse")});
    EXPECT_EQ(share().menu(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return share().menu() && share().menu()->isVisible(); }));
    EXPECT_EQ(order, (QStringList {QStringLiteral("collapse"), QStringLiteral("menu")}));

    ShareMenu *menu = share().menu();
    EXPECT_EQ(menu->geometry().topLeft(), QPoint(114, 80));
    ASSERT_TRUE(menu->content().imageFile);
    EXPECT_EQ(QImage(*menu->content().imageFile).size(), QSize(1200, 675));
    // Six entries, one under the other, each with room for its whole title.
    int lastBottom = -1;
    for (const QString &title : {ShareMenu::kCopyText, ShareMenu::kCopyImage, ShareMenu::kSave, ShareMenu::kOpen,
             ShareMenu::kReveal, ShareMenu::kMail}) {
        QAction *a = menu->action(title);
        ASSERT_TRUE(a) << title.toStdString();
        EXPECT_TRUE(a->isEnabled()) << title.toStdString();
        const QRect r = menu->actionGeometry(a);
        // QRect::bottom() is the last row inside the rectangle, so the next entry has to start
        // strictly below it; starting from -1 lets the first entry sit at row 0.
        EXPECT_GT(r.top(), lastBottom) << title.toStdString();
        EXPECT_GE(r.width(), menu->fontMetrics().horizontalAdvance(title)) << title.toStdString();
        lastBottom = r.bottom();
    }

    // Closing without a choice takes the menu away a moment later.
    menu->hide();
    // Hiding does not clear menu() at once; the event loop has to run first. The local pointer
    // must not be used after this wait.
    EXPECT_TRUE(waitUntil([&] { return share().menu() == nullptr; }));
}

TEST_F(MileageShareTest, TheMenuIsDarkAndReadableOverThePanel)
{
    PopupLook::install(); // as the app does at start
    // With an empty callback there is nothing to collapse, and the menu has to come all the same.
    share().present(QRect(100, 60, 40, 20), {});
    ASSERT_TRUE(waitUntil([&] { return share().menu() && share().menu()->isVisible(); }));
    // Judges the pixels the menu really paints, so a style that is set but not applied would show
    // up here.
    const popupshot::Legibility l = popupshot::legibility(share().menu()->grab().toImage());
    EXPECT_TRUE(l.opaque);
    EXPECT_LT(l.fill.lightness(), 80) << "not the light default under the dark panel: " << qPrintable(l.fill.name());
    EXPECT_GE(l.ratio, 7.0) << qPrintable(l.ink.name()) << " on " << qPrintable(l.fill.name());
    share().menu()->hide();
}

// Builds the menu straight from content(), without present(), so the entries can be triggered with
// no menu on screen.
TEST_F(MileageShareTest, EachEntryHandsItsPartOver)
{
    const ShareContent content = share().content();
    ASSERT_TRUE(content.imageFile);
    ShareMenu menu(content, {opener, clipboard});

    menu.action(ShareMenu::kCopyText)->trigger();
    // Each copy replaces what the clipboard held, so the text is checked before the image is
    // copied.
    EXPECT_EQ(QApplication::clipboard()->text(), content.text);
    menu.action(ShareMenu::kCopyImage)->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(1200, 675));

    menu.action(ShareMenu::kOpen)->trigger();
    menu.action(ShareMenu::kReveal)->trigger();
    menu.action(ShareMenu::kMail)->trigger();
    // One line per call, in the order triggered. The mail line joins subject, sentence and card
    // file with spaces.
    EXPECT_EQ(opener.lines(),
        (QStringList {QStringLiteral("openFile ") + *content.imageFile,
            QStringLiteral("revealFiles ") + *content.imageFile,
            QStringLiteral("composeEmail My cursor travelled 412 m today ") + content.text + QLatin1Char(' ')
                + *content.imageFile}));

    // Without this the wait below would end at once on the earlier lines, before the save had
    // finished.
    opener.clear();
    menu.action(ShareMenu::kSave)->trigger();
    // The name has no number, so this relies on no card of that day being in the downloads folder
    // already.
    const QString saved = AppPaths::downloadsDir() + QStringLiteral("/Velmora cursor 2026-12-08.png");
    // Written on a worker; the folder is shown once it is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opener.lines().isEmpty(); }));
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(opener.lines(), QStringList {QStringLiteral("revealFiles ") + saved});
}

TEST(ShareMenu, WithoutACardOnlyTheTextIsOffered)
{
    FakeDesktopOpener opener;
    FakeClipboard clipboard;
    // std::nullopt stands for a card that could not be made; the text and the subject are still
    // there.
    ShareMenu menu({QStringLiteral("words"), QStringLiteral("subject"), std::nullopt, {}}, {opener, clipboard});
    for (const QString &title : {ShareMenu::kCopyImage, ShareMenu::kSave, ShareMenu::kOpen, ShareMenu::kReveal})
        EXPECT_FALSE(menu.action(title)->isEnabled()) << title.toStdString();
    menu.action(ShareMenu::kMail)->trigger();
    // The line ends after the text: with no card, the mail goes out without an attachment.
    EXPECT_EQ(opener.lines(), QStringList {QStringLiteral("composeEmail subject words")});
}
