// The launcher and quick-toggles cells over their real models on fake desktops, and the
// mileage row's share button.
#include "dash_fixture.h"

#include "components/animation.h"
#include "components/buttons.h"
#include "components/icons.h"
#include "components/notch_theme.h"
#include "components/text_line.h"
#include "core/debug_log.h"
#include "dashboard/ui/cell_kit.h"
#include "dashboard/ui/cells.h"
#include "dashboard/ui/setup_dashboard.h"
#include "platform/launcher/fake_launcher_source.h"
#include "platform/toggles/fake_toggle_backend.h"
#include "support/wait_until.h"
#include "tools/launcher_model.h"
#include "tools/quick_toggles.h"

#include <QTest>

#include <cmath>

using namespace Dashboard;
using dashtest::click;
using dashtest::seen;
using dashtest::show;

namespace {

// The index goes into both the path and the name, so a tooltip such as "App 5" or a launched
// "/apps/app6.desktop" tells a test exactly which entry it has. The last field stays empty here;
// the first-paint test fills it with a picture's path.
DesktopApp desktopApp(int i)
{
    return {QStringLiteral("/apps/app%1.desktop").arg(i), QStringLiteral("App %1").arg(i), QString()};
}

// Numbered from 0, so seven apps end with "App 6", and n = 0 gives an empty list.
QList<DesktopApp> desktopApps(int n)
{
    QList<DesktopApp> out;
    for (int i = 0; i < n; ++i)
        out << desktopApp(i);
    return out;
}

// The share of rect's pixels close to colour.
double inked(const QImage &image, QRect rect, const QColor &colour)
{
    // Clipping comes first: it keeps pixelColor within the image, and the share below is then
    // taken over the clipped area rather than the area asked for.
    rect &= image.rect();
    int near = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts only if all three channels are within 59 of the wanted colour. For
            // (32, 192, 64) that means red up to 91, green 133 to 251 and blue 5 to 123. The bool
            // adds 1 or 0.
            near += std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60
                && std::abs(c.blue() - colour.blue()) < 60;
        }
    // A rectangle wholly outside the picture is empty after the clipping; it reports 0 instead of
    // dividing by zero.
    return rect.isEmpty() ? 0 : double(near) / double(rect.width() * rect.height());
}

// Where w is drawn in the cell's picture.
QRect placeIn(const QWidget &cell, const QWidget &w)
{
    // mapTo needs the cell to be an ancestor of w. The result is in the cell's own coordinates, so
    // it can be compared with cell.rect() and with places of other widgets, whatever containers
    // lie between.
    return QRect(w.mapTo(&cell, QPoint()), w.size());
}

// --- Launcher

class LauncherCellTest : public dashtest::World
{
protected:
    // The members are built before this body runs, so the model already has its source when it
    // starts.
    LauncherCellTest() { launcher.start(); }
    [[nodiscard]] DashboardModels withLauncher()
    {
        // The cell gets a pointer to the fixture's model, which outlives the cells because each
        // test makes them as locals.
        DashboardModels m = models();
        m.launcher = &launcher;
        return m;
    }
    // Declared before the model that is built from it: members are constructed in this order and
    // destroyed in reverse, so the source is there for the model's whole life.
    FakeLauncherSource source;
    LauncherModel launcher {source};
};

TEST_F(LauncherCellTest, SevenAppsMakeTwoPagesWithCounterButtonsAndDots)
{
    // Seven apps at five to a page make one full page and a second one with two, so both ends of
    // the paging can be checked.
    source.setFavourites(desktopApps(7));
    LauncherCell cell(withLauncher());
    cell.setObjectName(QStringLiteral("launcher-cell"));
    QImage image = show(cell);

    ASSERT_EQ(cell.icons().size(), 5);
    EXPECT_EQ(cell.counter()->text(), QStringLiteral("1/2"));
    EXPECT_FALSE(cell.backButton()->isEnabled());
    EXPECT_TRUE(cell.forwardButton()->isEnabled());
    // Five 32-point icons fit the 172-point cell side by side, centred, none cut off.
    const QList<QWidget *> icons = cell.icons();
    const QRect first = icons.first()->geometry();
    const QRect last = icons.last()->geometry();
    // Five icons of 32 take 160 of the 172 points, which leaves 12 for the four gaps, 3 each. This
    // is the width at which full-size icons just fit.
    EXPECT_EQ(first.size(), QSize(32, 32));
    EXPECT_GE(first.left(), 0);
    EXPECT_LE(last.right(), 171);
    // right() is the last column inside the icon, and 171 is the last column of a 172-point cell,
    // so this compares the left margin with the right one and allows a point for rounding.
    EXPECT_NEAR(first.left(), 171 - last.right(), 1);
    for (int i = 1; i < icons.size(); ++i)
        EXPECT_GE(icons[i]->x(), icons[i - 1]->geometry().right()) << "no overlap";
    // Each icon paints something where it sits (the generic one without a theme icon).
    const QPoint centre = icons.first()->mapTo(&cell, QPoint(16, 16));
    EXPECT_NE(image.pixelColor(centre), QColor(0x0c, 0x0c, 0x0e));
    // Two dots, the first wide.
    QList<QRectF> dots = cell.dots()->dots();
    // There is one dot per page. The widths can be read without waiting because animation is off
    // here; the slide between them has its own test.
    ASSERT_EQ(dots.size(), 2);
    EXPECT_EQ(dots[0].width(), 14);
    EXPECT_EQ(dots[1].width(), 5);

    click(*cell.forwardButton());
    show(cell);
    ASSERT_EQ(cell.icons().size(), 2);
    // The second page starts at index 5, so its two icons are App 5 and App 6.
    EXPECT_EQ(cell.icons().first()->toolTip(), QStringLiteral("App 5"));
    EXPECT_EQ(cell.counter()->text(), QStringLiteral("2/2"));
    EXPECT_TRUE(cell.backButton()->isEnabled());
    EXPECT_FALSE(cell.forwardButton()->isEnabled());
    dots = cell.dots()->dots();
    EXPECT_EQ(dots[1].width(), 14) << "the wide dot follows the page";

    click(*cell.icons().last());
    // The press on page two's last icon must launch index 6, not index 1: the position on the page
    // has to be offset by the five apps before it. Comparing the whole list also shows that paging
    // launched nothing.
    EXPECT_EQ(source.launched, QStringList {QStringLiteral("/apps/app6.desktop")});
}

// The cell is as narrow as about 140 px in the narrowest open panel with a wide font: the five
// icons then shrink rather than run past the cell's edges.
TEST_F(LauncherCellTest, FiveIconsStayWholeInsideANarrowCell)
{
    source.setFavourites(desktopApps(5));
    LauncherCell cell(withLauncher());
    // One cell is resized through all widths, including from narrower to wider, so the icons must
    // grow back as well as shrink.
    for (int width : {110, 130, 140, 160, 172, 220}) {
        SCOPED_TRACE(testing::Message() << "cell " << width << " px");
        const QImage image = show(cell, QSize(width, 128));
        const QList<QWidget *> icons = cell.icons();
        ASSERT_EQ(icons.size(), 5);
        for (int i = 0; i < icons.size(); ++i) {
            const QRect r = placeIn(cell, *icons[i]);
            EXPECT_TRUE(cell.rect().contains(r)) << "icon " << i << " cut at " << r.left() << ".." << r.right();
            EXPECT_EQ(r.width(), r.height());
            // The least size allowed is an even share of the width after four 3-point gaps, less
            // one for rounding, and capped at 32. At 110 that is (110 - 12) / 5 = 19, so 18; at
            // 172 it is 31; at 220 the cap gives 32.
            EXPECT_GE(r.width(), std::min(32, (width - 4 * 3) / 5 - 1));
            EXPECT_LE(r.width(), 32);
            if (i > 0) {
                // Since right() is the last column inside, a strictly greater left edge means the
                // two share no column, though they may touch.
                EXPECT_GT(r.left(), placeIn(cell, *icons[i - 1]).right()) << "overlaps the one before";
            }
        }
        // The last icon paints at its centre: it is drawn, not clipped away.
        const QRect last = placeIn(cell, *icons.last());
        EXPECT_NE(image.pixelColor(last.center()), QColor(0x0c, 0x0c, 0x0e));
    }
}

// Beside the title in the narrowest cell with a wide font, the page control keeps both arrows
// and the counter whole and apart: the space between title and control gives way, not they.
TEST_F(LauncherCellTest, ThePageControlKeepsBothArrowsAndTheCounterApartInANarrowCell)
{
    // Two pages are needed here: they make the forward arrow usable and the counter read "1/2".
    source.setFavourites(desktopApps(7));
    LauncherCell cell(withLauncher());
    for (int width : {120, 130, 140, 172}) {
        SCOPED_TRACE(testing::Message() << "cell " << width << " px");
        show(cell, QSize(width, 128));
        const QRect back = placeIn(cell, *cell.backButton());
        const QRect forward = placeIn(cell, *cell.forwardButton());
        const QRect counter = placeIn(cell, *cell.counter());
        // A button still at its size hint has not been squeezed by the layout, so the missing
        // width must have come from somewhere else in the row.
        EXPECT_EQ(back.size(), cell.backButton()->sizeHint());
        EXPECT_EQ(forward.size(), cell.forwardButton()->sizeHint());
        // The order from left to right is back, forward, counter. Strict comparisons of last and
        // first columns rule out any overlap between neighbours.
        EXPECT_LT(back.right(), forward.left());
        EXPECT_LT(forward.right(), counter.left());
        EXPECT_LE(counter.right(), cell.width() - 1);
        // shownLines() gives the text as drawn, so a counter cut short by an ellipsis would fail
        // here even though text() still read "1/2".
        EXPECT_EQ(cell.counter()->shownLines(), QStringList {QStringLiteral("1/2")});
    }
}

TEST_F(LauncherCellTest, TheWideDotSlidesToTheNewPage)
{
    source.setFavourites(desktopApps(7));
    LauncherCell cell(withLauncher());
    show(cell);
    // Animation goes on only after the cell has been shown, so the page change is the only thing
    // that moves.
    Anim::setDisabled(false);
    click(*cell.forwardButton());
    // The ticker is stepped by hand, so the state 0.05 s into the slide is the same on every run.
    // The 5 s step that follows lets the slide finish.
    Anim::Ticker::instance().advance(0.05);
    const QList<QRectF> halfway = cell.dots()->dots();
    Anim::Ticker::instance().advance(5);
    const QList<QRectF> there = cell.dots()->dots();
    // Switched off again before any check: a failing ASSERT leaves the function at once and would
    // otherwise leave animation on for the tests that follow.
    Anim::setDisabled(true);
    ASSERT_EQ(halfway.size(), 2);
    // Partway through, the old dot lies strictly between its two widths, 14 and 5, which a jump
    // straight to the end state would not give.
    EXPECT_GT(halfway[0].width(), 5);
    EXPECT_LT(halfway[0].width(), 14);
    EXPECT_GT(halfway[1].width(), 5);
    EXPECT_EQ(there[0].width(), 5);
    EXPECT_EQ(there[1].width(), 14);
}

TEST_F(LauncherCellTest, PagingStartsFromThePageShownWhenTheRowShrank)
{
    // Twelve apps make pages of 5, 5 and 2, so two presses reach the last page, "3/3".
    source.setFavourites(desktopApps(12));
    LauncherCell cell(withLauncher());
    show(cell);
    click(*cell.forwardButton());
    click(*cell.forwardButton());
    EXPECT_EQ(cell.counter()->text(), QStringLiteral("3/3"));

    // The shrunken row has only two pages while the cell stands on the third. There is no new
    // show() before the checks: the cell has to follow the model's change by itself.
    source.setFavourites(desktopApps(7));
    EXPECT_EQ(cell.counter()->text(), QStringLiteral("2/2")) << "the last page is shown";
    EXPECT_EQ(cell.icons().size(), 2);
    // The press has to count from the page on screen. Stepping a remembered third page back to the
    // second would still show "2/2", and the user would see nothing happen.
    click(*cell.backButton());
    EXPECT_EQ(cell.counter()->text(), QStringLiteral("1/2")) << "one press goes back one shown page";
    EXPECT_EQ(cell.icons().size(), 5);
}

TEST_F(LauncherCellTest, NoAppsAndExactlyOnePage)
{
    struct Case
    {
        int apps;
        bool empty;
        int icons;
        int dots;
    };
    // Five apps fill a page exactly and must not open an empty second one. No apps at all still
    // counts as one page, so the counter reads "1/1" and both arrows are disabled in either case.
    for (const Case c : {Case {0, true, 0, 0}, Case {5, false, 5, 1}}) {
        source.setFavourites(desktopApps(c.apps));
        LauncherCell cell(withLauncher());
        show(cell);
        EXPECT_EQ(seen(cell.empty()), c.empty) << c.apps;
        EXPECT_EQ(cell.icons().size(), c.icons) << c.apps;
        EXPECT_EQ(cell.counter()->text(), QStringLiteral("1/1")) << c.apps;
        EXPECT_FALSE(cell.backButton()->isEnabled());
        EXPECT_FALSE(cell.forwardButton()->isEnabled());
        if (c.empty) {
            EXPECT_EQ(cell.empty()->title(), QStringLiteral("No apps"));
            EXPECT_EQ(cell.empty()->subtitle(), QStringLiteral("Pin apps to your dock or favourites"));
        } else {
            EXPECT_EQ(cell.dots()->dots().size(), c.dots);
        }
    }
}

// The panel's first opening draws the launcher's icons in its first frame: the dashboard's set-up
// loads the first page of them while the notch is still closed, and the first paint has them.
TEST_F(LauncherCellTest, TheFirstPageOfIconsIsInBeforeTheFirstPaint)
{
    const QString dir = testenv::freshDir(QStringLiteral("launcher-icons"));
    QList<DesktopApp> apps;
    for (int i = 0; i < 5; ++i) {
        QImage picture(48, 48, QImage::Format_ARGB32);
        // A flat colour lets the check below tell this picture from a generic icon by counting
        // pixels.
        picture.fill(QColor(0x20, 0xc0, 0x40));
        const QString file = dir + QStringLiteral("/app%1.png").arg(i);
        ASSERT_TRUE(picture.save(file));
        // Here the last field names the picture just saved, unlike in desktopApp(), where it is
        // empty.
        apps << DesktopApp {QStringLiteral("/apps/app%1.desktop").arg(i), QStringLiteral("App %1").arg(i), file};
    }
    source.setFavourites(apps);
    QObject context;
    int arrived = 0;
    // Registered before the set-up starts loading, so that no arrival is missed in the count.
    Icons::onArrival(&context, [&] { ++arrived; });
    (void)setupDashboard(withLauncher());
    // The cell is built only after all five pictures have arrived. What the test then looks at is
    // its first picture, with no later repaint to fill icons in.
    ASSERT_TRUE(testenv::waitUntil([&] { return arrived >= 5; })) << "arrived " << arrived;

    LauncherCell cell(withLauncher());
    const QImage image = show(cell);
    ASSERT_EQ(cell.icons().size(), 5);
    // The inset of 6 on each side leaves the middle 20 by 20 of a 32-point icon, away from its
    // edges. More than 0.9 of that, over 360 of the 400 pixels, must have the picture's colour.
    for (QWidget *icon : cell.icons())
        EXPECT_GT(inked(image, placeIn(cell, *icon).adjusted(6, 6, -6, -6), QColor(0x20, 0xc0, 0x40)), 0.9)
            << icon->toolTip().toStdString();
}

TEST_F(LauncherCellTest, EachAppearanceReloadsTheRow)
{
    // Written straight into the fake rather than through a setter, so the model is not told. The
    // apps can reach the cell only by the reload that showing it sets off.
    source.running = desktopApps(2);
    LauncherCell cell(withLauncher());
    EXPECT_EQ(cell.icons().size(), 0) << "the model had not read the windows since they opened";
    show(cell);
    EXPECT_EQ(cell.icons().size(), 2);
}

TEST_F(LauncherCellTest, AnAppThatFailsToOpenSaysSoUnderTheRow)
{
    source.setFavourites(desktopApps(3));
    // Failure is chosen by path: App 1 can't be opened, while App 0 still can and later serves to
    // clear the notice.
    source.failing = {desktopApp(1).path};
    source.failureCause = QStringLiteral("velmora-no-such-program isn't installed");
    LauncherCell cell(withLauncher());
    cell.setObjectName(QStringLiteral("launcher-cell-failed"));
    show(cell);
    EXPECT_FALSE(seen(cell.notice()));

    click(*cell.icons().at(1));
    const QImage image = show(cell);
    ASSERT_TRUE(seen(cell.notice()));
    EXPECT_EQ(cell.notice()->text(), QStringLiteral("Couldn't open App 1 — velmora-no-such-program isn't installed"));
    // One line, cut at the cell's edge, drawn in the failure colour below the icons.
    const QStringList lines = cell.notice()->line()->shownLines();
    // The cause makes the message much longer than the cell is wide. It must stay on one line and
    // end in an ellipsis, with the app's name still readable at the start.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Couldn't open App 1")));
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("…")));
    const QRect where = placeIn(cell, *cell.notice());
    EXPECT_GE(where.top(), placeIn(cell, *cell.icons().at(1)).bottom());
    EXPECT_LE(where.right(), cell.width() - 1);
    EXPECT_LE(where.bottom(), cell.height() - 1);
    // Text covers only a small part of its rectangle, so 2 % of the pixels in the failure colour
    // is enough to show that the line was drawn.
    EXPECT_GT(inked(image, where, NotchTheme::negative()), 0.02);
    EXPECT_EQ(cell.notice()->toolTip(), cell.notice()->text()) << "the whole line on hover";

    // Gone after a while on screen, and at once when the next app is tapped.
    clock.advance(NoticeLine::kShownMs);
    EXPECT_FALSE(seen(cell.notice()));
    // The same failure brings the notice back. The clock then stands still, so its going away
    // after the next press can only come from that press and not from the time limit.
    click(*cell.icons().at(1));
    ASSERT_TRUE(seen(cell.notice()));
    click(*cell.icons().at(0));
    EXPECT_FALSE(seen(cell.notice()));
    cell.setObjectName(QStringLiteral("launcher-cell-cleared"));
    // The notice is hidden now, so the rectangle measured while it was visible is used again to
    // check that its colour has gone from the picture too.
    EXPECT_LT(inked(show(cell), where, NotchTheme::negative()), 0.005);
}

// --- Quick toggles

class QuickTogglesCellTest : public dashtest::World
{
protected:
    QuickTogglesCellTest()
    {
        // Every toggle gets its own fake, and the map keeps the concrete type so that a test can
        // prepare a backend and later read the calls it received.
        for (QuickToggle t : QuickToggleNames::all()) {
            auto *b = new FakeToggleBackend(true);
            backends.insert(t, b);
        }
        // Dark mode starts switched off, which the ring tests rely on: they look at an unlit ring
        // first and then switch it on.
        backends[QuickToggle::darkMode]->initialState = false;
    }
    [[nodiscard]] QuickToggles &model()
    {
        // The model is built on first use and then kept. That leaves a test time to change a
        // backend's availability, first state or answer before withToggles() asks for the model,
        // and later calls return the same one.
        if (!toggles) {
            // A hash of derived pointers does not convert to a hash of base pointers, so the
            // entries are copied over one by one, each pointer converting on its own.
            QHash<QuickToggle, ToggleBackend *> all;
            for (auto it = backends.cbegin(); it != backends.cend(); ++it)
                all.insert(it.key(), it.value());
            toggles = std::make_unique<QuickToggles>(
                QuickToggles::Dependencies {all, clock, nullptr, QStringLiteral("/tmp")});
        }
        return *toggles;
    }
    [[nodiscard]] DashboardModels withToggles()
    {
        DashboardModels m = models();
        m.toggles = &model();
        return m;
    }
    QHash<QuickToggle, FakeToggleBackend *> backends;
    std::unique_ptr<QuickToggles> toggles;
};

QList<QuickToggle> firstToggles(int n)
{
    // mid() stops at the end of the list, so asking for more toggles than there are gives all of
    // them.
    return QuickToggleNames::all().mid(0, n);
}

TEST_F(QuickTogglesCellTest, SizingTable)
{
    struct Case
    {
        int chosen;
        int shown;
        int side;
        int step; // button plus column gap
        int columns;
        int rows;
    };
    // clang-format off
    const Case cases[] = {
        {1, 1, 34, 41, 1, 1},
        {5, 5, 34, 41, 5, 1},
        {6, 6, 30, 36, 5, 2},
        {10, 10, 30, 36, 5, 2},
        {12, 10, 30, 36, 5, 2}, // only the first ten
    };
    // clang-format on
    for (const Case &c : cases) {
        settings.setVisibleToggles(firstToggles(c.chosen));
        QuickTogglesCell cell(withToggles(), state);
        show(cell, QSize(220, 128)); // wide enough for the full spacing
        const QList<QWidget *> buttons = cell.buttons();
        ASSERT_EQ(buttons.size(), c.shown) << c.chosen;
        // Comparing the lists checks the order as well as the number, and for twelve chosen
        // toggles that the ones left out are those after the tenth.
        EXPECT_EQ(cell.shown(), firstToggles(c.shown));
        EXPECT_EQ(buttons[0]->size(), QSize(c.side, c.side)) << c.chosen;
        EXPECT_EQ(buttons[0]->x(), 0) << "aligned leading";
        if (c.shown > 1) {
            // The step can be measured only between two buttons, so the single-toggle case skips
            // it.
            EXPECT_EQ(buttons[1]->x() - buttons[0]->x(), c.step) << c.chosen;
        }
        const QWidget *lastInRow = buttons[c.columns - 1];
        EXPECT_EQ(lastInRow->y(), buttons[0]->y());
        if (c.rows == 2) {
            // With five columns, index 5 is the sixth button and must be back at the leading edge,
            // one button height plus a gap of 6 further down.
            EXPECT_EQ(buttons[c.columns]->x(), 0) << "the sixth starts the second row";
            EXPECT_EQ(buttons[c.columns]->y() - buttons[0]->y(), c.side + 6);
        }
    }
}

// Where the buttons at full size and the gaps between them are wider than the cell (the
// narrowest open panel's is 138 points), the buttons shrink together and keep their gaps: no two
// ever touch, and every chosen toggle stays inside the cell.
TEST_F(QuickTogglesCellTest, ButtonsShrinkTogetherAndKeepTheirGapsInANarrowCell)
{
    const struct
    {
        int chosen;
        int width;
        int side;
        int gap;
    } cases[] = {
        {5, 220, 34, 7}, // five of 34 and four gaps of 7 fit in 198
        {5, 172, 28, 7},
        {4, 138, 29, 7},
        {10, 180, 30, 6}, // small: five columns of 30, 6 apart, in 174
        {10, 150, 25, 6},
        {10, 138, 22, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen << " toggles in a cell " << c.width << " px wide");
        settings.setVisibleToggles(firstToggles(c.chosen));
        QuickTogglesCell cell(withToggles(), state);
        show(cell, QSize(c.width, 128));
        const QList<QWidget *> buttons = cell.buttons();
        ASSERT_EQ(buttons.size(), c.chosen);
        for (int i = 0; i < buttons.size(); ++i) {
            const QRect r = placeIn(cell, *buttons[i]);
            EXPECT_EQ(r.size(), QSize(c.side, c.side));
            EXPECT_TRUE(cell.rect().contains(r)) << "toggle " << i << " ends at " << r.right();
            // Indices 0 and 5 start a row and have no neighbour on their left, so no gap is
            // measured for them.
            if (i % 5 > 0) {
                // The extra 1 is needed because right() is the last column inside the button: a
                // button over columns 0 to 27 and the next one starting at 35 are 7 apart.
                EXPECT_EQ(r.left() - placeIn(cell, *buttons[i - 1]).right() - 1, c.gap) << "toggle " << i;
            }
        }
    }
}

TEST_F(QuickTogglesCellTest, UnavailableTogglesAreLeftOutAndComeBackWhenTheyWork)
{
    // Set before withToggles() builds the model, so the cell starts without this toggle instead of
    // losing it later.
    backends[QuickToggle::keepAwake]->setAvailable(false);
    settings.setVisibleToggles(firstToggles(3));
    QuickTogglesCell cell(withToggles(), state);
    show(cell);
    EXPECT_EQ(cell.shown(), (QList<QuickToggle> {QuickToggle::darkMode, QuickToggle::mute}));
    EXPECT_EQ(settings.visibleToggles(), firstToggles(3)) << "the stored choice is untouched";

    // No show() follows: a backend that becomes available must bring its button back in the cell
    // already on screen, at its place in the chosen order.
    backends[QuickToggle::keepAwake]->setAvailable(true);
    EXPECT_EQ(cell.shown(), firstToggles(3));

    settings.setVisibleToggles({QuickToggle::keepAwake});
    // The only chosen toggle is now unavailable. Nothing is left to draw, so the cell has to show
    // its empty state rather than a blank area.
    backends[QuickToggle::keepAwake]->setAvailable(false);
    show(cell);
    EXPECT_TRUE(seen(cell.empty()));
}

TEST_F(QuickTogglesCellTest, RingFollowsTheStateAlsoWhenChangedElsewhere)
{
    settings.setVisibleToggles({QuickToggle::darkMode});
    QuickTogglesCell cell(withToggles(), state);
    cell.setObjectName(QStringLiteral("toggles-cell"));
    // A point on the ring, inside the button's edge.
    const auto ringColour = [&cell](const QImage &image) {
        QWidget *b = cell.buttons().first();
        // The middle of the button's top row lies on the ring and away from the icon inside it.
        return image.pixelColor(b->mapTo(&cell, QPoint(b->width() / 2, 0)));
    };
    const QColor purple = NotchTheme::purple();
    const auto isPurple = [&purple](const QColor &c) {
        return std::abs(c.red() - purple.red()) < 40 && std::abs(c.green() - purple.green()) < 40
            && std::abs(c.blue() - purple.blue()) < 40;
    };
    // Just above the button, where only the glow reaches.
    const auto aboveColour = [&cell](const QImage &image) {
        QWidget *b = cell.buttons().first();
        return image.pixelColor(b->mapTo(&cell, QPoint(b->width() / 2, -3)));
    };
    QImage image = show(cell);
    EXPECT_FALSE(isPurple(ringColour(image)));
    // Measured while the toggle is off, as the reference for the glow: the same point must be
    // clearly bluer once the ring is lit.
    const QColor ground = aboveColour(image);

    // The change comes from the backend and not from a press, as when the setting is switched in
    // another program.
    backends[QuickToggle::darkMode]->noticeOutside(true);
    image = show(cell);
    EXPECT_TRUE(isPurple(ringColour(image))) << "switched on without a tap";
    EXPECT_GT(aboveColour(image).blue(), ground.blue() + 4) << "the glow spreads past the button";

    click(*cell.buttons().first());
    // The press must send "off", which shows that it starts from the state reported from outside.
    // It is also the only call recorded, so that report was not sent back to the backend as a
    // command.
    EXPECT_EQ(backends[QuickToggle::darkMode]->calls, QStringList {QStringLiteral("off")});
    EXPECT_FALSE(isPurple(ringColour(show(cell))));
}

// The ring's spring overshoots when a toggle comes on or goes off; every frame of that is painted
// without QColor complaining about an opacity past 1 (or below 0), and the ring ends lit.
TEST_F(QuickTogglesCellTest, TheRingSpringsOnAndOffWithoutColourWarnings)
{
    // Qt's message handler is a plain function pointer, so the lambda given to it can't capture
    // and needs a static list. Clearing the list keeps a repeated run in the same process from
    // seeing old messages.
    static QStringList warnings;
    warnings.clear();
    settings.setVisibleToggles({QuickToggle::darkMode});
    QuickTogglesCell cell(withToggles(), state);
    show(cell);
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { warnings << message; });
    Anim::setDisabled(false);
    const auto paintFrames = [&cell] {
        // At most 60 steps of 1/60 s, one second in all, and fewer if the ticker runs out of
        // active animations. The limit keeps the loop from running on if one never settles.
        for (int frame = 0; frame < 60 && Anim::Ticker::instance().activeCount() > 0; ++frame) {
            Anim::Ticker::instance().advance(1.0 / 60);
            // Grabbing paints the cell at this very step, so the in-between opacities of the
            // overshoot really pass through the painting code.
            cell.grab();
        }
    };
    backends[QuickToggle::darkMode]->noticeOutside(true);
    paintFrames();
    const QImage lit = show(cell);
    backends[QuickToggle::darkMode]->noticeOutside(false);
    paintFrames();
    // Animation and the message handler are both put back before the first check, so that failure
    // messages print normally and later tests find the usual set-up.
    Anim::setDisabled(true);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.filter(QStringLiteral("QColor")).isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    QWidget *b = cell.buttons().first();
    // The button is used only to find the point. The colour comes from the picture taken while the
    // toggle was on, as it has been switched off again since.
    const QColor ring = lit.pixelColor(b->mapTo(&cell, QPoint(b->width() / 2, 0)));
    EXPECT_LT(std::abs(ring.blue() - NotchTheme::purple().blue()), 40) << "lit at full strength";
}

TEST_F(QuickTogglesCellTest, ScreenshotClosesThePanelBeforeTheCapture)
{
    QStringList order;
    state.setCollapseAction([&order, this] {
        // Each entry records how many captures had been made when the panel closed, so "collapse0"
        // proves that the closing came first.
        order << QStringLiteral("collapse") + QString::number(backends[QuickToggle::screenshot]->calls.size());
    });
    settings.setVisibleToggles({QuickToggle::screenshot, QuickToggle::mute});
    QuickTogglesCell cell(withToggles(), state);
    show(cell);
    click(*cell.buttons().first());
    EXPECT_EQ(order, QStringList {QStringLiteral("collapse0")});
    // The capture waits on the fake clock, so it happens only once the test has moved time on by
    // the whole delay.
    clock.advance(QuickToggles::kCaptureDelayMs);
    EXPECT_EQ(backends[QuickToggle::screenshot]->calls, QStringList {QStringLiteral("trigger")});

    click(*cell.buttons().last());
    EXPECT_EQ(order.size(), 1) << "mute never closes the panel";
    EXPECT_EQ(backends[QuickToggle::mute]->calls, QStringList {QStringLiteral("on")});
}

TEST_F(QuickTogglesCellTest, AToggleThatFailsFlipsBackAndSaysSo)
{
    settings.setVisibleToggles({QuickToggle::keepAwake, QuickToggle::mute});
    // The first state and the answers are set before the model is built by withToggles(). Starting
    // from off means that the press asks for on and the failure has to bring the toggle back to
    // off.
    backends[QuickToggle::keepAwake]->initialState = false;
    backends[QuickToggle::keepAwake]->answerAtOnce
        = ToggleOutcome::failed(QStringLiteral("no login manager (ServiceUnknown); no screen saver (ServiceUnknown)"));
    backends[QuickToggle::mute]->answerAtOnce = ToggleOutcome::failed(QStringLiteral("wpctl exited with status 1"));
    QuickTogglesCell cell(withToggles(), state);
    cell.setObjectName(QStringLiteral("toggles-cell-failed"));
    show(cell);
    EXPECT_FALSE(seen(cell.notice()));

    click(*cell.buttons().first());
    const QImage image = show(cell);
    EXPECT_FALSE(model().isActive(QuickToggle::keepAwake)) << "the ring flipped back";
    ASSERT_TRUE(seen(cell.notice()));
    // Both reasons given by the backend end in ServiceUnknown. The notice turns them into one
    // plain sentence, without the error's name.
    EXPECT_EQ(
        cell.notice()->text(), QStringLiteral("Keep awake didn't work — no login manager or screen saver answered"));
    ASSERT_EQ(cell.notice()->line()->shownLines().size(), 1);
    const QRect where = placeIn(cell, *cell.notice());
    EXPECT_GE(where.top(), placeIn(cell, *cell.buttons().first()).bottom());
    EXPECT_LE(where.bottom(), cell.height() - 1);
    EXPECT_GT(inked(image, where, NotchTheme::negative()), 0.02);

    // A passing error names the toggle only; the debug log keeps the detail.
    click(*cell.buttons().last());
    // The second failure replaces the first one's text. The exit status of wpctl does not appear
    // in the notice.
    EXPECT_EQ(cell.notice()->text(), QStringLiteral("Mute audio didn't work"));
}

// With the debug log on, each toggle says where it shows on the screen when it is first painted
// there, and again only once it has moved: what an end-to-end test taps it by.
TEST_F(QuickTogglesCellTest, EachToggleLogsItsPlaceOnTheScreenWhenItShowsThere)
{
    const QString path = testenv::freshDir(QStringLiteral("toggle-log")) + QStringLiteral("/debug.log");
    DebugLog::configureForTesting(path);
    // The destructor takes the log off the test's file on every way out, including an ASSERT that
    // returns early.
    const struct LogOff
    {
        ~LogOff() { DebugLog::configureForTesting(std::nullopt); }
    } logOff;
    const auto places = [&path] {
        // Buffered lines are written out first; otherwise the file could lag behind what has
        // already been logged.
        DebugLog::flush();
        QStringList out;
        // section(u' ', 1) drops everything up to the first space, so that the remainder can be
        // compared with the text placeOf() builds.
        for (const QString &line : QString::fromUtf8(testenv::readFile(path)).split(u'\n', Qt::SkipEmptyParts))
            if (line.section(u' ', 1).startsWith(QLatin1String("dashboard: toggle ")))
                out << line.section(u' ', 1);
        return out;
    };
    const auto placeOf = [](QuickToggle t, const QWidget *b) {
        // The log gives screen coordinates, so the expected rectangle is mapped to the screen and
        // not to the window.
        const QRect r(b->mapToGlobal(QPoint()), b->size());
        return QStringLiteral("dashboard: toggle \"%1\" at %2,%3 %4x%5")
            .arg(QuickToggles::title(t))
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
    };
    settings.setVisibleToggles({QuickToggle::darkMode, QuickToggle::lockScreen});
    QWidget window;
    // The cell sits inside a real window because its place on the screen depends on both
    // positions. The window owns it and deletes it.
    auto *cell = new QuickTogglesCell(withToggles(), state, &window);
    cell->setGeometry(20, 10, 172, 128);
    window.resize(220, 160);
    window.move(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QList<QWidget *> buttons = cell->buttons();
    ASSERT_EQ(buttons.size(), 2);
    const QStringList first {placeOf(QuickToggle::darkMode, buttons[0]), placeOf(QuickToggle::lockScreen, buttons[1])};
    // Comparing the whole list means that each toggle has logged once, in button order, and
    // nothing else. The wait is needed because the lines come from painting, which runs through
    // the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return places() == first; }, 5000)) << places().join(u'\n').toStdString();

    // Painted again where it was: nothing more. Moved: its new place.
    buttons[0]->repaint();
    // Only the cell moves and the buttons keep their places in it, so the log has to notice a
    // change that comes from a parent.
    cell->move(40, 10);
    const QString moved = placeOf(QuickToggle::darkMode, buttons[0]);
    EXPECT_NE(moved, first[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return places().contains(moved); }, 5000)) << places().join(u'\n').toStdString();
    // The old place is still there only once, so the extra repaint before the move added no line.
    EXPECT_EQ(places().count(first[0]), 1);
}

// --- Mileage sharing

class MileageShareRowTest : public dashtest::World
{
};

TEST_F(MileageShareRowTest, ShareOpensTheMenuAtTheButtonAfterTheTapAndClosesThePanel)
{
    int collapses = 0;
    state.setCollapseAction([&collapses] { ++collapses; });
    QList<QRect> anchors;
    DashboardModels m = models();
    m.shareMileage = [&anchors](const QRect &anchor, std::function<void()> collapse) {
        anchors << anchor;
        collapse();
    };
    CursorMileageRow row(m, state);
    show(row, QSize(172, 22));
    ASSERT_TRUE(seen(row.shareButton()));
    EXPECT_FALSE(seen(row.saveButton())) << "no card writer given";

    click(*row.shareButton());
    // The share is put off until the event loop runs. Right after the press nothing may have
    // happened yet; processing events then delivers it.
    EXPECT_TRUE(anchors.isEmpty()) << "never inside the tap that asked";
    QApplication::processEvents();
    ASSERT_EQ(anchors.size(), 1);
    // The anchor is the button's rectangle in screen coordinates, which is what a menu outside the
    // panel needs in order to open beside it.
    EXPECT_EQ(anchors.first(), QRect(row.shareButton()->mapToGlobal(QPoint(0, 0)), QSize(22, 22)));
    EXPECT_EQ(collapses, 1);

    click(*row.shareButton()); // pressable again at once
    QApplication::processEvents();
    EXPECT_EQ(anchors.size(), 2);

    row.hide();
    // The press still reaches the button of the hidden row, but with no place on the screen the
    // share has to be dropped, so the count stays at 2.
    click(*row.shareButton());
    QApplication::processEvents();
    EXPECT_EQ(anchors.size(), 2) << "not on screen: nothing to anchor to";
}

} // namespace
