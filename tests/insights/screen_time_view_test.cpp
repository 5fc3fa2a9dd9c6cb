/*
 * Opens the screen time page as a real widget over fake activity sources and a hand-set clock,
 * then checks what it shows, stores and calls. A test first prepares the day file, the front app
 * or the stored defaults, because open() starts the tracker and then builds the view over it. From
 * there the checks go through the view's own accessors, through simulated clicks that add to a
 * shared list of calls, or through pixels of a rendered row. The last test needs no widget and
 * checks only how durations are rounded and worded.
 */
#include "insights/demo_screen_time.h"
#include "insights/screen_time_tracker.h"
#include "insights/ui/screen_time_view.h"
#include "platform/files/quit_saves.h"

#include "components/buttons.h"
#include "components/gauges.h"
#include "components/icons.h"
#include "components/notch_theme.h"
#include "core/notch_state.h"
#include "insights/duration_text.h"
#include "platform/activity/fake_activity.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "support/test_env.h"

#include <QApplication>
#include <QImage>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const FrontApp kTerm {QStringLiteral("kitty"), QStringLiteral("kitty"), {}, {}};

class ScreenTimeViewTest : public ::testing::Test
{
protected:
    // The view goes before the tracker, state and defaults it was built over.
    void TearDown() override { view.reset(); }

    // The desktop's screen time over the day files in dir, or the demo's day.
    void open(bool demo = false)
    {
        // The demo takes only the clock: the day files and the fake front, idle and display
        // sources have no part in its figures.
        if (demo)
            tracker = std::make_unique<DemoScreenTime>(clock);
        else
            tracker = std::make_unique<ScreenTimeTracker>(ScreenTimeTracker::dayFileOnDisk(dir, clock.now()), quit,
                ScreenTimeTracker::Options {clock, front, idle, display});
        tracker->start();
        ScreenTimeView::Actions actions;
        // Each action adds its name to one list, so a test can check the order of the calls as
        // well as that they came.
        actions.collapse = [this] { calls << QStringLiteral("collapse"); };
        actions.showWrapped = [this] { calls << QStringLiteral("wrapped"); };
        actions.showToolSettings = [this] { calls << QStringLiteral("settings"); };
        view = std::make_unique<ScreenTimeView>(state, *tracker, defaults, clock, actions);
        view->resize(880, 300);
        view->show();
        // Lets the pending show and layout events run, so that sizes and visibility are settled
        // before a test reads them.
        QApplication::processEvents();
    }
    // The widget as painted over the panel's black.
    static QImage shot(QWidget *w)
    {
        QImage img(w->size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, and DrawChildren alone leaves out the widget's own
        // background, so the black has to be laid down first.
        img.fill(Qt::black);
        w->render(&img, {}, {}, QWidget::DrawChildren);
        return img;
    }

    QString dir = testenv::freshDir(QStringLiteral("screentime-view"));
    // A Monday. The header's subtitle and the name of the day files the tests write both depend on
    // this date.
    ManualClock clock {QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
    FakeFrontAppSource front;
    FakeIdleSource idle;
    FakeDisplayPower display;
    NotchState state;
    MemoryDefaultsStore defaults;
    QStringList calls;
    QuitSaves quit;
    std::unique_ptr<ScreenTime> tracker;
    std::unique_ptr<ScreenTimeView> view;
};

// A day with all seven categories and twelve applications.
void writeBusyDay(const QString &dir)
{
    // The file is named after the fixture clock's day, and the pieces join into one JSON object.
    // The seconds add up to 8050, which is 2 h 14 min 10 s.
    testenv::writeFile(dir + QStringLiteral("/2026-03-02.json"),
        R"({"org.gnome.Nautilus":{"name":"Files","seconds":700},"kitty":{"name":"kitty","seconds":3600},)"
        R"("firefox":{"name":"Firefox","seconds":1800},"libreoffice-writer":{"name":"Writer","seconds":600},)"
        R"("thunderbird":{"name":"Thunderbird","seconds":500},"rhythmbox":{"name":"Rhythmbox","seconds":400},)"
        R"("wmclass:xeyes":{"name":"XEyes","seconds":300},"a1":{"name":"A1","seconds":50},)"
        R"("a2":{"name":"A2","seconds":40},"a3":{"name":"A3","seconds":30},"a4":{"name":"A4","seconds":20},)"
        R"("a5":{"name":"A5","seconds":10}})");
}

} // namespace

TEST_F(ScreenTimeViewTest, NothingYetShowsOnlyTheEmptyStateWithTheHeader)
{
    open();
    EXPECT_TRUE(view->showsEmptyState());
    EXPECT_EQ(view->emptyText(), QStringLiteral("No usage yet"));
    // The very same widget, not an equal one: the view puts its buttons in the panel's header
    // through the shared state.
    EXPECT_EQ(state.headerActions(), view->headerActions());
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("Monday · Mar 2"));
    EXPECT_EQ(view->totalChip()->label().text, QStringLiteral("0s"));
}

TEST_F(ScreenTimeViewTest, AnAppInFrontWithNothingCreditedShowsTheNowCardOnly)
{
    front.front = kTerm;
    open();
    EXPECT_FALSE(view->showsEmptyState());
    ASSERT_TRUE(view->nowCard());
    EXPECT_TRUE(view->nowCard()->isVisible());
    // The clock has not moved since the start, so the front app has no time yet to chart or rank.
    EXPECT_FALSE(view->chartRow());
    EXPECT_TRUE(view->rankRows().isEmpty());
    EXPECT_EQ(view->totalChip()->label().text, QStringLiteral("0s"));
    EXPECT_EQ(view->appsChip()->label().text, QStringLiteral("0"));
}

TEST_F(ScreenTimeViewTest, ABusyDayCapsTheListsButNotTheChart)
{
    writeBusyDay(dir);
    open();
    EXPECT_EQ(view->insightRows().size(), 6);
    EXPECT_EQ(view->legendRows().size(), 5);
    ASSERT_TRUE(view->donut());
    EXPECT_EQ(view->donut()->segments().size(), 7u);
    ASSERT_EQ(view->rankRows().size(), 5);
    EXPECT_EQ(view->appsChip()->label().text, QStringLiteral("12"));
    EXPECT_EQ(view->totalChip()->label().text, QStringLiteral("2h 14m"));

    // Each ranking bar is filled relative to the first row: probe the first and the fourth
    // (600 of 3600 s) on either side of its sixth.
    const auto filledAt = [](QWidget *row, double share) {
        const QImage img = shot(row);
        const int y = row->height() / 2 + 6;
        // The track starts at x = 56, 10 pixels after the 22-pixel icon spot that begins at 24,
        // and ends 54 pixels before the row's right edge. These numbers follow the row's layout
        // and must change with it.
        const int trackX = 14 + 10 + 22 + 10;
        const int trackW = row->width() - 44 - 10 - trackX;
        return qGray(img.pixel(trackX + static_cast<int>(trackW * share), y));
    };
    EXPECT_GT(filledAt(view->rankRows().at(0), 0.9), 180);
    // By time the fourth row is Writer, and 600 / 3600 is about 0.167: a point at 0.15 of the
    // track is inside the fill, one at 0.3 is past it.
    EXPECT_GT(filledAt(view->rankRows().at(3), 0.15), 180);
    EXPECT_LT(filledAt(view->rankRows().at(3), 0.3), 80);
}

// A long day's time stands whole at the row's end, clear of the bar.
TEST_F(ScreenTimeViewTest, ALongDaysTimeIsDrawnWhole)
{
    testenv::writeFile(dir + QStringLiteral("/2026-03-02.json"),
        R"({"kitty":{"name":"kitty","seconds":86000},"firefox":{"name":"Firefox","seconds":600}})");
    open();
    ASSERT_FALSE(view->rankRows().isEmpty());
    QWidget *row = view->rankRows().at(0);
    const QImage img = shot(row);
    // The time is the run of ink at the right end; the filled bar ends before it.
    QList<bool> ink(img.width(), false);
    // A column counts as ink once one of its pixels is brighter than 90; the inner loop stops
    // there.
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height() && !ink[x]; ++y)
            ink[x] = qGray(img.pixel(x, y)) > 90;
    int right = img.width() - 1;
    while (right > 0 && !ink[right])
        --right;
    int left = right;
    // Walks left until eight blank columns in a row. A narrower gap, as between letters, starts
    // the count again, so the time is taken as one run.
    for (int gap = 0; left > 0 && gap < 8;) {
        --left;
        gap = ink[left] ? 0 : gap + 1;
    }
    // Steps back over the eight blanks: with the first ink at column 100 the walk stops at 92, and
    // 92 + 8 is 100 again.
    left += 8;
    const QString text = DurationText::shortText(86000);
    EXPECT_EQ(text, QStringLiteral("23h 53m"));
    const double advance = QFontMetricsF(NotchTheme::font(12, QFont::Medium)).horizontalAdvance(text);
    // Ink is usually a little narrower than the text's advance, hence the 3 pixels of slack.
    EXPECT_GE(right - left + 1, advance - 3) << "the time is cut";
}

// The page as the open panel lays it out: 340 points tall less the header, the rail and the
// margins (the content host of a 950-point panel on a 1440-pixel screen).
constexpr QSize kPanelPage(858, 272);

TEST_F(ScreenTimeViewTest, TheWholeRankingShowsWithoutScrolling)
{
    writeBusyDay(dir);
    const struct
    {
        const char *what;
        bool demo;
        bool compact;
    } cases[] = {{"busy day, app in front", false, false}, {"compact", false, true}, {"demo", true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Written on every pass, as the defaults outlive the view: the demo would otherwise
        // inherit the compact setting of the case before.
        defaults.setValue(ScreenTimeView::compactKey, c.compact);
        front.front = kTerm;
        open(c.demo);
        view->resize(kPanelPage);
        QApplication::processEvents();
        ASSERT_TRUE(view->nowCard());
        ASSERT_EQ(view->rankRows().size(), 5);
        EXPECT_EQ(bool(view->donut()), !c.compact);
        const QWidget *viewport = view->rankRows().first()->parentWidget();
        // Climbs to the viewport by the object name Qt gives it inside a scroll area; the rows'
        // direct parent may be taller than what is visible.
        while (viewport && viewport->objectName() != QLatin1String("qt_scrollarea_viewport"))
            viewport = viewport->parentWidget();
        ASSERT_TRUE(viewport);
        for (QWidget *row : view->rankRows()) {
            // The row in the viewport's coordinates. The rectangle must lie wholly inside, so a
            // row cut at the bottom fails too.
            const QRect shown(row->mapTo(viewport, QPoint()), row->size());
            EXPECT_TRUE(viewport->rect().contains(shown))
                << "row at " << shown.y() << ".." << shown.bottom() << " of a page " << viewport->height() << " tall";
        }
        // The next open() replaces the tracker, so the view that refers to the old one has to go
        // first.
        view.reset();
    }
}

TEST_F(ScreenTimeViewTest, SettingsIsAFullWidthRowAndAnAppWithoutIconGetsTheGenericOne)
{
    Icons::setSearchPath(IconFiles::SearchPath::system());
    testenv::writeFile(dir + QStringLiteral("/2026-03-02.json"), R"({"wmclass:xeyes":{"name":"XEyes","seconds":300}})");
    open();
    view->resize(kPanelPage);
    QApplication::processEvents();

    ChipButton *settings = view->settingsButton();
    EXPECT_EQ(settings->width(), settings->parentWidget()->width()) << "the whole insights column";
    EXPECT_EQ(settings->label().trailingSymbol, QStringLiteral("chevron.right"));
    QTest::mouseClick(settings, Qt::LeftButton);
    EXPECT_EQ(calls, QStringList {QStringLiteral("settings")});

    // The icon spot of a ranked app with no desktop entry: the theme's application icon, not a
    // flat square of one grey.
    ASSERT_EQ(view->rankRows().size(), 1);
    // Theme icons load in the background.
    ASSERT_TRUE(QTest::qWaitFor([] { return !Icons::loading(QStringLiteral("application-x-executable")); }, 5000));
    ASSERT_FALSE(Icons::genericAppIcon().isNull()) << "the test machine's icon theme has the generic icon";
    const QImage row = shot(view->rankRows().first());
    // Counts the different colours in the 22 by 22 icon spot, which starts at x = 24 and is
    // centred on the row's height.
    QSet<QRgb> colours;
    for (int y = row.height() / 2 - 11; y < row.height() / 2 + 11; ++y)
        for (int x = 24; x < 24 + 22; ++x)
            colours.insert(row.pixel(x, y));
    EXPECT_GT(colours.size(), 20) << "a drawn icon has many shades";
}

TEST_F(ScreenTimeViewTest, CompactHidesTheChartAndIsStored)
{
    writeBusyDay(dir);
    open();
    ASSERT_TRUE(view->chartRow());
    // The header's buttons live in the panel header; shown here on their own.
    view->headerActions()->resize(view->headerActions()->sizeHint());
    view->headerActions()->show();
    QTest::mouseClick(view->compactButton(), Qt::LeftButton);
    QApplication::processEvents();
    // The fallback is the opposite of the expected value, here and after the second click, so a
    // setting that was never stored fails the check.
    EXPECT_EQ(defaults.value(ScreenTimeView::compactKey).toBool(false), true);
    EXPECT_FALSE(view->chartRow());
    EXPECT_EQ(view->rankRows().size(), 5);
    QTest::mouseClick(view->compactButton(), Qt::LeftButton);
    EXPECT_EQ(defaults.value(ScreenTimeView::compactKey).toBool(true), false);
    EXPECT_TRUE(view->chartRow());
}

TEST_F(ScreenTimeViewTest, WrappedClosesThePanelFirstAndSettingsOpensTools)
{
    open();
    view->headerActions()->resize(view->headerActions()->sizeHint());
    view->headerActions()->show();
    QTest::mouseClick(view->wrappedButton(), Qt::LeftButton);
    // List equality also fixes the order: collapse has to come before wrapped.
    EXPECT_EQ(calls, (QStringList {QStringLiteral("collapse"), QStringLiteral("wrapped")}));
}

TEST_F(ScreenTimeViewTest, WithoutFrontWindowsThePageSaysWhy)
{
    front.supported = false;
    open();
    EXPECT_TRUE(view->showsEmptyState());
    EXPECT_EQ(view->emptyText(), QStringLiteral("Screen time needs an X11 session"));
}

TEST_F(ScreenTimeViewTest, DemoFiguresFillThePageAndTheNowCardCounts)
{
    open(true);
    EXPECT_EQ(view->totalChip()->label().text, QStringLiteral("4h 46m"));
    ASSERT_TRUE(view->nowCard());
    EXPECT_EQ(view->rankRows().size(), 5);
}

TEST(DurationText, RoundsAndSplits)
{
    // Seconds are rounded to a whole number before they are split: 59.5 becomes 60 and reads 1m,
    // while 3599.4 becomes 3599 and reads 59m, its last 59 seconds dropped. From an hour up the
    // minutes stay even when zero. Negative and NaN input reads 0s.
    const std::vector<std::pair<double, const char *>> cases = {{0, "0s"}, {59.49, "59s"}, {59.5, "1m"},
        {3599.4, "59m"}, {3599.5, "1h 0m"}, {7322, "2h 2m"}, {-3, "0s"}, {std::nan(""), "0s"}};
    for (const auto &[s, text] : cases)
        EXPECT_EQ(DurationText::shortText(s), QString::fromLatin1(text)) << s;
}
