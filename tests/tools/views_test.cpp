// The stats, dev-servers and tray-icons pages as a user sees them, fed by the real models over fakes.
#include "components/animation.h"
#include "components/buttons.h"
#include "components/icons.h"
#include "components/notch_theme.h"
#include "components/prompts.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "core/notch_state.h"
#include "platform/clock/manual_clock.h"
#include "platform/desktop/fake_desktop_opener.h"
#include "platform/power/fake_power_source.h"
#include "platform/procfs/fake_listeners.h"
#include "platform/procfs/fake_system_counters.h"
#include "platform/procfs/procfs_system_counters.h"
#include "platform/tray/fake_tray_presence.h"
#include "support/panel_shot.h"
#include "support/test_env.h"
#include "tools/demo_menu_bar_source.h"
#include "tools/dev_server_monitor.h"
#include "tools/menu_bar_icons.h"
#include "tools/system_stats_monitor.h"
#include "tools/ui/dev_servers_view.h"
#include "tools/ui/menu_bar_view.h"
#include "tools/ui/stats_view.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

namespace {

// The panel's page area.
constexpr QSize kPage(860, 280);

// Tests use this for more than a picture: the views count as shown afterwards, which starts their
// watching and settles the geometry that later checks measure. The name is read as Latin-1, so it
// should stay plain ASCII.
QImage shoot(QWidget &view, const char *name, QSize size = kPage)
{
    return panelshot::shoot(view, size, QString::fromLatin1(name));
}

using panelshot::click;

// Share of pixels in rect close to colour.
double coverage(const QImage &image, const QRect &rect, const QColor &colour)
{
    // Close means less than 40 away in each of red, green and blue, so antialiased edges are
    // partly counted. The rectangle is in image coordinates and should lie inside the image.
    int hits = 0;
    int all = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive comparisons; a strict one would drop an edge.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40
                && std::abs(c.blue() - colour.blue()) < 40)
                ++hits;
        }
    }
    // An empty rectangle gives 0 instead of a division by zero. A test for low coverage would
    // therefore pass on one, so callers must make sure that the rectangle is real.
    return all ? double(hits) / all : 0;
}

// The lightest grey in the part of image under widget w of view.
int brightest(const QImage &image, const QWidget &view, const QWidget *w)
{
    // The widget may be nested at any depth, so its origin is mapped into the view, whose
    // coordinates the image shares.
    const QRect r(w->mapTo(&view, QPoint()), w->size());
    // Starting at 0 means an empty widget reports black, which satisfies an upper limit but fails
    // a lower one.
    int most = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            most = std::max(most, qGray(image.pixel(x, y)));
    return most;
}

// Runs a real SystemStatsMonitor over fake counters, a fake battery and a manual clock. A test
// shows a view to take the first sample, changes the counters, then advances the clock by one
// interval to get the next.
class StatsViewTest : public ::testing::Test
{
protected:
    StatsViewTest()
        : stats(counters, power, clock)
    {
        // The first sample is the baseline for rates: these fields add up to 1000. A later {150,
        // 0, 150, 900} adds 100 busy and 100 idle, which reads as 50%.
        counters.cpu = QList<CpuTimes> {{100, 0, 100, 800, 0, 0, 0, 0}};
        // 16 GiB in total with 10 GiB available leaves 6 GiB in use, 37.5% of the whole, shown as
        // 38%.
        counters.mem = MemoryFigures {16ll << 30, 10ll << 30};
        // 250 GB available of 1000 GB means a storage gauge at 75% used.
        counters.disk = DiskSpace {250'000'000'000, 1'000'000'000'000};
        counters.net = NetworkTotals {0, 0};
        // The switch is global, not part of the fixture. With animations off a gauge takes its
        // final value at once, so a picture can be checked right after a change; the destructor
        // turns them on again for whatever test runs next.
        Anim::setDisabled(true);
    }
    ~StatsViewTest() override { Anim::setDisabled(false); }
    // The monitor is given the three objects above it, so they must stay declared before it:
    // members are built in this order and destroyed in reverse.
    FakeSystemCounters counters;
    FakePowerSource power;
    ManualClock clock;
    SystemStatsMonitor stats;
    NotchState state;
};

} // namespace

// Follows one page through its life: unseen, shown, fed a second sample, then hidden. The watcher
// count ties the sampling to the page's visibility.
TEST_F(StatsViewTest, SixTilesInTwoRowsFedLive)
{
    power.preset(BatteryReading {76.0, 100, false, false});
    StatsView view(stats, state);
    EXPECT_EQ(stats.watchers(), 0) << "a page that was never shown watches nothing";
    shoot(view, "stats-page");
    EXPECT_EQ(stats.watchers(), 1);
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("Live system stats"));

    // Reading order, two rows of three equal tiles.
    const auto tiles = view.tiles();
    // Indices 0 to 2 belong in the upper half of the page and 3 to 5 in the lower. Within a row
    // each tile must begin right of the one before it.
    for (int i = 0; i < 6; ++i) {
        const QRect g = tiles[i]->geometry();
        EXPECT_EQ(g.top() < kPage.height() / 2, i < 3) << i;
        // Tiles 0 and 3 open a row and have no left neighbour to compare with.
        if (i % 3) {
            EXPECT_GT(g.left(), tiles[i - 1]->geometry().right()) << i;
        }
        // 860 / 3 is 286 in whole pixels; the tolerance of 4 leaves room for the gaps between
        // tiles.
        EXPECT_NEAR(g.width(), kPage.width() / 3, 4) << i;
        EXPECT_EQ(tiles[i]->gaugeRect().size(), QSize(64, 64));
        // The value's rectangle is in the tile's own coordinates, so it is compared with the
        // tile's width and not with its right edge on the page.
        EXPECT_LE(tiles[i]->valueRect().right(), g.width()) << "the figure stays inside its tile";
    }
    EXPECT_EQ(tiles[1]->tile().sub, QStringLiteral("6.0 GB / 16.0 GB"));
    EXPECT_EQ(tiles[1]->centreText(), QStringLiteral("38%"));
    EXPECT_EQ(tiles[4]->tile().icon, QStringLiteral("battery.100percent"));
    EXPECT_EQ(tiles[4]->tile().value, QStringLiteral("76%"));

    // The second sample brings the CPU figure, drawn as lit ticks.
    counters.cpu = QList<CpuTimes> {{150, 0, 150, 900, 0, 0, 0, 0}};
    // The new battery reading and CPU counters are both in place before the clock moves, so one
    // interval brings both to the page.
    power.preset(BatteryReading {20.0, 100, true, true});
    clock.advance(SystemStatsMonitor::kIntervalMs);
    Anim::Ticker::instance().advance(5);
    // Since the baseline the total went from 1000 to 1200 and the idle share from 800 to 900: 100
    // busy of 200 is 50%.
    EXPECT_EQ(tiles[0]->tile().value, QStringLiteral("50%"));
    EXPECT_EQ(tiles[0]->litTicks(), 18);
    EXPECT_EQ(tiles[4]->tile().icon, QStringLiteral("bolt.fill"));
    EXPECT_EQ(tiles[4]->tile().sub, QStringLiteral("Charging"));

    // Hiding alone must release the monitor; the view still exists here, so this does not rest on
    // its destructor.
    view.hide();
    EXPECT_EQ(stats.watchers(), 0);
    EXPECT_FALSE(stats.isSampling());
}

// A gauge's figure that grows a digit ("0%" to "50%" to "100%") is drawn whole: in the texts as
// laid out, and in the gauge's middle on screen.
TEST_F(StatsViewTest, AGaugeFigureThatGrowsADigitIsDrawnWhole)
{
    StatsView view(stats, state);
    // The first showing takes the baseline sample. Without it the first round of the loop would
    // have no earlier counters to compare with and no percentage to show.
    shoot(view, "stats-page");
    const auto tiles = view.tiles();
    // Each round builds on the one before. From 100/100/800 to 150/150/900 is 100 busy of 200, so
    // 50%; from there to 250/250/900 is 200 busy of 200, so 100%. Reordering the cases would
    // change the expected figures.
    for (const auto &[busy, shown] : {std::pair {150, "CPU: 50% | 50% | Usage"}, {250, "CPU: 100% | 100% | Usage"}}) {
        counters.cpu = QList<CpuTimes> {{qint64(busy), 0, qint64(busy), 900, 0, 0, 0, 0}};
        clock.advance(SystemStatsMonitor::kIntervalMs);
        const QImage image = shoot(view, "stats-page-growing-figure");
        EXPECT_EQ(tiles[0]->shownText(), QString::fromUtf8(shown));
        // The figure's ink spans most of the gauge's inner width at 100 %, a "10…" far less.
        const QRect gauge = tiles[0]->gaugeRect().translated(tiles[0]->pos());
        // A band 40 wide and 12 high, starting 2 below the centre of the 64-pixel gauge: the place
        // of the figure, clear of the ring at the sides and of the symbol above.
        const QRect middle(gauge.left() + 12, gauge.center().y() + 2, gauge.width() - 24, 12);
        // The bounds start swapped and close in on the ink found. With no ink at all the
        // difference stays at -39, so a blank gauge fails the check as well.
        int left = middle.right();
        int right = middle.left();
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x)
                if (image.pixelColor(x, y).lightness() > 160) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // Two digits must span more than 14 pixels and three digits more than 20, which a cut
        // figure would not reach.
        EXPECT_GT(right - left, busy == 250 ? 20 : 14) << "ink from " << left << " to " << right;
    }
}

TEST_F(StatsViewTest, GaugesShowTheirColourOnlyAsFarAsTheirValue)
{
    // No battery: an empty blue gauge and a dash.
    StatsView view(stats, state);
    // The fixture's power source has had no reading set, which is how these tests express a
    // machine without a battery.
    const QImage image = shoot(view, "stats-no-battery");
    const auto tiles = view.tiles();
    // gaugeRect() is relative to its tile; adding the tile's position gives the place in the
    // page's picture.
    const auto gaugeIn = [&](int i) { return tiles[i]->gaugeRect().translated(tiles[i]->geometry().topLeft()); };
    EXPECT_EQ(tiles[4]->tile().value, QStringLiteral("—"));
    EXPECT_EQ(tiles[4]->litTicks(), 0);
    // The limits are small because thin ticks cover little of the gauge's square: under 1% counts
    // as unlit, while a few percent already shows a lit ring.
    EXPECT_LT(coverage(image, gaugeIn(4), NotchTheme::blue()), 0.01);
    // Storage at 75 % used: green ticks on the ring.
    EXPECT_GT(coverage(image, gaugeIn(2), NotchTheme::positive()), 0.03);
    // Memory in blue.
    EXPECT_GT(coverage(image, gaugeIn(1), NotchTheme::blue()), 0.02);
}

// The battery gauge's centre shows the percentage beside a battery, and only the symbol where
// there is none: a "0%" there would read as an empty battery.
TEST_F(StatsViewTest, WithoutABatteryTheGaugeCentreShowsNoPercentage)
{
    // The case without a battery has to come first: the power source belongs to the fixture and
    // nothing takes a reading away again once it is set. The double space in its expected text is
    // the empty centre figure.
    const struct
    {
        std::optional<BatteryReading> battery;
        const char *centre;
        const char *shown;
    } cases[] = {
        {std::nullopt, "", "Battery:  | — | No battery"},
        {BatteryReading {76.0, 100, false, false}, "76%", "Battery: 76% | 76% | On battery"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.centre);
        if (c.battery)
            power.preset(*c.battery);
        // A new view for each case, gone at the end of the round, so nothing drawn for the
        // previous case can remain.
        StatsView view(stats, state);
        const QImage image = shoot(view, c.battery ? "stats-battery" : "stats-no-battery-centre");
        GaugeTileView *tile = view.tiles()[4];
        EXPECT_EQ(tile->centreText().toStdString(), c.centre);
        EXPECT_EQ(tile->shownText().toStdString(), c.shown);
        // Light ink under the symbol in the gauge's middle: the figure, when there is one.
        const QRect gauge = tile->gaugeRect().translated(tile->pos());
        const QRect figure(gauge.left() + 12, gauge.center().y() + 2, gauge.width() - 24, 12);
        // Each comparison adds 0 or 1, giving the number of light pixels among the band's 480.
        int inked = 0;
        for (int y = figure.top(); y <= figure.bottom(); ++y)
            for (int x = figure.left(); x <= figure.right(); ++x)
                inked += image.pixelColor(x, y).lightness() > 160;
        if (c.battery) {
            EXPECT_GT(inked, 20);
        } else {
            // Exactly zero: not even the lower edge of the symbol may reach into the band, or the
            // two cases could not be told apart.
            EXPECT_EQ(inked, 0);
        }
    }
}

TEST_F(StatsViewTest, StorageShowsTheShareDfShows)
{
    // df: 63 % used; blocks in use over all blocks would give 86 %.
    counters.disk = ProcText::diskSpace({4096, 66053021, 50280773, 9312049});
    StatsView view(stats, state);
    shoot(view, "stats-storage");
    // Against the baseline the first field grows by 63 and the idle one by 37, so the CPU ring
    // gets the same share as the storage ring and the two can be compared by eye and by pixel
    // count.
    counters.cpu = QList<CpuTimes> {{163, 0, 100, 837, 0, 0, 0, 0}}; // 63 of 100 busy
    clock.advance(SystemStatsMonitor::kIntervalMs);
    const QImage image = shoot(view, "stats-storage-cpu");
    const auto tiles = view.tiles();
    EXPECT_EQ(tiles[2]->tile().value, QStringLiteral("63%"));
    EXPECT_EQ(tiles[2]->centreText(), QStringLiteral("63%"));
    EXPECT_EQ(tiles[5]->tile().sub, QStringLiteral("37% free"));
    // Drawn: the storage ring is lit as far as the CPU ring at the same share, both green.
    const auto gaugeIn = [&](int i) { return tiles[i]->gaugeRect().translated(tiles[i]->geometry().topLeft()); };
    const double cpu = coverage(image, gaugeIn(0), NotchTheme::positive());
    const double storage = coverage(image, gaugeIn(2), NotchTheme::positive());
    // This must hold before the comparison below means anything: two unlit rings would also be
    // equal. The tolerance there is a tenth of the CPU ring's own coverage.
    EXPECT_GT(cpu, 0.03);
    EXPECT_NEAR(storage, cpu, cpu * 0.1);
}

TEST_F(StatsViewTest, ALongFigureStaysInsideANarrowTile)
{
    // The zero baseline makes the whole later total count as traffic of a single interval.
    counters.net = NetworkTotals {0, 0};
    StatsView view(stats, state);
    // At 520 pixels three tiles get about 173 each, far less than on the normal page.
    shoot(view, "stats-narrow", QSize(520, 280));
    counters.net = NetworkTotals {1'234'567'890'123, 0};
    clock.advance(SystemStatsMonitor::kIntervalMs);
    const auto tiles = view.tiles();
    // 1,234.57 GB arrived within one interval of two seconds, which makes 617.28 GB/s.
    EXPECT_EQ(tiles[3]->tile().value, QStringLiteral("617.28 GB/s"));
    // Picks the value line by its place among the tile's text lines, so adding or reordering lines
    // in the tile shifts the index. value(2) gives null when there are fewer than three, which the
    // next check catches.
    auto *value = tiles[3]->findChildren<TextLine *>().value(2);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text(), tiles[3]->tile().value);
    EXPECT_LE(tiles[3]->valueRect().right(), tiles[3]->width());
}

namespace {

// Runs a real DevServerMonitor over a fake listener table, a fake signaller and a manual clock, so
// no real process is scanned or signalled. The home folder passed in is what the rows shorten to
// "~".
class DevServersViewTest : public ::testing::Test
{
protected:
    DevServersViewTest()
        : monitor(DevServerMonitor::Dependencies {listeners, signaller, clock, 1, QStringLiteral("/home/ada")})
    {
        Anim::setDisabled(true);
    }
    ~DevServersViewTest() override { Anim::setDisabled(false); }

    // Replaces the whole listing, so a server left out has stopped listening. Processes are keyed
    // by pid: two rows with one pid would share the later process.
    void serve(const QList<std::pair<ListenerRow, ListenerProcess>> &rows)
    {
        QList<ListenerRow> list;
        QMap<qint64, ListenerProcess> processes;
        for (const auto &[row, process] : rows) {
            list.append(row);
            processes.insert(row.pid, process);
            // The signaller must know each process with its start time before the monitor can be
            // asked to stop it.
            signaller.setAlive(row.pid, process.startTime);
        }
        listeners.set(list, processes);
        monitor.refresh();
        // The scan has to finish before a test looks at the rows; without the wait they could
        // still show the previous listing.
        monitor.waitForIdle();
    }

    FakeListenerTable listeners;
    FakeProcessSignaller signaller;
    ManualClock clock;
    DevServerMonitor monitor;
    NotchState state;
    FakeDesktopOpener desktop;
};

// The fields are the process name, command line, executable, working folder and start time. Here
// the kind comes out as "Vite" and the project's name is the last folder, "orbit-dashboard".
const ListenerProcess kVite {"node", "node /home/ada/code/orbit-dashboard/node_modules/.bin/vite", "/usr/bin/node",
    "/home/ada/code/orbit-dashboard", 11};
// With an empty working folder there is no path to show, so the detail line falls back to the pid.
const ListenerProcess kPostgres {"postgres", "/usr/lib/postgresql/15/bin/postgres -D /var/lib/postgresql",
    "/usr/lib/postgresql/15/bin/postgres", "", 12};
// The process that holds the port belongs to Docker, not to the server behind it; its row
// therefore has a disabled Stop button.
const ListenerProcess kDocker {
    "docker-proxy", "/usr/bin/docker-proxy -host-port 8080", "/usr/bin/docker-proxy", "/", 13};
// Matches no known kind, so its row has no tag, and its folder is long enough to force the detail
// line to be shortened.
const ListenerProcess kGo {"myapi", "/home/ada/go/bin/myapi", "/home/ada/go/bin/myapi",
    "/home/ada/projects/clients/northwind/services/billing/api/v2/internal/deployments/staging/"
    "billing-api-with-a-very-long-folder-name",
    14};

} // namespace

TEST_F(DevServersViewTest, EmptyPage)
{
    DevServersView view(monitor, desktop, state);
    shoot(view, "devservers-empty");
    // Showing the page starts a scan; its result decides between the list and the empty state.
    monitor.waitForIdle();
    EXPECT_TRUE(view.emptyState()->isVisible());
    EXPECT_EQ(view.emptyState()->text(), QStringLiteral("No dev servers running"));
    EXPECT_EQ(view.emptyState()->subtitle(),
        QStringLiteral("Start one in your terminal, like npm run dev, and it shows up here."));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("Nothing listening on localhost"));
    EXPECT_EQ(state.headerActions(), view.headerActions());
    EXPECT_EQ(monitor.watchers(), 1);
    view.hide();
    EXPECT_EQ(monitor.watchers(), 0);
    EXPECT_FALSE(monitor.isPolling());
}

TEST_F(DevServersViewTest, RowsFollowTheMonitor)
{
    serve({{{5173, 11}, kVite}});
    DevServersView view(monitor, desktop, state);
    shoot(view, "devservers-one");
    EXPECT_FALSE(view.emptyState()->isVisible());
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("1 running on localhost"));
    ASSERT_EQ(view.rows().size(), 1);

    // The view stays open while the listing grows from one server to four, so this checks the
    // update of a living page and not just its first build.
    serve({{{5173, 11}, kVite}, {{5432, 12}, kPostgres}, {{8080, 13}, kDocker}, {{9000, 14}, kGo}});
    shoot(view, "devservers-page", QSize(860, 320));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("4 running on localhost"));
    // Fetched after the second listing, since an update may replace the row widgets.
    const QList<DevServerRow *> rows = view.rows();
    ASSERT_EQ(rows.size(), 4);
    // Compares the rows' parent widgets, because those are what the list lays out from top to
    // bottom in the order of the ports.
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_GT(rows[i]->parentWidget()->geometry().top(), rows[i - 1]->parentWidget()->geometry().top());

    // The rows lie on the panel itself: nothing behind them paints a light background.
    QImage onPanel(view.size(), QImage::Format_ARGB32_Premultiplied);
    // The page is drawn over black with a white palette. Any child that fills its own background
    // would leave white there, while text and buttons leave the black between them.
    onPanel.fill(Qt::black);
    view.setAutoFillBackground(false);
    QPalette light = view.palette();
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::Base, Qt::white);
    view.setPalette(light);
    // DrawChildren without DrawWindowBackground leaves out the view's own background, so only what
    // the children paint reaches the image.
    view.render(&onPanel, {}, {}, QWidget::DrawChildren);
    // The middle of the page at the second row's height, between the texts on the left and the
    // buttons on the right.
    const QPoint blank(kPage.width() / 2, rows[1]->parentWidget()->geometry().center().y());
    EXPECT_LT(qGray(onPanel.pixel(blank)), 40);

    DevServerRow &vite = *rows[0];
    EXPECT_EQ(vite.portLine()->text(), QStringLiteral(":5173"));
    EXPECT_EQ(vite.projectLine()->text(), QStringLiteral("orbit-dashboard"));
    ASSERT_TRUE(vite.tag());
    EXPECT_EQ(vite.tag()->shownText(), QStringLiteral("Vite"));
    EXPECT_EQ(vite.shownDetail(), QStringLiteral("~/code/orbit-dashboard · node"));
    ASSERT_TRUE(vite.openButton());
    EXPECT_EQ(vite.openButton()->toolTip(), QStringLiteral("Open http://localhost:5173 in your browser"));
    click(*vite.openButton());
    // Compares the opener's whole log, so opening the page twice or opening anything else would
    // fail too.
    EXPECT_EQ(desktop.lines(), (QStringList {QStringLiteral("openUrl http://localhost:5173")}));

    DevServerRow &db = *rows[1];
    EXPECT_EQ(db.projectLine()->text(), QStringLiteral("Postgres"));
    EXPECT_EQ(db.tag(), nullptr) << "the kind is the project's name already";
    EXPECT_EQ(db.shownDetail(), QStringLiteral("postgres · pid 12"));
    EXPECT_EQ(db.openButton(), nullptr) << "a database has no page";

    DevServerRow &docker = *rows[2];
    EXPECT_FALSE(docker.stopButton()->isEnabled());
    EXPECT_EQ(docker.stopButton()->toolTip(), QStringLiteral("Stop this container in Docker"));
    click(*docker.stopButton());
    // A click on the disabled button must not even mark the server as stopping.
    EXPECT_TRUE(monitor.stopping().isEmpty());

    // A long folder is cut in the middle: its start and its last part stay readable, and the
    // line ends where the buttons begin.
    DevServerRow &go = *rows[3];
    EXPECT_EQ(go.tag(), nullptr) << "no kind";
    // The line has to keep both ends of "~/projects/…-name · myapi": the process name after the
    // dot must survive the cut as well.
    const QString detail = go.shownDetail();
    EXPECT_TRUE(detail.startsWith(QStringLiteral("~/projects/"))) << detail.toStdString();
    EXPECT_TRUE(detail.contains(QChar(0x2026))) << detail.toStdString();
    EXPECT_TRUE(detail.endsWith(QStringLiteral("-name · myapi"))) << detail.toStdString();
    EXPECT_LT(go.detailLine()->geometry().right(), go.openButton()->geometry().left());
    EXPECT_EQ(go.portLine()->geometry().width(), 72);
}

TEST_F(DevServersViewTest, StopShowsASpinnerUntilTheMonitorIsDone)
{
    serve({{{5173, 11}, kVite}});
    DevServersView view(monitor, desktop, state);
    shoot(view, "devservers-stopping");
    DevServerRow *row = view.rows().value(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->stopButton()->toolTip(), QStringLiteral("Stop this server"));
    click(*row->stopButton());
    // The signal is sent as part of the monitor's work, so the list of sent signals is complete
    // only once it is idle.
    monitor.waitForIdle();
    EXPECT_EQ(signaller.sent(), (QList<FakeProcessSignaller::Sent> {{11, SIGTERM}}));
    // The row is looked up again because the change to the stopping state may have rebuilt it; the
    // old pointer must not be used past this point.
    row = view.rows().value(0);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->stopButton()->isVisible());
    EXPECT_TRUE(row->spinner()->isVisible());
    EXPECT_EQ(row->spinner()->geometry().size(), QSize(30, 30));

    // The server quits and the pointer leaves the list: the row goes, and the mark with the check.
    signaller.setGone(11);
    // Both fakes must report the server gone before the clock reaches kForceAfterMs, when the
    // monitor checks on a server it has asked to stop.
    listeners.set({}, {});
    clock.advance(DevServerMonitor::kForceAfterMs);
    monitor.waitForIdle();
    QEvent leave(QEvent::Leave);
    // The leave is sent by hand because no real pointer moves here. The rows are taken away only
    // when the event loop runs, hence the processEvents() that follows.
    QApplication::sendEvent(view.listArea(), &leave);
    QApplication::processEvents();
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_TRUE(view.emptyState()->isVisible());
    EXPECT_TRUE(monitor.stopping().isEmpty());
}

// Stops the first of three servers with the pointer in the list. If the rows closed up at once,
// the next server's Stop would slide under the pointer and a second click would stop the wrong
// one.
TEST_F(DevServersViewTest, AStoppedRowStaysUnderThePointerUntilItLeavesTheList)
{
    serve({{{3000, 10}, kVite}, {{5173, 11}, kVite}, {{5432, 12}, kPostgres}});
    DevServersView view(monitor, desktop, state);
    // Looks the row up afresh on each call, so it stays valid after a rebuild. It works only for a
    // row that has a Stop button, which is why just row 1 is measured again after the stop.
    const auto stopRect = [&](int i) {
        const CircleIconButton *b = view.rows().value(i)->stopButton();
        return QRect(b->mapTo(&view, QPoint()), b->size());
    };
    // Taken before the positions are measured, since the rows have their final places only once
    // the page has been shown.
    const QImage before = shoot(view, "devservers-before-stop");
    const QRect first = stopRect(0);
    const QRect second = stopRect(1);
    EXPECT_GT(coverage(before, first, NotchTheme::negative()), 0.05);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), view.listArea()->mapToGlobal(QPointF(5, 5)));
    // The list must hear of the pointer before the click, because that is what makes it hold a
    // stopped row in place.
    QApplication::sendEvent(view.listArea(), &enter);
    click(*view.rows().value(0)->stopButton());
    monitor.waitForIdle();
    signaller.setGone(10);
    // The same listing without port 3000; the remaining two keep their pids and start times, so
    // they count as the same servers.
    serve({{{5173, 11}, kVite}, {{5432, 12}, kPostgres}});
    clock.advance(DevServerMonitor::kForceAfterMs);
    monitor.waitForIdle();

    // The monitor no longer lists it, the header counts what runs, but the row keeps its place.
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("2 running on localhost"));
    // Two live servers and one row that is only held in place.
    ASSERT_EQ(view.rows().size(), 3);
    EXPECT_TRUE(view.rows()[0]->isStopped());
    EXPECT_EQ(view.rows()[0]->portLine()->text(), QStringLiteral(":3000"));
    EXPECT_EQ(view.rows()[0]->stoppedMark()->text(), QStringLiteral("Stopped"));
    EXPECT_EQ(view.rows()[0]->stopButton(), nullptr);
    EXPECT_EQ(view.rows()[0]->openButton(), nullptr);
    EXPECT_EQ(stopRect(1), second) << "the next server's Stop did not move";
    const QImage after = shoot(view, "devservers-stopped-row");
    EXPECT_LT(coverage(after, first, NotchTheme::negative()), 0.01) << "no Stop under the pointer any more";
    EXPECT_GT(coverage(after, second, NotchTheme::negative()), 0.05);
    // The stopped row is dimmed whole, its detail line too; the live rows below are not.
    const int dimmed = qGray(NotchTheme::tertiaryLabel().rgb()) + 10;
    // Tertiary grey plus 10 is the limit for dimmed text, leaving room for rounding; a live row
    // must be at least 20 lighter than that, so the two cannot be confused.
    EXPECT_LE(brightest(after, view, view.rows()[0]->projectLine()), dimmed);
    EXPECT_LE(brightest(after, view, view.rows()[0]->detailLine()), dimmed);
    EXPECT_GT(brightest(after, view, view.rows()[1]->detailLine()), dimmed + 20);
    const auto tagRect = [&](int i) {
        const StatusTag *t = view.rows().value(i)->tag();
        return t ? QRect(t->mapTo(&view, QPoint()), t->size()) : QRect();
    };
    // Without a tag the rectangle would be empty, its coverage 0, and the next check would pass
    // without testing anything.
    ASSERT_FALSE(tagRect(0).isEmpty());
    EXPECT_EQ(coverage(after, tagRect(0), NotchTheme::teal()), 0) << "the stopped row's tag is dimmed with it";
    EXPECT_GT(coverage(after, tagRect(1), NotchTheme::teal()), 0.05);
    // A second click where the first one was stops nothing.
    QWidget *under = view.childAt(first.center());
    // childAt() finds whatever widget now lies where the first Stop was, and null if there is
    // none.
    ASSERT_TRUE(under);
    click(*under);
    monitor.waitForIdle();
    // Still the one SIGTERM to pid 10: the second click reached no other server, and passing the
    // deadline brought no stronger signal for a process already gone.
    EXPECT_EQ(signaller.sent(), (QList<FakeProcessSignaller::Sent> {{10, SIGTERM}}));

    // Qt is still walking the widgets the pointer leaves when the list hears of it: the rows
    // outlive that walk and give way right after.
    const QPointer<DevServerRow> stoppedRow = view.rows()[0];
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.listArea(), &leave);
    // A QPointer turns null when its object is deleted, so it shows that the row outlives the
    // event and is gone after the event loop has run.
    EXPECT_TRUE(stoppedRow) << "a row deleted while Qt hands out the leave";
    QApplication::processEvents();
    EXPECT_FALSE(stoppedRow);
    ASSERT_EQ(view.rows().size(), 2);
    EXPECT_EQ(view.rows()[0]->portLine()->text(), QStringLiteral(":5173"));
    EXPECT_FALSE(view.rows()[0]->isStopped());
}

TEST_F(DevServersViewTest, RescanAndViewerCounting)
{
    DevServersView view(monitor, desktop, state);
    // Viewers are counted, not flagged: this one and the shown view make two, and hiding the view
    // leaves one, which is enough to keep the polling going.
    monitor.setActive(true); // another viewer (the dashboard cell)
    shoot(view, "devservers-rescan");
    monitor.waitForIdle();
    // Read only after the scan caused by showing the page has finished, or that one could be
    // counted as the rescan.
    const int scans = listeners.scans();
    click(*view.rescanButton());
    monitor.waitForIdle();
    EXPECT_EQ(listeners.scans(), scans + 1);
    view.hide();
    EXPECT_EQ(monitor.watchers(), 1);
    EXPECT_TRUE(monitor.isPolling()) << "the other viewer keeps it scanning";
    monitor.setActive(false);
}

// --- The tray-icons page

namespace {

// The number goes into the bus name, so it must differ between the items of one list. A passive
// item is one that the page lists as hidden from the panel.
StatusItem trayItem(int n, const QString &title, bool passive = false)
{
    StatusItem item;
    item.service = QStringLiteral(":1.%1").arg(n);
    item.path = QStringLiteral("/StatusNotifierItem");
    item.id = title.toLower();
    item.title = title;
    item.status = passive ? QStringLiteral("Passive") : QStringLiteral("Active");
    item.menuPath = QStringLiteral("/MenuBar");
    // A solid green picture, ARGB in network byte order.
    StatusItemPixels pixels {22, 22, {}};
    // Four bytes a pixel, alpha first: 22 * 22 * 4 = 1936 bytes. The explicit length keeps
    // append() from depending on a terminating zero.
    for (int i = 0; i < 22 * 22; ++i)
        pixels.argb.append("\xff\x20\xc0\x40", 4);
    item.pixmaps = {pixels};
    return item;
}

// Runs the real model and source over a fake tray. The order of the members matters: the source
// refers to the tray and the model to both the source and the clock, so each is built before its
// user.
class MenuBarViewTest : public ::testing::Test
{
protected:
    MenuBarViewTest()
    {
        // A working tray needs both a watcher and a host. Tests start from that state and take the
        // watcher away when they want the service missing.
        tray.setWatcher(true);
        tray.setAvailable(true);
    }
    // Replaces the tray's items. Hidden ones are numbered from 0 and visible ones from 100, so
    // their bus names stay distinct up to a hundred hidden items.
    void items(int hidden, int visible)
    {
        QList<StatusItem> list;
        for (int i = 0; i < hidden; ++i)
            list << trayItem(i, QStringLiteral("Hidden %1").arg(i), true);
        for (int i = 0; i < visible; ++i)
            list << trayItem(100 + i, QStringLiteral("Shown %1").arg(i));
        tray.setItems(list);
    }
    FakeTrayPresence tray;
    TrayMenuBarSource source {tray};
    ManualClock clock;
    MenuBarIcons model {{source, clock}};
    NotchState state;
};

} // namespace

TEST_F(MenuBarViewTest, WithoutATrayServiceItAsksToLookAgain)
{
    tray.setWatcher(false);
    MenuBarView view(model, state);
    shoot(view, "tray-no-service");
    EXPECT_EQ(view.subtitle(), QStringLiteral("Needs a tray service"));
    EXPECT_TRUE(view.prompt()->isVisible());
    EXPECT_FALSE(view.lists()->isVisible());
    EXPECT_EQ(view.permissionPrompt()->text(),
        QStringLiteral("Velmora finds tray icons through the desktop's StatusNotifier service, which is not running."));
    EXPECT_EQ(view.promptNote()->text(),
        QStringLiteral("Icons of older apps that only use the XEmbed tray cannot be shown."));
    EXPECT_LE(view.promptNote()->width(), 460);
    const int before = tray.rescans;
    click(*view.permissionPrompt()->button());
    click(*view.lookAgainButton());
    // Two buttons lead to the same action, one rescan for each click.
    EXPECT_EQ(tray.rescans, before + 2);
}

TEST_F(MenuBarViewTest, NoIconsShowsTheEmptyState)
{
    MenuBarView view(model, state);
    // The service runs but has no items, which must give the empty state and not the prompt about
    // a missing service.
    shoot(view, "tray-empty");
    EXPECT_EQ(view.subtitle(), QStringLiteral("Nothing hidden from the panel"));
    EXPECT_TRUE(view.emptyState()->isVisible());
    EXPECT_FALSE(view.prompt()->isVisible());
}

TEST_F(MenuBarViewTest, HiddenAndVisibleSections)
{
    items(3, 5);
    MenuBarView view(model, state);
    const QImage image = shoot(view, "tray-sections");
    EXPECT_EQ(view.subtitle(), QStringLiteral("3 hidden from the panel"));
    ASSERT_EQ(view.hiddenTiles().size(), 3);
    ASSERT_EQ(view.visibleTiles().size(), 5);
    EXPECT_TRUE(view.hiddenHeading()->isVisible());
    EXPECT_EQ(view.visibleHeadingText(), QStringLiteral("Visible"));
    EXPECT_EQ(view.hiddenTiles().first()->toolTip(), QStringLiteral("Open Hidden 0, hidden from the panel"));
    EXPECT_EQ(view.visibleTiles().first()->toolTip(), QStringLiteral("Open Shown 0"));

    // The hidden tiles carry the orange badge; the shown ones do not. The item's own picture shows.
    for (MenuBarTile *tile : view.hiddenTiles() + view.visibleTiles()) {
        // The badge's rectangle has fractional coordinates relative to the tile; it is rounded
        // outwards and then moved to its place on the page.
        const QRect badge = tile->badgeRect().toAlignedRect().translated(tile->mapTo(&view, QPoint()));
        // Trimmed by 3 on each side, so that the badge's edge does not lower the share of orange.
        const double orange = coverage(image, badge.adjusted(3, 3, -3, -3), NotchTheme::orange());
        // Checks both directions at once: a hidden tile must have the badge and a visible one must
        // not.
        EXPECT_EQ(orange > 0.5, tile->icon().isHidden) << tile->icon().label.toStdString();
        const QRect picture
            = tile->iconRect().toAlignedRect().translated(tile->mapTo(&view, QPoint())).adjusted(8, 8, -12, -8);
        EXPECT_GT(coverage(image, picture, QColor(0x20, 0xc0, 0x40)), 0.8);
    }
    // Hidden tiles sit above the visible ones, one row each.
    EXPECT_LT(
        view.hiddenTiles().first()->mapTo(&view, QPoint()).y(), view.visibleHeading()->mapTo(&view, QPoint()).y());
}

TEST_F(MenuBarViewTest, DemoItemsShowPicturesNotPlaceholders)
{
    DemoMenuBarSource samples;
    // A model of its own over the demo source, with the fixture's tray left out. The source is
    // declared first because the model keeps using it.
    MenuBarIcons demo {{samples, clock}};
    MenuBarView view(demo, state);
    const QImage image = shoot(view, "tray-demo");
    ASSERT_EQ(view.hiddenTiles().size() + view.visibleTiles().size(), 6);
    // The theme's symbol tinted to the label's colour, or our own glyph in it where the theme has
    // none; the dashed placeholder is drawn in the dimmer secondary colour.
    for (MenuBarTile *tile : view.hiddenTiles() + view.visibleTiles()) {
        const QRect picture = tile->iconRect().toAlignedRect().translated(tile->mapTo(&view, QPoint()));
        // A glyph of thin strokes covers little of its square, so 4% in the label's colour is
        // enough to tell it from the dimmer placeholder.
        EXPECT_GT(coverage(image, picture, NotchTheme::label()), 0.04) << tile->icon().label.toStdString();
    }
}

TEST_F(MenuBarViewTest, NothingHiddenHasOneSection)
{
    items(0, 2);
    MenuBarView view(model, state);
    shoot(view, "tray-nothing-hidden");
    // With nothing hidden the split into two sections has no meaning, so the first heading goes
    // and the other changes its wording.
    EXPECT_FALSE(view.hiddenHeading()->isVisible());
    EXPECT_EQ(view.visibleHeadingText(), QStringLiteral("In your panel"));
    EXPECT_EQ(view.subtitle(), QStringLiteral("Nothing hidden from the panel"));
}

TEST_F(MenuBarViewTest, AllHiddenKeepsAnEmptyVisibleSection)
{
    items(2, 0);
    MenuBarView view(model, state);
    shoot(view, "tray-all-hidden");
    // The opposite case is not symmetrical: the visible section keeps its heading even with no
    // tile under it.
    EXPECT_TRUE(view.visibleHeading()->isVisible());
    EXPECT_EQ(view.visibleHeadingText(), QStringLiteral("Visible"));
    EXPECT_TRUE(view.visibleTiles().isEmpty());
}

TEST_F(MenuBarViewTest, TilesWrapInRowsOfEightAndCutLongLabels)
{
    QList<StatusItem> list;
    // Ten items make one full row of eight and a second row of two. The second item alone has a
    // name too long for its tile, and the first serves as the uncut comparison.
    for (int i = 0; i < 10; ++i)
        list << trayItem(
            i, i == 1 ? QStringLiteral("A very long tray application name") : QStringLiteral("App %1").arg(i));
    tray.setItems(list);
    MenuBarView view(model, state);
    shoot(view, "tray-wrap");
    const auto tiles = view.visibleTiles();
    ASSERT_EQ(tiles.size(), 10);
    const int rowY = tiles[0]->geometry().y();
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(tiles[i]->geometry().y(), rowY);
        EXPECT_GT(tiles[i]->geometry().x(), tiles[i - 1]->geometry().x());
    }
    EXPECT_GT(tiles[8]->geometry().y(), rowY);
    // The ninth tile starts a new row in the first column. The width expected below is (860 - 56)
    // / 8 = 100.5, with 2 pixels allowed for rounding.
    EXPECT_EQ(tiles[8]->geometry().x(), tiles[0]->geometry().x());
    // Eight columns with 8 between them share the page's width.
    EXPECT_NEAR(tiles[0]->width(), (kPage.width() - 7 * 8) / 8.0, 2);
    EXPECT_TRUE(tiles[1]->shownLabel().endsWith(QChar(0x2026)));
    // Measures the shortened text in the size 10 font, so an ellipsis on a text that is still too
    // wide does not pass.
    EXPECT_LE(QFontMetrics(NotchTheme::font(10)).horizontalAdvance(tiles[1]->shownLabel()), tiles[1]->width());
    EXPECT_EQ(tiles[0]->shownLabel(), QStringLiteral("App 0"));
}

TEST_F(MenuBarViewTest, CountsAsAViewerWhileShownAndOpensAClickedTile)
{
    // The view lives in an inner block so that the checks after it see what its destructor leaves
    // behind.
    items(0, 1);
    {
        MenuBarView view(model, state);
        shoot(view, "tray-viewer");
        EXPECT_EQ(model.watchers(), 1);
        EXPECT_EQ(tray.followers, 1);
        int collapsed = 0;
        state.setCollapseAction([&] { ++collapsed; });
        click(*view.visibleTiles().first());
        // The panel is asked to collapse on the click itself; the manual clock has not moved.
        EXPECT_EQ(collapsed, 1);
        view.hide();
        EXPECT_EQ(model.watchers(), 0);
        EXPECT_FALSE(model.isPolling());
        // Shown again on purpose: the view is then destroyed while it still counts as a viewer,
        // and the destructor has to give that up, down to the tray's own follower.
        view.show();
        EXPECT_EQ(model.watchers(), 1);
    }
    EXPECT_EQ(model.watchers(), 0);
    EXPECT_EQ(tray.followers, 0);
}

// A tray item may name its icon by a path: the picture there is drawn; a pipe or a device named
// there gives no picture (and never holds the panel).
// Icons load in the background: the desktop's theme first, then the item's own folder.
void waitForIcon(const MenuBarIcon &icon)
{
    // Asking for the image is what starts the loading, so its result is dropped here.
    // QTest::qWaitFor runs the event loop in between, which lets the background work report back.
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            (void)trayIconImage(icon, 44);
            return !trayIconLoading(icon);
        },
        5000));
}

TEST(TrayIconImage, AFileIsDrawnAndAPipeOrADeviceIsNot)
{
    const QString dir = testenv::freshDir(QStringLiteral("tray-icons"));
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir + QStringLiteral("/app.png")));
    ASSERT_TRUE(red.save(dir + QStringLiteral("/themed.png")));
    // Opening a pipe for reading blocks until someone writes to it, and nobody does here. Loading
    // it like a file would never end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + QStringLiteral("/pipe.png")).constData(), 0600), 0);
    // /dev/zero never reaches an end. The link gives it a picture's name, so the file name alone
    // cannot be what rules it out.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir + QStringLiteral("/zero.png")));
    // An item names its icon either by a full path or by a plain name looked up in its own theme
    // folder; the pipe is tried both ways.
    const struct
    {
        const char *name;
        QString iconName;
        QString themePath;
        bool drawn;
    } cases[] = {
        {"a picture by its path", dir + QStringLiteral("/app.png"), {}, true},
        {"a picture in the item's own theme folder", QStringLiteral("themed"), dir, true},
        {"a pipe by its path", dir + QStringLiteral("/pipe.png"), {}, false},
        {"a pipe in the theme folder", QStringLiteral("pipe"), dir, false},
        {"a device by its path", dir + QStringLiteral("/zero.png"), {}, false},
    };
    // A symbolic icon takes the label's colour: the theme's dark ink would vanish on the panel.
    QImage ink(64, 64, QImage::Format_ARGB32);
    // A dark ink that differs clearly from the label's colour, so the check below can only pass
    // when the icon was recoloured.
    ink.fill(QColor(0x2e, 0x34, 0x36));
    ASSERT_TRUE(ink.save(dir + QStringLiteral("/ink-symbolic.png")));
    {
        MenuBarIcon icon;
        icon.pid = 42;
        icon.iconName = QStringLiteral("ink-symbolic");
        icon.iconThemePath = dir;
        waitForIcon(icon);
        // (22, 22) is the middle of the 44-pixel image, away from edges softened by scaling.
        const QColor centre = trayIconImage(icon, 44).pixelColor(22, 22);
        EXPECT_EQ(centre.rgb(), NotchTheme::label().rgb());
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MenuBarIcon icon;
        icon.pid = 42;
        icon.service = QStringLiteral(":1.42");
        icon.iconName = c.iconName;
        icon.iconThemePath = c.themePath;
        // This is a check as well: a loader stuck on the pipe or the device would still be loading
        // after five seconds and fail here.
        waitForIcon(icon);
        const QImage image = trayIconImage(icon, 44);
        // An ASSERT, so that a missing image ends the test before its pixels are read.
        ASSERT_EQ(!image.isNull(), c.drawn);
        if (c.drawn) {
            // The file is 64 pixels wide and high; the image comes back in the requested size.
            EXPECT_EQ(image.size(), QSize(44, 44));
            EXPECT_EQ(image.pixelColor(22, 22), QColor(Qt::red));
        }
    }
}

TEST_F(MenuBarViewTest, TheStatusShowsAtTheFoot)
{
    items(0, 1);
    MenuBarView view(model, state);
    shoot(view, "tray-status");
    EXPECT_FALSE(view.statusLine()->isVisible());
    // The request for the menu goes out but gets no reply, so only the model's own timeout can end
    // it.
    tray.menuAnswers = false; // an item that never answers
    model.showMenu = [](const StatusMenuEntry &, std::function<void(std::optional<int>)>) {};
    model.open(model.icons().first(), [] {});
    // The wait for an answer begins only after the opening delay, so the clock has to pass both.
    // With the timeout alone the status would not be due yet.
    clock.advance(MenuBarIcons::kOpenDelayMs + MenuBarIcons::kAnswerTimeoutMs);
    EXPECT_TRUE(view.statusLine()->isVisible());
    // Names the item by its label, so that the user can tell which application did not answer.
    EXPECT_EQ(view.statusLine()->text(), QStringLiteral("Shown 0 didn't open its menu."));
}
