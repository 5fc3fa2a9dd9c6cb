#include "app/notch_overlay_controller.h"
#include "app/ui/collapsed_view.h"
#include "app/ui/expanded_view.h"
#include "app/ui/menu_content.h"
#include "app/ui/notch_root_view.h"
#include "app/ui/overlay_panels.h"
#include "app/ui/shell_painting.h"
#include "app/ui/tool_glyph.h"
#include "components/animation.h"
#include "components/buttons.h"
#include "components/icons.h"
#include "components/notch_theme.h"
#include "components/popup_look.h"
#include "components/tool_pages.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "core/notch_state.h"
#include "core/palette.h"
#include "core/shell_actions.h"
#include "core/timer_activity_feed.h"
#include "overlay_fakes.h"
#include "platform/appearance/fake_color_scheme.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/quiet/camera_use.h"
#include "platform/tray/fake_tray_presence.h"
#include "platform/tray/tray_icon.h"
#include "support/popup_shot.h"
#include "support/test_env.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class ShellViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Anim::setDisabled(true);
        settings.setShowDock(true);
        state.setNotchSize({185, 32});
        state.setPanelSize({950, 340});
        state.setSimulated(true);
    }
    void TearDown() override { Anim::setDisabled(false); }

    // The notch in a 1006-wide overlay, showing a Pomodoro.
    std::unique_ptr<NotchRootView> notchWithPomodoro()
    {
        auto root = std::make_unique<NotchRootView>(state, settings, center, shellActions);
        root->resize(1006, 426);
        root->setNotchCentre(503.5);
        center.setEntry(LiveActivityCenter::Source::pomodoro, Activity::Pomodoro {});
        center.recompute();
        return root;
    }

    // The notch in a 1006-wide overlay, on screen, with animations on.
    std::unique_ptr<NotchRootView> shownAnimatedRoot()
    {
        Anim::setDisabled(false);
        auto root = std::make_unique<NotchRootView>(state, settings, center, shellActions);
        root->resize(1006, 426);
        root->setNotchCentre(503.5);
        root->show();
        QApplication::processEvents();
        return root;
    }

    ManualClock clock;
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings {store, login};
    LiveActivityCenter center {clock};
    NotchState state;
    ShellActions shellActions;
};

TEST_F(ShellViewsTest, ShellIsTheNotchWidensForAnActivityAndGrowsToThePanel)
{
    NotchRootView root(state, settings, center, shellActions);
    root.resize(1006, 426);
    root.setNotchCentre(503.5);
    EXPECT_EQ(root.shellRect(), QRectF(411, 0, 185, 32));
    center.setEntry(
        LiveActivityCenter::Source::media, Activity::Media {QStringLiteral("t"), QStringLiteral("a"), false});
    center.recompute();
    EXPECT_EQ(root.shellRect(), QRectF(343, 0, 321, 32));
    state.setExpanded(true);
    EXPECT_EQ(root.shellRect().size(), QSizeF(950, 340));
    ASSERT_TRUE(root.expandedView());
    state.setExpanded(false);
    EXPECT_EQ(root.shellRect().width(), 321);
    EXPECT_FALSE(root.expandedView()); // a fresh expanded view on every open

    // The painted collapsed shell is black where the notch is and clear beside it.
    center.setEntry(LiveActivityCenter::Source::media, std::nullopt);
    center.recompute();
    QImage img(1006, 426, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    root.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(img.pixelColor(503, 16), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(405, 16).alpha(), 0);
}

TEST_F(ShellViewsTest, OpenAndCloseFadeTheContentsInsideTheMorphingShell)
{
    const auto shown = shownAnimatedRoot();
    NotchRootView &root = *shown;
    const auto render = [&] {
        QImage img(root.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        root.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    };

    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "opening" : "closing");
        state.setExpanded(open);
        EXPECT_TRUE(root.drawsTransition());
        if (open) {
            ASSERT_TRUE(root.expandedView());
            EXPECT_FALSE(root.expandedView()->isVisibleTo(&root)) << "the picture stands in while it moves";
        }
        Anim::Ticker::instance().advance(0.1);
        const QRectF shell = root.shellRect();
        ASSERT_GT(shell.height(), 40);
        ASSERT_LT(shell.height(), 330);
        const QImage mid = render();
        // The shell stays dark under the fading contents (no light picture background), and
        // nothing light shows outside its rounded lower corners.
        int light = 0;
        for (int y = 2; y < int(shell.bottom()) - 2; y += 3)
            for (int x = int(shell.left()) + 40; x < int(shell.right()) - 40; x += 7)
                light += qGray(mid.pixel(x, y)) > 120;
        EXPECT_LT(light, 60) << "light pixels inside the shell";
        const QPoint outsideCorner(int(shell.left()) + 2, int(shell.bottom()) - 2);
        EXPECT_LT(qGray(mid.pixel(outsideCorner)), 40);
        Anim::Ticker::instance().advance(5);
        EXPECT_FALSE(root.drawsTransition());
    }
    EXPECT_FALSE(root.expandedView()) << "closed and settled";
    state.setExpanded(true);
    Anim::Ticker::instance().advance(5);
    ASSERT_TRUE(root.expandedView());
    EXPECT_TRUE(root.expandedView()->isVisibleTo(&root)) << "the live view takes over at rest";
}

// The dock under the open panel comes in from above, by its own height, fading in with the
// shell's spring, and leaves the same way; at rest it is the live dock 12 below the shell.
TEST_F(ShellViewsTest, TheDockMovesInFromTheTopAndFadesInAndLeavesTheSameWay)
{
    const auto shown = shownAnimatedRoot();
    NotchRootView &root = *shown;
    auto *dock = root.findChild<QWidget *>(QStringLiteral("dock"));
    ASSERT_TRUE(dock);
    Anim::Ticker &ticker = Anim::Ticker::instance();
    // The pill's lower edge below the shell's, and its brightest pixel below the shell (its
    // icons), as drawn now; no pill: -1.
    struct Frame
    {
        int gap;
        int brightest;
    };
    const auto frame = [&]() -> Frame {
        const QRect shell = root.shellRect().toRect();
        const QRect pill = (root.paintedRegion() - QRegion(shell)).boundingRect();
        if (pill.isEmpty())
            return {-1, -1};
        QImage img(root.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        root.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        int brightest = 0;
        for (int y = std::max(pill.top(), shell.bottom() + 2); y <= pill.bottom(); ++y)
            for (int x = pill.left(); x <= pill.right(); ++x)
                brightest = std::max(brightest, qGray(img.pixel(x, y)));
        return {pill.bottom() - shell.bottom(), brightest};
    };
    constexpr int kRestingGap = 12 + 46;

    state.setExpanded(true);
    ticker.advance(1.0 / 60);
    const Frame first = frame();
    EXPECT_FALSE(dock->isVisibleTo(&root)) << "its picture stands in while it moves";
    EXPECT_GE(first.gap, 12);
    EXPECT_LT(first.gap, kRestingGap - 30) << "it starts a dock's height above its place";
    ticker.advance(0.1);
    const Frame mid = frame();
    EXPECT_GT(mid.gap, first.gap);
    ticker.advance(5);
    const Frame rest = frame();
    EXPECT_TRUE(dock->isVisibleTo(&root));
    EXPECT_EQ(rest.gap, kRestingGap);
    EXPECT_EQ(dock->y(), int(root.shellRect().bottom()) + 12);
    EXPECT_LT(first.brightest, rest.brightest / 3) << "faded in";
    EXPECT_LT(mid.brightest, rest.brightest);
    EXPECT_GT(mid.brightest, first.brightest);

    state.setExpanded(false);
    ticker.advance(0.1);
    const Frame leaving = frame();
    EXPECT_FALSE(dock->isVisibleTo(&root));
    EXPECT_GE(leaving.gap, 12);
    EXPECT_LT(leaving.gap, kRestingGap);
    EXPECT_LT(leaving.brightest, rest.brightest);
    ticker.advance(5);
    EXPECT_EQ(frame().gap, -1) << "gone once closed";
    EXPECT_FALSE(dock->isVisibleTo(&root));

    // Turned off and on while open: it leaves and comes the same way.
    state.setExpanded(true);
    ticker.advance(5);
    settings.setShowDock(false);
    ticker.advance(1.0 / 60);
    EXPECT_GT(frame().gap, 12);
    ticker.advance(5);
    EXPECT_EQ(frame().gap, -1);
    settings.setShowDock(true);
    ticker.advance(1.0 / 60);
    EXPECT_LT(frame().gap, kRestingGap - 30);
    ticker.advance(5);
    EXPECT_EQ(frame().gap, kRestingGap);
}

TEST_F(ShellViewsTest, AnOpeningPanelTakesInputOnceItShowsItsOpenSizeNotWhenItsSpringSettles)
{
    // A key pressed as soon as the panel looks open reaches the tool: the live view takes over
    // from the picture when the shell is at its open size, while the spring still settles.
    const auto shown = shownAnimatedRoot();
    NotchRootView &root = *shown;
    Anim::Ticker &ticker = Anim::Ticker::instance();
    state.setExpanded(true);
    ASSERT_TRUE(root.expandedView());
    double elapsed = 0;
    while (!root.expandedView()->isVisibleTo(&root) && elapsed < 5) {
        ticker.advance(1.0 / 60);
        elapsed += 1.0 / 60;
    }
    ASSERT_TRUE(root.expandedView()->isVisibleTo(&root));
    EXPECT_FALSE(root.drawsTransition());
    EXPECT_NEAR(root.shellRect().height(), state.panelSize().height(), 0.5) << "handed over at the open size";
    double settling = 0;
    while (ticker.isRunning() && settling < 5) {
        ticker.advance(1.0 / 60);
        settling += 1.0 / 60;
    }
    EXPECT_GT(settling, 0.1) << "handed over " << settling << " s before the spring settled, not at rest";
}

TEST_F(ShellViewsTest, RealNotchWithoutActivityIsInvisible)
{
    state.setSimulated(false);
    NotchRootView root(state, settings, center, shellActions);
    root.resize(1006, 426);
    root.setNotchCentre(503.5);
    QImage img(1006, 426, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    root.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(img.pixelColor(503, 16).alpha(), 0);
}

TEST_F(ShellViewsTest, CollapsedMediaShowsTheCoverThumbAndMovesItsBarsOnlyWhilePlaying)
{
    NotchRootView root(state, settings, center, shellActions);
    root.resize(1006, 426);
    root.setNotchCentre(503.5);
    QImage cover(40, 40, QImage::Format_ARGB32_Premultiplied);
    cover.fill(Qt::red);
    QByteArray thumb;
    QBuffer buffer(&thumb);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "PNG");
    const auto show = [&](bool playing, QByteArray art) {
        center.setEntry(LiveActivityCenter::Source::media,
            Activity::Media {QStringLiteral("t"), QStringLiteral("a"), playing, std::move(art)});
        center.recompute();
    };
    const auto redInLeadingZone = [&] {
        QImage img(1006, 426, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        root.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        int red = 0;
        for (int x = 343; x < 411; ++x)
            for (int y = 0; y < 32; ++y)
                red += img.pixelColor(x, y) == QColor(Qt::red);
        return red;
    };
    show(true, thumb);
    ASSERT_TRUE(root.collapsedView());
    EXPECT_GT(redInLeadingZone(), 20 * 20 / 2) << "the 20-point thumb, rounded";
    EXPECT_TRUE(root.collapsedView()->barsRunning());
    show(false, thumb);
    EXPECT_FALSE(root.collapsedView()->barsRunning()) << "paused bars stand still";
    show(false, {});
    EXPECT_EQ(redInLeadingZone(), 0) << "no cover: the placeholder";
}

namespace {

// The regions a widget is asked to repaint.
class PaintRecorder final : public QObject
{
public:
    QRegion painted;
    QList<QRect> each; // bounding rectangle of every paint, in order
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(e)->region();
            each << static_cast<QPaintEvent *>(e)->region().boundingRect();
            ++count;
        }
        return false;
    }
    void clear()
    {
        painted = {};
        each.clear();
        count = 0;
    }
    // Waits until no paint has come for a while: the window's first exposures are over.
    void settle()
    {
        QDeadlineTimer deadline(10000);
        int seen = -1;
        while (seen != count && !deadline.hasExpired()) {
            seen = count;
            QDeadlineTimer quiet(400);
            while (!quiet.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    // Whether the last n paints all fell inside r.
    [[nodiscard]] bool lastInside(int n, const QRect &r) const
    {
        if (each.size() < n)
            return false;
        for (qsizetype i = each.size() - n; i < each.size(); ++i)
            if (!r.contains(each[i]))
                return false;
        return true;
    }
};

bool waitFor(const std::function<bool()> &done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A running Pomodoro as the focus tool feeds it to the notch.
struct PomodoroFeed
{
    TimerActivityView view {QStringLiteral("brain.head.profile"), NotchPalette::accent, true, QStringLiteral("24:59"),
        0.0, NotchPalette::accent};
    explicit PomodoroFeed(TimerActivityFeed &feed)
        : timers(feed)
    {
        timers.setProvider(TimerActivityFeed::Kind::pomodoro, [this] { return view; });
    }
    ~PomodoroFeed() { timers.setProvider(TimerActivityFeed::Kind::pomodoro, {}); }
    void tick() { emit timers.changed(); }
    TimerActivityFeed &timers;
};

} // namespace

namespace {

// A page with one icon from outside in its middle, which, as every such icon, is read on its
// first paint.
class IconPage final : public QWidget
{
public:
    IconPage(const QString &file, QWidget *parent)
        : QWidget(parent)
        , m_icon(Icons::appIcon(file))
    { }
    [[nodiscard]] QRect iconRect() const { return {width() / 2 - 32, 40, 64, 64}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_icon.paint(&p, iconRect());
    }

private:
    QIcon m_icon;
};

} // namespace

// The frames of an opening: the closed notch's digits are gone before the panel has grown a
// third of the way, and an icon that comes in while it grows shows in the growing picture.
TEST_F(ShellViewsTest, AnOpeningsFramesShowThePagesIconsAndNotTheClosedNotchsDigits)
{
    const QString file = testenv::freshDir(QStringLiteral("icon")) + QStringLiteral("/app.png");
    QImage green(64, 64, QImage::Format_ARGB32);
    green.fill(QColor(0x20, 0xc0, 0x40));
    ASSERT_TRUE(green.save(file));
    ToolPages::registerPage(Tab::stats, [file](NotchState &, QWidget *parent) { return new IconPage(file, parent); });
    state.setTab(Tab::stats);
    const auto shown = shownAnimatedRoot();
    NotchRootView &root = *shown;
    Anim::Ticker &ticker = Anim::Ticker::instance();
    PomodoroFeed feed {center.timers()};
    center.setEntry(LiveActivityCenter::Source::pomodoro, Activity::Pomodoro {});
    center.recompute();
    ticker.advance(5);
    const auto render = [&] {
        QImage img(root.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        root.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    };
    const auto lightIn = [](const QImage &img, const QRect &r) {
        int light = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                light += qGray(img.pixel(x, y)) > 100;
        return light;
    };
    // The timer's digits right of the notch.
    const QRect digits = root.collapsedView()->trailingZone().toAlignedRect().translated(root.collapsedView()->pos());
    ASSERT_GT(lightIn(render(), digits), 10) << "the closed notch shows its timer";

    // Frames are stepped here alone: the live ticker all but stands still meanwhile.
    Anim::setSlowFactor(1e6);
    const auto live = qScopeGuard([] { Anim::setSlowFactor(1); });
    state.setExpanded(true);
    ASSERT_TRUE(root.drawsTransition());
    // The page's icon comes in while the panel grows.
    ASSERT_TRUE(testenv::waitUntil([&] { return !Icons::loading(file); }));
    QApplication::processEvents();
    const QSizeF panel = state.panelSize();
    const auto *page = static_cast<IconPage *>(root.expandedView()->toolView());
    const QPoint iconCentre = page->mapTo(root.expandedView(), page->iconRect().center());
    int framesChecked = 0;
    for (int frame = 0; frame < 120 && root.drawsTransition(); ++frame) {
        ticker.advance(1.0 / 60);
        const QRectF shell = root.shellRect();
        const double t = (shell.height() - 32) / (panel.height() - 32);
        const QImage img = render();
        SCOPED_TRACE(QStringLiteral("frame %1, %2 of the way").arg(frame).arg(t).toStdString());
        if (t >= 0.3) {
            EXPECT_EQ(lightIn(img, digits), 0) << "the closed notch's digits over the growing panel";
        }
        if (t >= 0.6 && root.drawsTransition()) {
            const double scale = 0.98 + 0.02 * t;
            const QPoint at(int(shell.center().x() + (iconCentre.x() - panel.width() / 2) * scale),
                int(shell.top() + iconCentre.y() * scale));
            const QColor c = img.pixelColor(at);
            EXPECT_GT(c.green(), c.red() + 40) << "the icon at " << at.x() << "," << at.y();
            ++framesChecked;
        }
    }
    EXPECT_GT(framesChecked, 0);
    ToolPages::registerPage(Tab::stats, {});
}

TEST_F(ShellViewsTest, RunningTimerRepaintsItsDigitsOnATickAndOnlyTheGlyphBoxWhileItBreathes)
{
    PomodoroFeed feed {center.timers()};
    const std::unique_ptr<NotchRootView> notch = notchWithPomodoro();
    NotchRootView &root = *notch;
    CollapsedView *view = root.collapsedView();
    ASSERT_TRUE(view);
    PaintRecorder recorder;
    view->installEventFilter(&recorder);
    root.show();
    ASSERT_TRUE(waitFor([&] { return recorder.count > 0; }));
    recorder.settle();

    // A tick of the countdown: the digits and the ring, nothing left of the notch.
    recorder.clear();
    feed.view.text = QStringLiteral("24:58");
    feed.view.ring = 0.01;
    feed.tick();
    ASSERT_TRUE(waitFor([&] { return recorder.count > 0; }));
    const QRect trailing = view->trailingZone().toAlignedRect().adjusted(-2, -2, 2, 2);
    EXPECT_TRUE(trailing.contains(recorder.painted.boundingRect())) << recorder.painted.boundingRect().x();

    // Breathing, with animations on: steps of the glyph's box alone, and no frame ticker.
    Anim::setDisabled(false);
    center.setEntry(LiveActivityCenter::Source::pomodoro, std::nullopt);
    center.recompute();
    center.setEntry(LiveActivityCenter::Source::pomodoro, Activity::Pomodoro {});
    center.recompute();
    ASSERT_TRUE(view->pulsing());
    ASSERT_TRUE(waitFor([] { return !Anim::Ticker::instance().isRunning(); })) << "the kind's entrance settles";
    recorder.clear();
    // Once the entrance's last frame is out, each step paints the glyph's box and nothing else.
    const QRect glyph = view->pulseRect().toAlignedRect();
    EXPECT_TRUE(waitFor([&] { return recorder.lastInside(4, glyph); }))
        << recorder.each.size() << " paints, last at x " << (recorder.each.isEmpty() ? -1 : recorder.each.last().x());
    EXPECT_LE(glyph.width() * glyph.height(), 24 * 24);
    EXPECT_TRUE(view->leadingZone().toAlignedRect().adjusted(-2, -2, 2, 2).contains(glyph));
    EXPECT_FALSE(Anim::Ticker::instance().isRunning());

    feed.view.pulse = false; // paused
    feed.tick();
    EXPECT_FALSE(view->pulsing());
}

TEST_F(ShellViewsTest, CollapsedIndicatorsAreTheKitsWithNeutralTracksAndAVisibleZero)
{
    PomodoroFeed feed {center.timers()};
    NotchRootView root(state, settings, center, shellActions);
    root.resize(1006, 426);
    root.setNotchCentre(503.5);
    const auto render = [&] {
        QImage img(1006, 426, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        root.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    };
    const auto neutral = [](const QColor &c, int level) {
        return std::abs(c.red() - c.green()) <= 3 && std::abs(c.green() - c.blue()) <= 3
            && std::abs(c.red() - level) <= 6;
    };

    // The ring at 0: a white track at 0.14 (grey on the black shell), a sliver of tint at the top.
    center.setEntry(LiveActivityCenter::Source::pomodoro, Activity::Pomodoro {});
    center.recompute();
    CollapsedView *view = root.collapsedView();
    ASSERT_TRUE(view);
    QImage img = render();
    const QPoint origin = view->mapTo(&root, QPoint());
    const QRectF zone = view->trailingZone();
    const QPointF ringCentre = origin + QPointF(zone.right() - 6, zone.center().y());
    const QColor bottom = img.pixelColor(int(ringCentre.x()), int(ringCentre.y() + 6));
    EXPECT_TRUE(neutral(bottom, 36)) << bottom.name().toStdString();
    int tinted = 0;
    for (int dx = -2; dx <= 1; ++dx)
        for (int dy = -2; dy <= 1; ++dy) {
            const QColor c = img.pixelColor(int(ringCentre.x()) + dx, int(ringCentre.y() - 6) + dy);
            tinted += c.red() > c.blue() + 30;
        }
    EXPECT_GT(tinted, 0) << "the empty ring's sliver";

    // The token bar at 0: a white track at 0.1 and a purple dot as wide as the bar is tall.
    center.setEntry(LiveActivityCenter::Source::pomodoro, std::nullopt);
    center.setEntry(LiveActivityCenter::Source::ai, Activity::Ai {QStringLiteral("p"), 1200, 0.0, false});
    center.recompute();
    img = render();
    const QRectF tokens = view->trailingZone();
    const QFontMetricsF fm(NotchTheme::font(12, QFont::DemiBold));
    const double barMid = tokens.center().y() - (fm.height() + 6) / 2 + fm.height() + 3 + 1.5;
    const int y = int(origin.y() + barMid);
    const QColor track = img.pixelColor(int(origin.x() + tokens.right() - 6), y);
    EXPECT_TRUE(neutral(track, 26)) << track.name().toStdString();
    const QColor dot = img.pixelColor(int(origin.x() + tokens.right() - 44 + 1), y);
    EXPECT_GT(dot.blue(), dot.green() + 40) << dot.name().toStdString();

    // Still audio bars: four bars 2.5 wide and 3.36 tall, standing in a 12-point stack.
    center.setEntry(LiveActivityCenter::Source::ai, std::nullopt);
    center.setEntry(
        LiveActivityCenter::Source::media, Activity::Media {QStringLiteral("t"), QStringLiteral("a"), false});
    center.recompute();
    img = render();
    const QRectF bars = view->trailingZone();
    int first = -1;
    int last = -1;
    int litRows = 0;
    for (int x = int(origin.x() + bars.left()); x <= int(origin.x() + bars.right()) + 1; ++x) {
        int rows = 0;
        for (int yy = 0; yy < view->height(); ++yy)
            rows += img.pixelColor(x, yy).value() > 128;
        if (rows > 0) {
            first = first < 0 ? x : first;
            last = x;
        }
        litRows = std::max(litRows, rows);
    }
    ASSERT_GE(first, 0);
    const int extent = last - first + 1; // 4 × 2.5 + 3 × 2 = 16
    EXPECT_GE(extent, 15);
    EXPECT_LE(extent, 17);
    EXPECT_GE(litRows, 3);
    EXPECT_LE(litRows, 4);
}

TEST_F(ShellViewsTest, RailListsEnabledToolsInOrderAndTheShownToolStaysValid)
{
    settings.setEnabled(Tab::music, false);
    state.setTab(Tab::calc);
    ExpandedView view(state, settings, shellActions);
    QList<Tab> rail;
    for (ToolButton *b : view.railButtons())
        rail << b->tab();
    EXPECT_EQ(rail, settings.orderedEnabledTabs());
    EXPECT_FALSE(rail.contains(Tab::music));
    settings.setEnabled(Tab::calc, false);
    EXPECT_EQ(state.tab(), Tab::dashboard);
    EXPECT_EQ(view.toolView()->objectName(), QStringLiteral("toolPlaceholder"));
}

TEST_F(ShellViewsTest, TheRailCentresTheSelectedToolOnceItIsLaidOut)
{
    for (Tab t : Tabs::all())
        settings.setEnabled(t, true);
    const struct
    {
        Tab tab;
        const char *where;
    } cases[] = {{Tab::dashboard, "top"}, {Tab::menuBar, "middle"}, {Tab::support, "bottom"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        state.setTab(c.tab);
        // Built before it has a size, as the panel builds it, then laid out.
        ExpandedView view(state, settings, shellActions);
        view.resize(state.panelSize().toSize());
        view.show();
        QApplication::processEvents();
        QApplication::processEvents();

        QScrollArea *scroll = view.railScroll();
        QScrollBar *bar = scroll->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "all tools do not fit the rail";
        ToolButton *button = nullptr;
        for (ToolButton *b : view.railButtons())
            button = b->tab() == c.tab ? b : button;
        ASSERT_NE(button, nullptr);
        const QRect shown(button->mapTo(scroll->viewport(), QPoint()), button->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
            << "button at " << shown.y() << ".." << shown.bottom() << " in a rail of " << scroll->viewport()->height();
        if (QLatin1String(c.where) == QLatin1String("top")) {
            EXPECT_EQ(bar->value(), 0);
        } else if (QLatin1String(c.where) == QLatin1String("bottom")) {
            EXPECT_EQ(bar->value(), bar->maximum());
        } else {
            EXPECT_NEAR(shown.center().y(), scroll->viewport()->height() / 2, 2);
        }
        view.hide();
    }
}

TEST_F(ShellViewsTest, TheRailsTooltipsAreDarkAndReadable)
{
    PopupLook::install(); // as the app does at start
    ExpandedView view(state, settings, shellActions);
    view.resize(state.panelSize().toSize());
    view.show();
    QApplication::processEvents();
    ToolButton *button = view.railButtons().first();
    const QImage tip = popupshot::grabToolTip(*button, button->toolTip());
    ASSERT_FALSE(tip.isNull());
    const popupshot::Legibility l = popupshot::legibility(tip);
    EXPECT_TRUE(l.opaque) << "the rail's transparency must not reach its tooltips";
    EXPECT_LT(l.fill.lightness(), 80);
    EXPECT_GE(l.ratio, 7.0) << qPrintable(l.ink.name()) << " on " << qPrintable(l.fill.name());
}

TEST_F(ShellViewsTest, AToolChosenInTheOpenPanelFadesInAndTheTickerStopsAfterwards)
{
    // A black page on the view's light ground (the panel's own black is painted by the shell),
    // so its fade shows in the picture.
    ToolPages::registerPage(Tab::game, [](NotchState &, QWidget *parent) {
        auto *w = new QWidget(parent);
        w->setObjectName(QStringLiteral("blackPage"));
        w->setAutoFillBackground(true);
        QPalette p = w->palette();
        p.setColor(QPalette::Window, Qt::black);
        w->setPalette(p);
        return w;
    });
    Anim::setDisabled(false);
    Anim::Ticker &ticker = Anim::Ticker::instance();
    ExpandedView view(state, settings, shellActions);
    view.resize(state.panelSize().toSize());
    view.show();
    QApplication::processEvents();
    ticker.advance(5);
    const auto pageBrightness = [&] {
        const QImage img = view.grab().toImage();
        const QPoint middle = view.toolView()->mapTo(&view, view.toolView()->rect().center());
        return qGray(img.pixel(middle));
    };

    state.setTab(Tab::game); // as the AI usage page's game chip does
    ASSERT_EQ(view.toolView()->objectName(), QStringLiteral("blackPage"));
    EXPECT_TRUE(view.isSwitching());
    ticker.advance(0.03);
    const int fading = pageBrightness();
    ticker.advance(5);
    EXPECT_FALSE(view.isSwitching());
    const int shown = pageBrightness();
    EXPECT_LT(shown, 15);
    EXPECT_GT(fading, shown + 40) << "the page comes in with a fade";
    EXPECT_EQ(view.toolView()->graphicsEffect(), nullptr) << "no effect once still";
    EXPECT_EQ(ticker.activeCount(), 0);
    ToolPages::registerPage(Tab::game, {});
}

TEST_F(ShellViewsTest, EachToolSwitchBuildsAFreshViewAndClearsTheHeader)
{
    int built = 0;
    QPointer<QWidget> actions;
    ToolPages::registerPage(Tab::notes, [&](NotchState &s, QWidget *parent) {
        ++built;
        s.setHeaderSubtitle(QStringLiteral("3 notes"));
        auto *w = new QWidget(parent);
        w->setObjectName(QStringLiteral("notesPage"));
        actions = new QWidget(w);
        s.setHeaderActions(actions);
        return w;
    });
    state.setTab(Tab::notes);
    ExpandedView view(state, settings, shellActions);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(view.toolView()->objectName(), QStringLiteral("notesPage"));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("3 notes"));
    ASSERT_TRUE(actions);
    EXPECT_TRUE(view.isAncestorOf(actions));
    state.setTab(Tab::tasks);
    EXPECT_TRUE(state.headerSubtitle().isEmpty());
    EXPECT_FALSE(actions); // the header buttons went with their tool view
    state.setTab(Tab::notes);
    EXPECT_EQ(built, 2);
    ToolPages::registerPage(Tab::notes, {});
}

// A subtitle that fits beside the notch is drawn whole even with a row of tool buttons; one
// longer than the room left of the notch is cut there.
TEST_F(ShellViewsTest, TheHeaderTitleTakesTheRoomLeftOfTheNotchBeforeTheFlexibleSpace)
{
    const struct
    {
        const char *subtitle;
        bool whole;
    } cases[] = {{"3 active \u00b7 22.00M \u00b7 $61.40 today", true},
        {"A subtitle far too long to sit between the tool glyph and the notch without being cut short", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subtitle);
        ToolPages::registerPage(Tab::aiUsage, [&](NotchState &s, QWidget *parent) {
            s.setHeaderSubtitle(QString::fromUtf8(c.subtitle));
            auto *w = new QWidget(parent);
            auto *actions = new QWidget(w);
            actions->setFixedSize(300, 32); // a pill and three round buttons
            s.setHeaderActions(actions);
            return w;
        });
        state.setTab(Tab::aiUsage);
        ExpandedView view(state, settings, shellActions);
        view.resize(state.panelSize().toSize());
        view.show();
        QApplication::processEvents();
        auto *title = view.findChild<QWidget *>(QStringLiteral("headerTitle"));
        ASSERT_NE(title, nullptr);
        const double text = QFontMetricsF(NotchTheme::pageSubtitle()).horizontalAdvance(QString::fromUtf8(c.subtitle));
        const double beside = (state.panelSize().width() - state.notchSize().width()) / 2 - 42;
        if (c.whole)
            EXPECT_GE(title->width(), text) << "the subtitle is cut";
        else
            EXPECT_LT(title->width(), text);
        EXPECT_LE(title->width(), beside) << "the title runs under the notch";
        view.hide();
    }
    ToolPages::registerPage(Tab::aiUsage, {});
}

TEST_F(ShellViewsTest, APlaceholderGivesWayAsSoonAsItsPageIsRegistered)
{
    ToolPages::registerPage(Tab::notes, {});
    state.setTab(Tab::notes);
    ExpandedView view(state, settings, shellActions);
    ASSERT_EQ(view.toolView()->objectName(), QStringLiteral("toolPlaceholder"));
    ToolPages::registerPage(Tab::tasks, [](NotchState &, QWidget *parent) { return new QWidget(parent); });
    EXPECT_EQ(view.toolView()->objectName(), QStringLiteral("toolPlaceholder")) << "another tool's page";
    ToolPages::registerPage(Tab::notes, [](NotchState &, QWidget *parent) {
        auto *w = new QWidget(parent);
        w->setObjectName(QStringLiteral("notesPage"));
        return w;
    });
    EXPECT_EQ(view.toolView()->objectName(), QStringLiteral("notesPage"));
    EXPECT_TRUE(view.toolView()->isVisibleTo(&view));
    ToolPages::registerPage(Tab::notes, {});
    ToolPages::registerPage(Tab::tasks, {});
}

TEST_F(ShellViewsTest, HeaderButtonsCloseAndOpenSettings)
{
    int collapses = 0;
    state.setCollapseAction([&] { ++collapses; });
    int settingsShown = 0;
    shellActions.showSettings = [&] { ++settingsShown; };
    state.setTab(Tab::dashboard);
    ExpandedView view(state, settings, shellActions);
    EXPECT_EQ(view.settingsButton()->toolTip(), QStringLiteral("Arrange the Dashboard"));
    view.closeButton()->trigger();
    view.cornerCloseButton()->trigger();
    EXPECT_EQ(collapses, 2);
    settings.setSettingsTab(AppSettings::SettingsTab::focus);
    view.settingsButton()->trigger();
    EXPECT_EQ(collapses, 3);
    EXPECT_EQ(settings.settingsTab(), AppSettings::SettingsTab::dashboard);
    EXPECT_EQ(settingsShown, 1);
    state.setTab(Tab::calc);
    EXPECT_EQ(view.settingsButton()->toolTip(), QStringLiteral("Settings"));
    shellActions.showSettings = {};
}

// The update pill sits left of the settings button and only on the dashboard.
TEST_F(ShellViewsTest, UpdatePillShowsOnlyOnTheDashboard)
{
    QPointer<QWidget> pill;
    shellActions.makeUpdatePill = [&](QWidget *parent) {
        pill = new QWidget(parent);
        pill->setFixedSize(90, 24);
        return pill.data();
    };
    state.setTab(Tab::dashboard);
    ExpandedView view(state, settings, shellActions);
    view.resize(950, 340);
    view.show();
    QApplication::processEvents();
    ASSERT_TRUE(pill);
    EXPECT_TRUE(pill->isVisible());
    const QRect pillRect(pill->mapTo(&view, QPoint(0, 0)), pill->size());
    const QRect gearRect(view.settingsButton()->mapTo(&view, QPoint(0, 0)), view.settingsButton()->size());
    EXPECT_LT(pillRect.right(), gearRect.left());
    EXPECT_NEAR(pillRect.center().y(), gearRect.center().y(), 1);
    state.setTab(Tab::calc);
    EXPECT_FALSE(pill->isVisible());
    state.setTab(Tab::dashboard);
    EXPECT_TRUE(pill->isVisible());
    shellActions.makeUpdatePill = {};
}

TEST_F(ShellViewsTest, MenuItemsInOrderAndOpenNotch)
{
    FakeOverlayWindows windows;
    FakeQuietProbe probe;
    QuietMonitor quiet(probe, clock);
    FakeColorScheme scheme;
    NotchOverlayController controller(windows, settings, center, quiet, clock, scheme);
    controller.start();
    MenuContent menu(settings, &controller, shellActions);
    QStringList titles;
    for (QAction *a : menu.actions())
        if (!a->isSeparator())
            titles << a->text();
    EXPECT_EQ(titles,
        (QStringList {QStringLiteral("Open notch"), QStringLiteral("Start / pause focus timer"),
            QStringLiteral("Your Wrapped…"), QStringLiteral("Email Support…"), QStringLiteral("Check for Updates…"),
            QStringLiteral("Settings…"), QStringLiteral("Quit Velmora")}));
    MenuContent noOverlay(settings, nullptr, shellActions);
    noOverlay.item(QStringLiteral("Open notch"))->trigger(); // no notch to open: nothing
    EXPECT_FALSE(controller.state().isExpanded());
    menu.item(QStringLiteral("Open notch"))->trigger();
    EXPECT_TRUE(controller.state().isExpanded());
    int toggles = 0;
    shellActions.toggleFocusTimer = [&] { ++toggles; };
    menu.item(QStringLiteral("Start / pause focus timer"))->trigger();
    EXPECT_EQ(toggles, 1);
    shellActions.toggleFocusTimer = {};
    menu.item(QStringLiteral("Your Wrapped…"))->trigger(); // no recap tool in this build: nothing happens

    // "Check for Updates…" is grey in builds that check nothing.
    QAction *updates = menu.item(QStringLiteral("Check for Updates…"));
    shellActions.checkForUpdates = {};
    emit menu.aboutToShow();
    EXPECT_FALSE(updates->isEnabled());
    int checks = 0;
    shellActions.checkForUpdates = [&] { ++checks; };
    emit menu.aboutToShow();
    EXPECT_TRUE(updates->isEnabled());
    updates->trigger();
    EXPECT_EQ(checks, 1);
    shellActions.checkForUpdates = {};
}

// An open menu holds the keyboard, so the shortcuts it shows beside "Settings…" and "Quit Velmora"
// are its own to honour: each closes the menu and does what its item does; a disabled item's
// shortcut does nothing.
TEST_F(ShellViewsTest, TheMenusShortcutsWorkWhileItIsOpen)
{
    MenuContent menu(settings, nullptr, shellActions);
    QAction *quit = menu.item(QStringLiteral("Quit Velmora"));
    QObject::disconnect(quit, nullptr, qApp, nullptr); // the test's own run goes on
    QSignalSpy quitChosen(quit, &QAction::triggered);
    int shown = 0;
    shellActions.showSettings = [&] { ++shown; };
    settings.setSettingsTab(AppSettings::SettingsTab::focus);
    struct Case
    {
        QKeyCombination keys;
        int settings; // so far
        int quits;
        bool closes;
    };
    // Ctrl+W is no item's.
    for (const Case &c : {Case {Qt::CTRL | Qt::Key_Comma, 1, 0, true}, Case {Qt::CTRL | Qt::Key_Q, 1, 1, true},
             Case {Qt::CTRL | Qt::Key_W, 1, 1, false}}) {
        const std::string name = QKeySequence(c.keys).toString().toStdString();
        menu.popup(QPoint(100, 100));
        ASSERT_TRUE(testenv::waitUntil([&] { return menu.isVisible(); }));
        QTest::keyClick(&menu, c.keys.key(), c.keys.keyboardModifiers());
        EXPECT_EQ(shown, c.settings) << name;
        EXPECT_EQ(quitChosen.size(), c.quits) << name;
        EXPECT_EQ(menu.isVisible(), !c.closes) << name;
        menu.hide();
    }
    EXPECT_EQ(settings.settingsTab(), AppSettings::SettingsTab::general);
    quit->setEnabled(false);
    menu.popup(QPoint(100, 100));
    QTest::keyClick(&menu, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quitChosen.size(), 1);
    menu.hide();
    shellActions.showSettings = {};
}

namespace {

// The menu a tray item shows, over settings of its own.
struct TrayMenu
{
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings {store, login};
    ShellActions shellActions;
    MenuContent menu {settings, nullptr, shellActions};
};

} // namespace

TEST(TrayItemTest, ShowsTheMenuWhenATrayAppearsAfterStartUp)
{
    TrayMenu made;
    MenuContent &menu = made.menu;
    FakeTrayPresence presence;
    bool embeddingAsked = false;
    TrayItem tray(&menu, presence,
        {[&] {
             embeddingAsked = true;
             return false;
         },
            {}, {}});
    EXPECT_TRUE(embeddingAsked);
    EXPECT_EQ(tray.icon(), nullptr);
    presence.setAvailable(true);
    ASSERT_NE(tray.icon(), nullptr);
    EXPECT_EQ(tray.icon()->menu(), &menu);
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("Velmora"));
    TrayIcon *first = tray.icon();
    presence.setAvailable(false);
    presence.setAvailable(true);
    EXPECT_EQ(tray.icon(), first) << "one item for the run";

    // A tray present at start-up, of either kind, shows the item at once.
    FakeTrayPresence present;
    present.setAvailable(true);
    EXPECT_NE(TrayItem(&menu, present, {[] { return false; }, {}, {}}).icon(), nullptr);
    EXPECT_NE(TrayItem(&menu, presence, {[] { return true; }, {}, {}}).icon(), nullptr);

    // An embedding tray that comes later (a panel started after the app, a window manager with
    // a tray that replaces one without): the item shows in it, once.
    FakeTrayPresence none;
    bool embedding = false;
    TrayItem late(&menu, none, {[&] { return embedding; }, {}, {}});
    late.embeddingTrayChanged(); // another tray's colours, or one that went: still none
    EXPECT_EQ(late.icon(), nullptr);
    embedding = true;
    late.embeddingTrayChanged();
    ASSERT_NE(late.icon(), nullptr);
    EXPECT_EQ(late.icon()->menu(), &menu);
    TrayIcon *docked = late.icon();
    late.embeddingTrayChanged(); // replaced: Qt docks the same item in the new tray
    none.setAvailable(true);
    EXPECT_EQ(late.icon(), docked);

    // Before the status-notifier watcher has answered, the item waits for it, then is made for
    // the kind of tray Qt will choose: the watcher's when it has a host, even beside an
    // embedding tray.
    FakeTrayPresence asking;
    asking.unsettle();
    TrayItem early(&menu, asking, {[] { return true; }, {}, {}});
    EXPECT_EQ(early.icon(), nullptr);
    asking.setWatcher(true);
    asking.setAvailable(true);
    EXPECT_EQ(early.icon(), nullptr);
    asking.settle();
    ASSERT_NE(early.icon(), nullptr);
    EXPECT_EQ(early.icon()->icon().name(), QString::fromLatin1(TrayItem::kSymbolicIconName));
}

// A status-notifier watcher that starts again (restarted, or on a session bus that came back)
// knows no item: once it has a host, the item is made again, with the same menu, and registers
// with it. An item in an embedding tray has nothing to do with the watcher.
TEST(TrayItemTest, ANotifierItemIsMadeAgainWhenItsWatcherStartsAgain)
{
    TrayMenu made;
    MenuContent &menu = made.menu;
    FakeTrayPresence host;
    host.setWatcher(true);
    host.setAvailable(true);
    TrayItem notified(&menu, host, {[] { return false; }, {}, {}});
    ASSERT_NE(notified.icon(), nullptr);
    const QPointer<TrayIcon> before = notified.icon();
    host.setAvailable(true); // the host alone registered again: the watcher still lists the item
    EXPECT_EQ(notified.icon(), before.data());
    host.setAvailable(false);
    host.setWatcher(false);
    host.setWatcher(true); // a watcher that may not answer yet, and shows nothing without a host
    EXPECT_EQ(notified.icon(), before.data());
    host.setAvailable(true);
    EXPECT_TRUE(before.isNull());
    ASSERT_NE(notified.icon(), nullptr);
    EXPECT_EQ(notified.icon()->menu(), &menu);
    EXPECT_EQ(notified.icon()->icon().name(), QString::fromLatin1(TrayItem::kSymbolicIconName))
        << "still drawn for a status-notifier host";

    const QPointer<TrayIcon> again = notified.icon();
    host.setAvailable(false);
    host.setAvailable(true);
    EXPECT_EQ(notified.icon(), again.data()) << "made again once per watcher";

    FakeTrayPresence noHost;
    TrayItem embedded(&menu, noHost, {[] { return true; }, {}, {}});
    TrayIcon *docked = embedded.icon();
    noHost.setWatcher(false);
    noHost.setWatcher(true);
    noHost.setAvailable(true);
    EXPECT_EQ(embedded.icon(), docked);

    // Before any tray there is nothing to make again.
    FakeTrayPresence watcherOnly;
    TrayItem waiting(&menu, watcherOnly, {[] { return false; }, {}, {}});
    watcherOnly.setWatcher(false);
    watcherOnly.setWatcher(true);
    EXPECT_EQ(waiting.icon(), nullptr);
}

namespace {

// The colour the symbol's strokes are drawn in: the most opaque pixel of the icon at 22 px.
QColor inkOf(const TrayIcon &icon)
{
    const QImage image = icon.icon().pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() > ink.alpha() || !ink.isValid())
                ink = c;
    ink.setAlpha(255);
    return ink;
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
        && std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

namespace {

// The app's own status-notifier item, as a test sees it: which menu and icon it was made with.
class FakeNotifierItem final : public TrayIcon
{
public:
    FakeNotifierItem(const QIcon &icon, QMenu *menu, QObject *parent)
        : TrayIcon(parent)
        , m_icon(icon)
        , m_menu(menu)
    { }
    [[nodiscard]] QMenu *menu() const override { return m_menu; }
    [[nodiscard]] QString toolTip() const override { return QStringLiteral("Velmora"); }
    [[nodiscard]] QIcon icon() const override { return m_icon; }
    void setIcon(const QIcon &icon) override { m_icon = icon; }

private:
    QIcon m_icon;
    QMenu *m_menu;
};

} // namespace

// With the app's own status-notifier item the item goes to a host wherever one is, also one that
// first appears after the session bus came back (Qt's item would have been given to an embedding
// tray for the rest of the run), and to an embedding tray where no host is, drawn for that tray.
// It moves when the tray of the other kind is the one left.
TEST(TrayItemTest, TheOwnNotifierItemGoesToTheTrayThereOfEitherKind)
{
    TrayMenu made;
    MenuContent &menu = made.menu;
    int notifierItems = 0;
    const auto look = [&](std::function<bool()> embedding) {
        return TrayLook {std::move(embedding), [] { return std::optional<QColor>(QColor(0x2e, 0x34, 0x36)); },
            [&](const QIcon &icon, const QString &, QMenu *m, QObject *parent) -> TrayIcon * {
                ++notifierItems;
                return new FakeNotifierItem(icon, m, parent);
            }};
    };
    const auto isNotifierItem = [](TrayIcon *icon) { return dynamic_cast<FakeNotifierItem *>(icon) != nullptr; };

    // No tray at start; the first host comes later (as after a bus restart): the own item.
    FakeTrayPresence presence;
    bool embedding = false;
    TrayItem tray(&menu, presence, look([&] { return embedding; }));
    EXPECT_EQ(tray.icon(), nullptr);
    presence.setWatcher(true);
    presence.setAvailable(true);
    ASSERT_TRUE(isNotifierItem(tray.icon()));
    EXPECT_EQ(tray.icon()->menu(), &menu);
    EXPECT_EQ(tray.icon()->icon().name(), QString::fromLatin1(TrayItem::kSymbolicIconName));
    EXPECT_EQ(notifierItems, 1);

    // An embedding tray beside the host: the item stays with the host.
    embedding = true;
    tray.embeddingTrayChanged();
    EXPECT_TRUE(isNotifierItem(tray.icon()));
    EXPECT_EQ(notifierItems, 1);

    // The host goes: the item moves to the embedding tray, drawn in its colour, not white.
    presence.setAvailable(false);
    ASSERT_NE(tray.icon(), nullptr);
    EXPECT_FALSE(isNotifierItem(tray.icon()));
    EXPECT_TRUE(near(inkOf(*tray.icon()), QColor(0x2e, 0x34, 0x36))) << inkOf(*tray.icon()).name().toStdString();

    // A host again: back to it.
    presence.setAvailable(true);
    EXPECT_TRUE(isNotifierItem(tray.icon()));
    EXPECT_EQ(notifierItems, 2);

    // The host goes and no embedding tray is left: the item stays for the host that returns.
    embedding = false;
    tray.embeddingTrayChanged();
    presence.setAvailable(false);
    EXPECT_TRUE(isNotifierItem(tray.icon()));
    // A watcher that starts again knows no item: made anew for it.
    presence.setWatcher(false);
    presence.setWatcher(true);
    presence.setAvailable(true);
    EXPECT_TRUE(isNotifierItem(tray.icon()));
    EXPECT_EQ(notifierItems, 3);

    // Only an embedding tray at start: the item docks there, drawn for it.
    FakeTrayPresence none;
    TrayItem docked(&menu, none, look([] { return true; }));
    ASSERT_NE(docked.icon(), nullptr);
    EXPECT_FALSE(isNotifierItem(docked.icon()));
    EXPECT_TRUE(near(inkOf(*docked.icon()), QColor(0x2e, 0x34, 0x36)));
}

TEST(TrayItemTest, TheSymbolTakesTheTraysColours)
{
    TrayMenu made;
    MenuContent &menu = made.menu;
    FakeTrayPresence noHost;
    const QString symbolic = QString::fromLatin1(TrayItem::kSymbolicIconName);
    EXPECT_EQ(symbolic, QStringLiteral("com.halvardon.Velmora-symbolic"));

    // An embedding tray that names a colour: the symbol is drawn in it, and again when it changes.
    std::optional<QColor> asked = QColor(0x2e, 0x34, 0x36);
    TrayItem named(&menu, noHost, {[] { return true; }, [&] { return asked; }, {}});
    ASSERT_NE(named.icon(), nullptr);
    EXPECT_TRUE(near(inkOf(*named.icon()), QColor(0x2e, 0x34, 0x36))) << inkOf(*named.icon()).name().toStdString();
    asked = QColor(0xee, 0xee, 0xec);
    named.refreshLook();
    EXPECT_TRUE(near(inkOf(*named.icon()), QColor(0xee, 0xee, 0xec))) << inkOf(*named.icon()).name().toStdString();

    // One that names none, as icewm's: the desktop's text colour, which reads on its panel.
    TrayItem unnamed(&menu, noHost, {[] { return true; }, [] { return std::optional<QColor>(); }, {}});
    ASSERT_NE(unnamed.icon(), nullptr);
    EXPECT_TRUE(near(inkOf(*unnamed.icon()), QGuiApplication::palette().color(QPalette::WindowText)));
    EXPECT_FALSE(near(inkOf(*unnamed.icon()), Qt::white));

    // A status-notifier host is given the symbolic icon's name to draw in its own colours.
    FakeTrayPresence host;
    host.setAvailable(true);
    TrayItem notified(&menu, host, {[] { return false; }, [&] { return asked; }, {}});
    ASSERT_NE(notified.icon(), nullptr);
    EXPECT_EQ(notified.icon()->icon().name(), symbolic);
}

TEST(DropZone, OnlyLocalFilesAreDropped)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")), QUrl(QStringLiteral("https://example.org/x")),
        QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))});
    EXPECT_EQ(NotchDropZonePanel::fileUrls(&mime),
        (QList<QUrl> {
            QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))}));
    QMimeData link;
    link.setUrls({QUrl(QStringLiteral("https://example.org/x"))});
    EXPECT_TRUE(NotchDropZonePanel::fileUrls(&link).isEmpty());
}

namespace {

// A page that takes drops and notes what it heard of them.
class DropPage final : public QWidget
{
public:
    DropPage() { setAcceptDrops(true); }
    QStringList heard;

protected:
    void dragEnterEvent(QDragEnterEvent *e) override
    {
        heard << QStringLiteral("enter %1,%2").arg(e->position().x()).arg(e->position().y());
        e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *) override { heard << QStringLiteral("move"); }
    void dragLeaveEvent(QDragLeaveEvent *) override { heard << QStringLiteral("leave"); }
    void dropEvent(QDropEvent *) override { heard << QStringLiteral("drop"); }
};

} // namespace

// Files dragged onto the notch open the shelf under a pointer that rests: the page that appears
// under the drag hears of it at once, from the notch, not only once the pointer moves into it.
TEST(DropZone, HandsTheDragToThePageThatAppearsUnderIt)
{
    NotchDropZonePanel zone;
    zone.setGeometry(628, 0, 185, 32);
    DropPage page;
    page.setGeometry(239, 52, 948, 272);
    QWidget refusing;
    bool open = false;
    zone.currentPage = [&]() -> QWidget * { return open ? &page : nullptr; };
    QList<QUrl> dropped;
    zone.onDrop = [&](const QList<QUrl> &urls) { dropped = urls; };
    // As the controller does: the panel opens on the shelf, whose page comes with it.
    zone.onDragEntered = [&] {
        open = true;
        zone.pageAppeared(&refusing); // a page that takes no drops is left alone
        zone.pageAppeared(&page);
    };

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))});
    QDragEnterEvent enter(QPoint(90, 12), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&zone, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The drag rests over the notch, above the page: the page hears of it at its nearest point.
    EXPECT_EQ(page.heard, QStringList {QStringLiteral("enter 479,0")});
    EXPECT_EQ(zone.dragHandedTo(), &page);
    // The notch stays the toolkit's target of the drag: its moves still come to the notch.
    QDragMoveEvent move(QPoint(95, 14), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&zone, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(page.heard.size(), 1) << page.heard.join(u' ').toStdString();

    // Another page while the drag rests (another tool): the first lets go, the next hears of it.
    DropPage next;
    next.setGeometry(page.geometry());
    zone.pageAppeared(&next);
    EXPECT_EQ(page.heard.last(), QStringLiteral("leave"));
    EXPECT_EQ(next.heard.size(), 1);
    zone.pageAppeared(&page);

    // The pointer leaves the notch: the page lets go, as it would of a drag of its own.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&zone, &leave);
    EXPECT_EQ(page.heard.last(), QStringLiteral("leave"));
    EXPECT_EQ(zone.dragHandedTo(), nullptr);

    // Back onto the notch with the page already open; then the drop, which the notch takes.
    page.heard.clear();
    QDragEnterEvent again(QPoint(90, 12), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&zone, &again);
    EXPECT_EQ(page.heard.size(), 1);
    QDropEvent drop(QPointF(90, 12), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&zone, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(page.heard.last(), QStringLiteral("leave"));
    EXPECT_EQ(dropped, files.urls());
    EXPECT_EQ(zone.dragHandedTo(), nullptr);

    // No drag over the notch: a page that appears hears of none.
    DropPage later;
    zone.pageAppeared(&later);
    EXPECT_TRUE(later.heard.isEmpty());
}

// The shelf points to dropped files where they are: a source told "move" may delete them, so the
// notch answers every enter, move and drop as a copy, also when the source proposes a move (as
// file managers do when they offer copy, move and link). A source that offers no copy is refused.
TEST_F(ShellViewsTest, EveryDropOnTheNotchIsAnsweredAsACopy)
{
    NotchDropZonePanel zone;
    zone.setGeometry(628, 0, 185, 32);
    NotchPanel panel(state, settings, center, shellActions);
    panel.setGeometry(217, 0, 1006, 426);
    int drops = 0;
    zone.onDrop = [&](const QList<QUrl> &) { ++drops; };
    panel.onDrop = [&](const QList<QUrl> &) { ++drops; };
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))});

    const struct
    {
        const char *what;
        Qt::DropActions offered;
        Qt::KeyboardModifiers modifiers; // Shift: the source proposes a move
        Qt::DropAction answer;
    } cases[] = {
        {"copy, move and link, move proposed", Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::ShiftModifier,
            Qt::CopyAction},
        {"copy, move and link, link proposed", Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::AltModifier,
            Qt::CopyAction},
        {"copy only", Qt::CopyAction, Qt::NoModifier, Qt::CopyAction},
        {"move only", Qt::MoveAction, Qt::NoModifier, Qt::IgnoreAction},
        {"move and link", Qt::MoveAction | Qt::LinkAction, Qt::ShiftModifier, Qt::IgnoreAction},
    };
    for (QWidget *target : {static_cast<QWidget *>(&zone), static_cast<QWidget *>(&panel)}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(target->objectName().toStdString() + ": " + c.what);
            const int before = drops;
            QDragEnterEvent enter(QPoint(90, 12), c.offered, &files, Qt::LeftButton, c.modifiers);
            QDragMoveEvent move(QPoint(95, 14), c.offered, &files, Qt::LeftButton, c.modifiers);
            QDropEvent drop(QPointF(95, 14), c.offered, &files, Qt::LeftButton, c.modifiers);
            if (c.modifiers == Qt::ShiftModifier) {
                ASSERT_EQ(enter.proposedAction(), Qt::MoveAction) << "the case's source proposes a move";
            }
            const bool taken = c.answer != Qt::IgnoreAction;
            for (QDropEvent *event : {static_cast<QDropEvent *>(&enter), static_cast<QDropEvent *>(&move), &drop}) {
                QCoreApplication::sendEvent(target, event);
                EXPECT_EQ(event->isAccepted(), taken) << "event " << int(event->type());
                if (taken) {
                    EXPECT_EQ(event->dropAction(), Qt::CopyAction) << "event " << int(event->type());
                }
            }
            EXPECT_EQ(drops, before + (taken ? 1 : 0));
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(target, &leave);
        }
    }
}

// Without a compositor the drop zone, a window above the panel's, cannot be clear: it shows the
// very pixels the panel shows beneath it, within the panel's outline, closed, widened for an
// activity and open alike, and the open panel reads as one surface.
TEST_F(ShellViewsTest, WithoutACompositorTheDropZoneShowsThePanelBeneathIt)
{
    NotchRootView root(state, settings, center, shellActions);
    root.setGeometry(217, 0, 1006, 426);
    root.setNotchCentre(503.5);
    NotchDropZonePanel zone;
    zone.setGeometry(628, 0, 185, 32);
    zone.setBeneath(&root);
    zone.setOpaqueNotch(true);
    const auto picture = [](QWidget &w) {
        QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    };
    const struct
    {
        const char *what;
        bool live;
        bool open;
    } cases[] = {{"closed", false, false}, {"an activity beside it", true, false}, {"open", false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        center.setEntry(LiveActivityCenter::Source::media,
            c.live ? std::optional<Activity::Media>(Activity::Media {QStringLiteral("t"), QStringLiteral("a"), true})
                   : std::nullopt);
        center.recompute();
        state.setExpanded(c.open);
        const QImage beneath = picture(root).copy(QRect(628 - 217, 0, 185, 32));
        const QImage shown = picture(zone);
        const QRegion mask = zone.mask();
        int differ = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 185; ++x)
                if (mask.contains(QPoint(x, y)) && shown.pixel(x, y) != beneath.pixel(x, y))
                    ++differ;
        EXPECT_EQ(differ, 0);
        // Only the rounded lower corners of the closed notch are left out.
        EXPECT_EQ(mask.contains(QPoint(1, 30)), c.live || c.open);
        EXPECT_TRUE(mask.contains(QPoint(92, 10)));
        const QColor middle = shown.pixelColor(92, 10);
        if (c.open)
            EXPECT_NE(middle, QColor(Qt::black)) << "the open panel's own fill, not the closed notch's";
        else
            EXPECT_EQ(middle, QColor(Qt::black));
    }
    // With a compositor the zone is clear and whole.
    zone.setOpaqueNotch(false);
    EXPECT_TRUE(zone.mask().isEmpty());
    EXPECT_EQ(picture(zone).pixelColor(92, 10).alpha(), 0);
}

TEST(DemoBackdrop, PaintsTheBlueGradientWithWarmAndVioletGlows)
{
    QImage img(1440, 900, QImage::Format_RGB32);
    QPainter p(&img);
    DemoBackdropWindow::paintBackdrop(p, QRectF(0, 0, 1440, 900));
    p.end();
    const QColor bottom = img.pixelColor(720, 899);
    EXPECT_GT(bottom.blue(), bottom.red() + 60);
    const QColor warm = img.pixelColor(259, 0); // the orange glow near the top left
    EXPECT_GT(warm.red(), img.pixelColor(720, 0).red());
}

TEST(CameraUse, FindsAVideoDeviceHeldByAnotherProcessOnly)
{
    const QString dev = testenv::freshDir(QStringLiteral("dev"));
    const QString proc = testenv::freshDir(QStringLiteral("proc"));
    EXPECT_FALSE(CameraUse::heldByAnotherProcess(dev, proc, 1)); // no video device at all
    testenv::writeFile(dev + QStringLiteral("/video0"), "");
    testenv::writeFile(proc + QStringLiteral("/200/fd/.keep"), "");
    QFile::link(QStringLiteral("/dev/null"), proc + QStringLiteral("/200/fd/0"));
    EXPECT_FALSE(CameraUse::heldByAnotherProcess(dev, proc, 1));
    QFile::link(dev + QStringLiteral("/video0"), proc + QStringLiteral("/200/fd/7"));
    EXPECT_TRUE(CameraUse::heldByAnotherProcess(dev, proc, 1));
    EXPECT_FALSE(CameraUse::heldByAnotherProcess(dev, proc, 200)); // our own process
}

} // namespace

TEST(ShellPainting, APlainFillStandsInOnlyWhereTheOutlineCoversEveryPixel)
{
    const QRectF shell(100, 0, 185, 32);
    const double radius = 14;
    QImage img(320, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(ShellPainting::shellPath(shell, radius), Qt::black);
    }
    int covered = 0;
    for (const QSize size : {QSize(1, 1), QSize(6, 3), QSize(22, 22), QSize(3, 30)}) {
        for (int x = 96; x + size.width() <= 290; ++x) {
            for (int y = 0; y + size.height() <= 34; ++y) {
                const QRect box(QPoint(x, y), size);
                if (!ShellPainting::covers(shell, radius, box))
                    continue;
                ++covered;
                for (int py = box.top(); py <= box.bottom(); ++py)
                    for (int px = box.left(); px <= box.right(); ++px)
                        ASSERT_EQ(qAlpha(img.pixel(px, py)), 255)
                            << "box at " << x << "," << y << " pixel " << px << "," << py;
            }
        }
    }
    EXPECT_GT(covered, 5000);
    EXPECT_TRUE(ShellPainting::covers(shell, radius, QRect(110, 5, 22, 22))) << "the glyph's box";
    EXPECT_TRUE(ShellPainting::covers(shell, radius, QRect(120, 0, 40, 32))) << "the full height away from the corners";
    EXPECT_FALSE(ShellPainting::covers(shell, radius, QRect(100, 24, 6, 8))) << "the rounded corner";
    EXPECT_FALSE(ShellPainting::covers(shell, radius, QRect(98, 5, 6, 6))) << "beside the shell";
}

TEST(ShellPainting, TheOpenPanelsInteriorAloneDrawsWhatTheWholeShellDraws)
{
    const QRectF shell(20, 0, 300, 120);
    const double radius = 36;
    const QSize size(340, 150);
    QImage whole(size, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    QImage interior(size, QImage::Format_ARGB32_Premultiplied);
    interior.fill(Qt::red);
    {
        QPainter p(&whole);
        ShellPainting::paintShell(p, shell, radius, true);
        QPainter q(&interior);
        ShellPainting::paintInterior(q, shell, interior.rect());
    }
    int accepted = 0;
    // A caret, a gauge's tick, a text line.
    for (const QSize box : {QSize(1, 1), QSize(2, 16), QSize(9, 9), QSize(60, 14)}) {
        for (int x = 14; x + box.width() <= 330; x += 2) {
            for (int y = 0; y + box.height() <= 126; y += 2) {
                const QRect r(QPoint(x, y), box);
                if (!ShellPainting::insideRim(shell, radius, r))
                    continue;
                ++accepted;
                for (int py = r.top(); py <= r.bottom(); ++py)
                    for (int px = r.left(); px <= r.right(); ++px)
                        ASSERT_EQ(interior.pixel(px, py), whole.pixel(px, py))
                            << box.width() << "x" << box.height() << " at " << x << "," << y << ": pixel " << px << ","
                            << py;
            }
        }
    }
    EXPECT_GT(accepted, 25000);
    const std::pair<const char *, QRect> cases[] = {
        {"the middle", QRect(150, 50, 20, 20)},
        {"the top edge", QRect(150, 0, 20, 5)},
        {"beside the left side", QRect(20, 50, 5, 5)},
        {"on the bottom rim", QRect(150, 110, 10, 10)},
        {"a lower corner", QRect(26, 100, 8, 8)},
        {"outside", QRect(0, 50, 10, 10)},
    };
    for (const auto &[name, box] : cases)
        EXPECT_EQ(ShellPainting::insideRim(shell, radius, box), box == cases[0].second) << name;
}

TEST_F(ShellViewsTest, APartOfTheOpenPanelRepaintsTheSamePixelsAsAWholeFrame)
{
    NotchRootView root(state, settings, center, shellActions);
    root.resize(1006, 426);
    root.setNotchCentre(503.5);
    state.setExpanded(true);
    const auto render = [&](const QRect &box) {
        QImage img(root.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        root.render(&img, box.topLeft(), box, QWidget::DrawChildren);
        return img;
    };
    const QImage whole = render(root.rect());
    const QRect shell = root.shellRect().toAlignedRect();
    const std::pair<const char *, QRect> boxes[] = {
        {"a caret", QRect(shell.left() + 300, 120, 2, 17)},
        {"a tile of gauges", QRect(shell.left() + 40, 60, 200, 120)},
        {"along the side", QRect(shell.left(), 100, 6, 40)},
        {"a lower corner", QRect(shell.left(), shell.bottom() - 30, 40, 31)},
    };
    for (const auto &[name, box] : boxes) {
        ASSERT_TRUE(shell.contains(box)) << name;
        const QImage part = render(box);
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                ASSERT_EQ(part.pixel(x, y), whole.pixel(x, y)) << name << " at " << x << "," << y;
    }
}

TEST_F(ShellViewsTest, ABreathOrATickRepaintsTheSamePixelsAsAWholeFrame)
{
    PomodoroFeed feed {center.timers()};
    const std::unique_ptr<NotchRootView> root = notchWithPomodoro();
    const CollapsedView *view = root->collapsedView();
    ASSERT_TRUE(view);
    // What a repaint of that box alone draws, where the whole frame has it.
    const auto render = [&](const QRect &box) {
        QImage img(1006, 426, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        root->render(&img, box.topLeft(), box, QWidget::DrawChildren);
        return img;
    };
    const QImage whole = render(root->rect());
    const QPoint origin = view->mapTo(root.get(), QPoint());
    const QRect shell = root->shellRect().toAlignedRect();
    const std::pair<const char *, QRect> boxes[] = {
        {"the glyph", view->pulseRect().toAlignedRect().translated(origin)},
        {"the digits", view->valueRect().translated(origin)},
        {"both at once",
            view->pulseRect().toAlignedRect().translated(origin).united(view->valueRect().translated(origin))},
        {"a lower corner", QRect(shell.left(), shell.bottom() - 8, 12, 9)},
    };
    for (const auto &[name, box] : boxes) {
        ASSERT_TRUE(shell.contains(box)) << name;
        const QImage part = render(box);
        int lit = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                ASSERT_EQ(part.pixel(x, y), whole.pixel(x, y)) << name << " at " << x << "," << y;
                lit += qAlpha(part.pixel(x, y)) == 255 && qGray(part.pixel(x, y)) > 60;
            }
        }
        if (box != boxes[3].second) {
            EXPECT_GT(lit, 4) << name << " shows its glyph or digits";
        }
    }
}
