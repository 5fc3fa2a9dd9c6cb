/*
 * Drives a ZindleRunView inside a shown panel with window-level keys, mouse clicks and
 * hand-stepped frames, then checks the game model, the card, the header state and the painted
 * pixels. Input goes through the panel's window to the view, which starts, jumps or resumes the
 * game. frame() then moves the fixture's clock and the shared animation ticker, and the view
 * carries that time into the model. Ticking is tied to a run in play, so several tests also check
 * that the ticker stands still otherwise. The pixel tests turn model positions into panel
 * coordinates and compare the colours found there.
 */
#include "components/buttons.h"
#include "components/notch_theme.h"
#include "core/notch_state.h"
#include "game/ui/zindle_run_view.h"
#include "game_fixture.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

namespace {

using Phase = ZindleRun::Phase;
using Card = ZindleRunView::Card;

// As 8-bit channels this is about 240, 240, 240, so near() with its default tolerance accepts
// roughly 234 to 246 in each.
const QColor kRunnerWhite = QColor::fromRgbF(0.94f, 0.94f, 0.94f);
// About 56, 184, 92 in 8-bit channels. Samples are taken from the middle of a shape, because
// antialiased edges blend with the background and would miss the tolerance.
const QColor kCactusGreen = QColor::fromRgbF(0.22f, 0.72f, 0.36f);

// Compares channel by channel and ignores alpha. One channel off by more than the tolerance is
// enough to fail: with 6, a red of 240 against 233 is not near.
bool near(QColor a, QColor b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The panel's window as the game sees it: a black window holding the game view over a focused
// text field and button, as another tool's controls would be.
class ZindleRunViewTest : public GameFixture
{
protected:
    // The base fixture comes first, since the view is built on its game and clock. The window must
    // be exposed before a test sends keys or grabs pixels, and the field takes focus last so that
    // a key the game leaves alone ends up as text there.
    void SetUp() override
    {
        GameFixture::SetUp();
        panel = std::make_unique<QWidget>();
        QPalette pal;
        pal.setColor(QPalette::Window, Qt::black);
        panel->setPalette(pal);
        panel->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(panel.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        field = new QLineEdit(panel.get());
        button = new QPushButton(QStringLiteral("Other"), panel.get());
        view = new ZindleRunView(*game, clock, &state, panel.get());
        column->addWidget(field);
        column->addWidget(button);
        // The stretch of 1 gives the view the height that the field and button leave over, so
        // tests read view->height() instead of assuming 320.
        column->addWidget(view, 1);
        panel->resize(900, 320);
        panel->show();
        QApplication::setActiveWindow(panel.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        field->setFocus();
    }
    // The view was built on the game, the clock and &state, so the panel and its children go
    // before the base fixture takes its part down. After the reset, field, button and view dangle.
    void TearDown() override
    {
        panel.reset();
        GameFixture::TearDown();
    }

    // One display frame `ms` after the last.
    void frame(int ms = 16)
    {
        // The clock moves before the ticker, so that whatever the tick calls already reads the new
        // time. The ticker counts in seconds: 16 ms becomes 0.016.
        clock.advance(ms);
        Anim::Ticker::instance().advance(ms / 1000.0);
    }
    // A key-down as the window system delivers it to the panel's window.
    void key(Qt::Key k, QWindow *to = nullptr, bool autoRepeat = false)
    {
        // Sent to the QWindow and not to a widget, so the event takes the route on which the view
        // can claim it ahead of the focused control.
        QWindow *w = to ? to : panel->windowHandle();
        const QString text = k == Qt::Key_Space ? QStringLiteral(" ") : QString();
        if (!autoRepeat) {
            QTest::keyClick(w, k);
            return;
        }
        // QTest::keyClick cannot mark a key as repeating, so the pair is built by hand. The
        // release carries the flag too, as X11 reports a held key as repeated press and release
        // pairs.
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text, true);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text, true);
        QCoreApplication::sendEvent(w, &release);
    }
    // Renders the panel and its children afresh, whatever is on screen. Tests use widget
    // coordinates as pixel coordinates in it, which holds at a device pixel ratio of 1.
    [[nodiscard]] QImage shot() const { return panel->grab().toImage(); }
    // View coordinates are not panel coordinates: the field and the button lie above the view in
    // the column. The point is rounded to a whole pixel.
    [[nodiscard]] QPoint inView(double x, double y) const { return view->mapTo(panel.get(), QPointF(x, y).toPoint()); }
    // The ground line in view coordinates, 34 pixels above the view's lower edge. It is worked out
    // at each call, so it stays right after a resize. The 34 has to match what the view paints.
    [[nodiscard]] double groundY() const { return view->height() - 34; }
    // Writes nothing unless VELMORA_SCREENSHOT_DIR is set, so ordinary runs leave no files behind.
    void save(const QImage &image, const QString &name) const
    {
        const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(name));
    }

    NotchState state;
    // Owns the three widgets below through Qt's parent links; the raw pointers are for access only
    // and must not be deleted.
    std::unique_ptr<QWidget> panel;
    QLineEdit *field = nullptr;
    QPushButton *button = nullptr;
    ZindleRunView *view = nullptr;
};

TEST_F(ZindleRunViewTest, CardsSayWhatThePhaseIs)
{
    struct Case
    {
        Phase phase;
        int score;
        int best;
        std::optional<Card> card;
    };
    const QString again = QStringLiteral("New best! Press Space to go again.");
    // By the time a run is over, best already includes its score, so a new best shows as the two
    // being equal: 42 and 42 is one, 41 against 1234 is not. An empty optional means that no card
    // is shown.
    const Case cases[] = {
        {{Phase::ready, {}}, 0, 7,
            Card {QStringLiteral("Zindle Run"),
                QStringLiteral("Press Space or click to jump. Jump the cactuses, go as far as you can.")}},
        {{Phase::playing, {}}, 12, 7, std::nullopt},
        {Phase::pausedFor(QStringLiteral("Claude needs your approval")), 12, 7,
            Card {QStringLiteral("Claude needs your approval"), QStringLiteral("Press Space to carry on.")}},
        // A run that scored nothing is never a new best, even against a best of 0.
        {{Phase::over, {}}, 0, 0,
            Card {QStringLiteral("Game over · 0"), QStringLiteral("Best 0. Press Space to go again.")}},
        {{Phase::over, {}}, 42, 42, Card {QStringLiteral("Game over · 42"), again}},
        {{Phase::over, {}}, 1, 1, Card {QStringLiteral("Game over · 1"), again}},
        {{Phase::over, {}}, 41, 1234,
            Card {QStringLiteral("Game over · 41"), QStringLiteral("Best 1234. Press Space to go again.")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZindleRunView::cardFor(c.phase, c.score, c.best), c.card) << c.score << " " << c.best;
}

TEST_F(ZindleRunViewTest, SpaceUpAndClicksStartJumpAndResumeBeforeAnyFocusedControl)
{
    // A QPushButton clicks when Space is released, so a count of 0 further down shows that neither
    // the press nor the release got through to it.
    QSignalSpy clicks(button, &QPushButton::clicked);
    EXPECT_FALSE(view->isTicking());

    key(Qt::Key_Space);
    ASSERT_TRUE(game->isPlaying());
    EXPECT_EQ(field->text(), QString()) << "Space reached the focused field";
    EXPECT_TRUE(view->isTicking());
    EXPECT_EQ(view->overlay(), std::nullopt);

    frame();
    frame();
    key(Qt::Key_Up);
    // The jump sets the velocity at the key press, while the height changes with the next frame,
    // hence the frame between this check and the one on zindleY.
    EXPECT_EQ(game->velocity(), ZindleRun::jumpSpeed);
    frame();
    EXPECT_GT(game->zindleY(), 0);

    // Every other key passes on to the focused control.
    key(Qt::Key_A);
    EXPECT_EQ(field->text(), QStringLiteral("a"));

    button->setFocus();
    key(Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 0);

    // A click in the air does nothing; on the ground it jumps like Space.
    const double vy = game->velocity();
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(400, 60));
    EXPECT_EQ(game->velocity(), vy);
    // Waits for the landing, with a bound of 60 frames (960 ms) so that a runner who never comes
    // down fails the assertion below instead of hanging the test.
    for (int i = 0; i < 60 && game->zindleY() > 0; ++i)
        frame();
    ASSERT_EQ(game->zindleY(), 0);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(400, 60));
    EXPECT_EQ(game->velocity(), ZindleRun::jumpSpeed);

    game->pause(QStringLiteral("Paused"));
    key(Qt::Key_Space);
    EXPECT_TRUE(game->isPlaying());
}

TEST_F(ZindleRunViewTest, KeysInTheAppsOtherWindowsPassUnchanged)
{
    QLineEdit other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    key(Qt::Key_Space, other.windowHandle());
    key(Qt::Key_Up, other.windowHandle());
    // One space and nothing more: Space types its character, and Up adds no text to a line edit.
    EXPECT_EQ(other.text(), QStringLiteral(" "));
    EXPECT_TRUE(game->phase().is(Phase::ready));
    EXPECT_EQ(view->keyWindow(), panel->windowHandle());
}

TEST_F(ZindleRunViewTest, HidingPausesAndTheFirstFrameAfterResumeMovesNothing)
{
    key(Qt::Key_Space);
    for (int i = 0; i < 10; ++i)
        frame();
    view->hide();
    EXPECT_EQ(game->phase(), Phase::pausedFor(QStringLiteral("Paused")));
    EXPECT_FALSE(view->isTicking());
    EXPECT_FALSE(Anim::Ticker::instance().isRunning()) << "frames keep coming while hidden";
    EXPECT_EQ(view->keyWindow(), nullptr);
    // The field still has the focus from SetUp, so the space typed here shows that the view let go
    // of the window's keys when it was hidden.
    key(Qt::Key_Space);
    EXPECT_EQ(field->text(), QStringLiteral(" ")) << "keys go to the app again while the game is hidden";
    EXPECT_EQ(game->phase().kind, Phase::paused);

    // Half a minute passes while the game is hidden. If the view measured its next step from the
    // last frame before hiding, this gap would turn into distance.
    clock.advance(30'000);
    view->show();
    EXPECT_FALSE(view->isTicking());
    EXPECT_EQ(view->overlay(), (Card {QStringLiteral("Paused"), QStringLiteral("Press Space to carry on.")}));
    key(Qt::Key_Space);
    ASSERT_TRUE(game->isPlaying());
    const double distance = game->distance();
    // The first frame after resuming only sets the time to measure from, so even 500 ms moves
    // nothing. The 16 ms frame after it moves the run by speed times 0.016.
    frame(500);
    EXPECT_EQ(game->distance(), distance);
    frame(16);
    EXPECT_NEAR(game->distance(), distance + game->speed() * 0.016, 1e-6);
}

TEST_F(ZindleRunViewTest, NoFramesOutsideARun)
{
    EXPECT_FALSE(Anim::Ticker::instance().isRunning());
    key(Qt::Key_Space);
    EXPECT_TRUE(Anim::Ticker::instance().isRunning());
    // Standing still, the first cactus ends the run; the frames stop with it.
    for (int i = 0; i < 600 && game->isPlaying(); ++i)
        frame();
    ASSERT_TRUE(game->phase().is(Phase::over));
    EXPECT_FALSE(view->isTicking());
    EXPECT_FALSE(Anim::Ticker::instance().isRunning());

    // Space on the game-over card starts a new run, which the call from Claude then pauses. The
    // ticker has to stop for a pause just as it did for the end of a run.
    key(Qt::Key_Space);
    frame();
    game->claudeCalled(QStringLiteral("Claude is waiting for you"));
    EXPECT_FALSE(Anim::Ticker::instance().isRunning());
    EXPECT_EQ(view->overlay()->title, QStringLiteral("Claude is waiting for you"));
}

TEST_F(ZindleRunViewTest, HeldSpaceJumpsAgainOnLanding)
{
    key(Qt::Key_Space);
    frame();
    int takeoffs = 0;
    bool airborne = false;
    // X11 repeats a held key about every 33 ms.
    for (int i = 0; i < 90; ++i) {
        // Every second frame is 32 ms, close to the repeat rate named above. The 90 frames cover
        // 1.44 s, time for more than one jump.
        if (i % 2 == 0)
            key(Qt::Key_Space, nullptr, true);
        frame();
        // Counts only the change from ground to air. Counting every frame with a height above 0
        // would take one long jump for many.
        if (!airborne && game->zindleY() > 0)
            ++takeoffs;
        airborne = game->zindleY() > 0;
    }
    EXPECT_GE(takeoffs, 2);
}

TEST_F(ZindleRunViewTest, TheHeaderShowsTheBestAndTheScoreChipFollowsTheScore)
{
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("Jump the cactuses"));
    EXPECT_EQ(state.headerActions(), view->scoreChip()->parent());
    key(Qt::Key_Space);
    // Nobody jumps, so a cactus ends the run, within a bound of 600 frames or 9.6 s of game time.
    // The score has to be above 0 for the new-best card checked at the end.
    for (int i = 0; i < 600 && game->isPlaying(); ++i)
        frame();
    ASSERT_GT(game->score(), 1);
    EXPECT_EQ(view->scoreChip()->label().text, QString::number(game->score()));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("Best %1").arg(game->best()));
    EXPECT_EQ(view->overlay()->subtitle, QStringLiteral("New best! Press Space to go again."));
}

TEST_F(ZindleRunViewTest, TheSceneIsPaintedWhereTheModelSaysAndTheCardStaysInside)
{
    // The ready card, centred, with light text on its dark plate.
    QImage image = shot();
    save(image, QStringLiteral("game-ready.png"));
    const QRectF card = view->cardRect();
    ASSERT_FALSE(card.isEmpty());
    EXPECT_NEAR(card.center().x(), view->width() / 2.0, 1);
    // The upper half of the card, less 22 pixels at the sides and 14 at the top, which keeps its
    // border out of the count. The card is in view coordinates; the view is a direct child of the
    // panel, so adding its pos() gives panel coordinates.
    const QRect titleBand = card.adjusted(22, 14, -22, -card.height() / 2).toRect().translated(view->pos());
    int light = 0;
    for (int y = titleBand.top(); y <= titleBand.bottom(); ++y)
        for (int x = titleBand.left(); x <= titleBand.right(); ++x)
            light += QColor(image.pixel(x, y)).lightness() > 180 ? 1 : 0;
    EXPECT_GT(light, 30) << "no title text on the card";

    // The runner stands on the ground line.
    const QPoint body = inView(99, groundY() - 44 + 30);
    EXPECT_TRUE(near(image.pixelColor(body), kRunnerWhite)) << image.pixelColor(body).name().toStdString();

    key(Qt::Key_Space);
    frame();
    key(Qt::Key_Space);
    for (int i = 0; i < 6; ++i)
        frame();
    image = shot();
    save(image, QStringLiteral("game-jump.png"));
    // More than 40 pixels up, the runner has cleared the point sampled on the ground, so the two
    // colour checks below cannot both hit the body.
    ASSERT_GT(game->zindleY(), 40);
    EXPECT_FALSE(near(image.pixelColor(body), kRunnerWhite)) << "the runner is still on the ground";
    EXPECT_TRUE(near(image.pixelColor(inView(99, groundY() - game->zindleY() - 44 + 30)), kRunnerWhite));

    // The first cactus comes in from the right edge of this narrower field, painted at its place.
    panel->resize(600, 320);
    // Lets the layout hand the new width to the view before the loop compares cactus positions
    // with it.
    QCoreApplication::processEvents();
    // Plays on, jumping at each landing to stay alive, until the first cactus is at 400 or less,
    // well inside the 600-pixel field.
    while (game->isPlaying() && (game->cactuses().isEmpty() || game->cactuses().first().x > 400)) {
        const qsizetype before = game->cactuses().size();
        frame();
        if (before == 0 && !game->cactuses().isEmpty()) {
            // Checked in the very frame the cactus appears, before it has moved: 20 pixels beyond
            // the right edge, so 620 for a view 600 wide.
            EXPECT_EQ(game->cactuses().first().x, view->width() + 20);
        }
        if (game->zindleY() == 0)
            game->jump();
    }
    ASSERT_TRUE(game->isPlaying());
    image = shot();
    save(image, QStringLiteral("game-cactus.png"));
    const ZindleRun::Cactus c = game->cactuses().first();
    const QPoint trunk = inView(c.x + c.width / 2, groundY() - c.height / 2);
    EXPECT_TRUE(near(image.pixelColor(trunk), kCactusGreen)) << image.pixelColor(trunk).name().toStdString();
    // Right of the cactus and above its top, so green here would mean it is painted too large or
    // in the wrong place.
    const QPoint beside = inView(c.x + c.width + 14, groundY() - c.height - 10);
    EXPECT_FALSE(near(image.pixelColor(beside), kCactusGreen));

    // A narrow field elides the card's texts instead of spilling them.
    game->pause(QStringLiteral("Claude finished in a-project-with-a-remarkably-long-folder-name"));
    panel->resize(300, 320);
    QCoreApplication::processEvents();
    const QRectF narrow = view->cardRect();
    EXPECT_GE(narrow.left(), 0);
    EXPECT_LE(narrow.right(), view->width());
    save(shot(), QStringLiteral("game-narrow.png"));
}

} // namespace

namespace {

TEST_F(ZindleRunViewTest, FramesRepaintWhatMovedWithoutLeavingTrails)
{
    // What reached the window's backing store, frame after frame, against a full fresh render.
    key(Qt::Key_Space);
    for (int i = 0; i < 240 && game->isPlaying(); ++i) {
        frame();
        // Jumps are tried every 40 frames (640 ms) and only from the ground, so the run has
        // stretches both in the air and on the ground to leave trails in.
        if (game->zindleY() == 0 && i % 40 == 0)
            game->jump();
        // Delivers the pending repaint after each frame. Without it the updates would merge into
        // one large repaint and the partial ones would go untested.
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(game->cactuses().isEmpty());
    ASSERT_TRUE(game->isPlaying());
    // Reads back what the partial repaints left in the window, while shot() paints everything
    // anew. Both are turned into RGB32 so that alpha plays no part in the comparison.
    const QImage onScreen = panel->screen()->grabWindow(panel->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = shot().convertToFormat(QImage::Format_RGB32);
    save(onScreen, QStringLiteral("game-incremental.png"));
    ASSERT_EQ(onScreen.size(), fresh.size());
    int differing = 0;
    for (int y = 0; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x)
            differing += near(onScreen.pixelColor(x, y), fresh.pixelColor(x, y), 8) ? 0 : 1;
    EXPECT_EQ(differing, 0) << "trails of earlier frames are left on screen";
}

} // namespace
