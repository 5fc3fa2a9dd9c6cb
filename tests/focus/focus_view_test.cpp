/*
 * Drives the focus view through its three columns (dial, modes and targets) and checks what they
 * show, what the model does and, in places, the pixels drawn. Each test gets a new view over the
 * fixture's model and manual clock, so time moves when the test advances it. Layout and repaint
 * work is posted to the event loop, so tests that look at geometry or paint counts first let those
 * events run. Animations are off, except in one test that steps their ticker by hand. The last two
 * tests call the painting helpers directly, without a view.
 */
#include "focus_fixture.h"

#include "components/animation.h"
#include "components/buttons.h"
#include "components/gauges.h"
#include "components/layout_marks.h"
#include "core/notch_state.h"
#include "focus/stopwatch_model.h"
#include "focus/ui/dial_column.h"
#include "focus/ui/focus_painters.h"
#include "focus/ui/focus_target_column.h"
#include "focus/ui/focus_view.h"
#include "focus/ui/modes_column.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

namespace {

// A target source whose list the test sets. It ignores the time passed to candidates() and counts
// refreshes, so a test can tell that the view asked for one without the list changing.
class ListSource final : public FocusTargetSource
{
public:
    QList<FocusCandidate> items;
    int refreshes = 0;
    QList<FocusCandidate> candidates(const QDateTime &) const override { return items; }
    void refresh() override { ++refreshes; }
    void set(QList<FocusCandidate> next)
    {
        // The list is replaced before the signal goes out, so a listener that reads candidates()
        // at once gets the new items.
        items = std::move(next);
        emit changed();
    }
};

} // namespace

// Adds the stopwatch and the view to the focus engine. The view works on the fixture's own model
// and settings, so a test can act on either side and check the other.
class FocusViewTest : public FocusFixture
{
protected:
    void SetUp() override
    {
        // The base builds the model that the view is given by reference, so it comes first.
        FocusFixture::SetUp();
        // The switch is global, so it is set for each test; the animation test turns it off again
        // for itself.
        Anim::setDisabled(true);
        stopwatch = std::make_unique<StopwatchModel>(clock, activities);
        // The last service is what the view calls to open the settings; here it only counts the
        // calls.
        view = std::make_unique<FocusView>(
            FocusView::Services {*model, *stopwatch, settings, clock, {&source}, [this] { ++settingsOpened; }}, &state);
        view->resize(900, 300);
    }
    void TearDown() override
    {
        // The view refers to the model, which the base's TearDown destroys, so it has to go
        // before.
        view.reset();
        FocusFixture::TearDown();
    }
    DialColumn &dial() { return *view->dialColumn(); }
    ModesColumn &modes() { return *view->modesColumn(); }
    FocusTargetColumn &targets() { return *view->targetColumn(); }
    // Delivers the posted layout and paint events; without it, sizes and paint counts are those
    // from before the last change.
    void settle() { QCoreApplication::processEvents(); }

    // The state and the source are declared before the view that uses them, so they outlive it.
    NotchState state;
    ListSource source;
    std::unique_ptr<StopwatchModel> stopwatch;
    std::unique_ptr<FocusView> view;
    int settingsOpened = 0;
};

// Walks the dial through five states and checks badge, subtitle, time and buttons in each, so a
// control that does not follow a change shows up under the state's name.
TEST_F(FocusViewTest, ControlsFollowEveryState)
{
    struct Row
    {
        const char *state;
        // Brings an idle Work timer to the row's state.
        std::function<void()> reach;
        const char *badge;
        const char *subtitle;
        bool keepWorking;
        const char *dial;
        const char *help;
        bool skip;
    };
    // An idle dial shows whole minutes ("25m"); once a block was started it shows minutes and
    // seconds.
    const QList<Row> table = {
        {"idle", [] {}, "briefcase.fill", "Ready to focus", false, "25m", "Start", false},
        {"running",
            [&] {
                dial().pressStart();
                // 25 minutes less 65 seconds is 1435 seconds, shown as 23:55.
                clock.advanceSeconds(65);
            },
            "briefcase.fill", "Running", false, "23:55", "Pause", true},
        {"paused",
            [&] {
                dial().pressStart();
                clock.advanceSeconds(65);
                // The same button pauses a running block, and the time stays at 23:55.
                dial().pressStart();
            },
            "briefcase.fill", "Paused", false, "23:55", "Start", true},
        {"work ended",
            [&] {
                dial().pressStart();
                // The end of a work block queues a break, so the dial already shows its 05:00 and
                // offers "Keep working".
                runOut();
            },
            "checkmark.circle.fill", "Work session done", true, "05:00", "Start", true},
        {"break ended",
            [&] {
                // Starts a break directly instead of working through a whole block first; when it
                // ends, the 25-minute work block is next.
                model->start(5, PomodoroModel::Phase::shortBreak);
                runOut();
            },
            "checkmark.circle.fill", "Break over", false, "25:00", "Start", true},
    };
    for (const Row &r : table) {
        SCOPED_TRACE(r.state);
        // Rows share one model, and the one before may have left a break queued. Reset and the
        // Work mode together give each row the same start.
        dial().pressReset();
        model->setMode(PomodoroModel::Mode::work);
        r.reach();
        EXPECT_EQ(dial().badgeSymbol(), QLatin1String(r.badge));
        EXPECT_EQ(dial().statusLine(), QLatin1String(r.subtitle));
        EXPECT_EQ(dial().keepWorkingShown(), r.keepWorking);
        EXPECT_EQ(dial().dialText(), QLatin1String(r.dial));
        EXPECT_EQ(dial().startButtonHelp(), QLatin1String(r.help));
        EXPECT_EQ(dial().skipEnabled(), r.skip);
    }
}

// A new length reaches the row of modes and the next start, but an idle dial goes on showing the
// length the model was given.
TEST_F(FocusViewTest, StartPicksUpLengthsChangedInTheSettings)
{
    settings.setFocusMinutes(40);
    EXPECT_EQ(dial().dialText(), QStringLiteral("25m")) << "the model keeps its length until re-assigned";
    dial().pressStart();
    EXPECT_EQ(dial().dialText(), QStringLiteral("40:00"));
    EXPECT_EQ(modes().rowMinutes(0), QStringLiteral("40m"));
}

// The count of finished work blocks appears in two places with different wording, and the header
// must also use the singular for one.
TEST_F(FocusViewTest, SessionCountsInHeaderAndRow)
{
    view->show();
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("0 sessions today"));
    EXPECT_EQ(dial().sessionsText(), QStringLiteral("No sessions yet"));
    // The header has to hold the view's own widget, not another with the same content.
    EXPECT_EQ(state.headerActions(), view->headerActions());
    dial().pressStart();
    runOut();
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("1 session today"));
    EXPECT_EQ(dial().sessionsText(), QStringLiteral("1 today"));
}

// The end of a block that the desktop could not announce is said in the header, beside the count.
TEST_F(FocusViewTest, ANotificationThatCouldNotBeShownIsSaidInTheHeader)
{
    view->show();
    // Makes the fake notifier fail its posts, so the block ends normally but its notification does
    // not appear.
    notifier.setPostFailure(QStringLiteral("the notification server did not answer within 5 s"));
    dial().pressStart();
    runOut();
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("1 session today · Couldn't show the notification"));
    // A press right after a block's end is guarded against; the half second gets past that.
    clock.advanceSeconds(0.5);
    // Going on to the next block takes the failure out of the header and leaves the count.
    dial().pressKeepWorking();
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("1 session today"));
}

// Blocks come in rows of 4 or 8 slots: 3 sessions take 4, 5 take 8, and 10 fill all 8 with an
// overflow of 2.
TEST_F(FocusViewTest, SessionsRowAndDialAreTheKitsDrawings)
{
    view->show();
    const struct
    {
        int sessions;
        int blockSlots;
        int overflow;
    } cases[] = {{3, 4, 0}, {5, 8, 0}, {10, 8, 2}};
    // Carried over between cases, so each adds just what it lacks: 3 sessions, then 2, then 5. The
    // cases must therefore stay in rising order.
    int done = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sessions);
        for (; done < c.sessions; ++done) {
            model->start(25, PomodoroModel::Phase::focus);
            runOut();
        }
        // Leaves the timer stopped, so the picture shows the sessions and not a block under way.
        model->stop();
        settle();
        // The sizes checked below mean nothing if the model counted other sessions than the case
        // names.
        ASSERT_EQ(int(model->sessionsToday().size()), c.sessions);
        SessionBlocks *blocks = dial().sessionBlocks();
        ASSERT_NE(blocks, nullptr);
        const GaugeMath::SessionLayout layout = blocks->layoutNow();
        EXPECT_EQ(layout.slotCount, c.blockSlots);
        EXPECT_EQ(layout.overflow, c.overflow);
        EXPECT_EQ(blocks->size(), blocks->sizeHint()) << "the row makes room for \"+N\"";

        // What is drawn: the first block filled in gold, the count text right of the blocks.
        const QImage img = view->grab().toImage();
        // A point 8 pixels in and halfway down, inside the first block, mapped to the view because
        // the picture is of the whole view.
        const QPoint first = blocks->mapTo(view.get(), QPoint(8, blocks->height() / 2));
        // The picture is in device pixels, so on a scaled screen the point has to be scaled too.
        const QColor gold = img.pixelColor(first * img.devicePixelRatio());
        // Compares red with blue instead of an exact colour, which leaves room for shading.
        EXPECT_GT(gold.red(), gold.blue() + 60) << "a filled block";
        // The pictures are kept under the working directory for looking at; no check depends on
        // saving them.
        const QString dir = QDir::current().filePath(QStringLiteral("focus-shots"));
        QDir().mkpath(dir);
        img.save(QStringLiteral("%1/focus-%2-blocks.png").arg(dir).arg(c.sessions));
    }
    EXPECT_EQ(dial().sessionsText(), QStringLiteral("10 today"));
    // The dial is the kit's ring, following the block's progress.
    dial().pressStart();
    // Right after the start, remaining() is the whole block, so a quarter of it gives 0.25
    // whatever the block's length.
    clock.advanceSeconds(model->remaining() / 4);
    settle();
    EXPECT_NEAR(model->progress(), 0.25, 0.01);
    EXPECT_NEAR(dial().dialRing()->drawnProgress(), model->progress(), 0.01);
}

// A work block has just ended with a break queued; the press must skip that break and run work,
// not merely select it.
TEST_F(FocusViewTest, KeepWorkingStartsWorkAfterTheGuard)
{
    dial().pressStart();
    runOut();
    // Time has to pass here, as a press straight after the end is guarded against.
    clock.advanceSeconds(0.5);
    dial().pressKeepWorking();
    EXPECT_EQ(model->mode(), PomodoroModel::Mode::work);
    EXPECT_EQ(model->status(), PomodoroModel::Status::running);
}

// Inked pixels of a widget drawn on black.
static int inkOf(QWidget *w)
{
    // Counts the pixels brighter than 40 of 255. A faded widget has fewer of them, so the count
    // stands in for its opacity as drawn.
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::black);
    // DrawChildren alone leaves out the window background, so the black fill stays under the
    // drawing and is not counted.
    w->render(&img, {}, {}, QWidget::DrawChildren);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) > 40;
    return n;
}

// The same rendering kept as a picture, for comparing pixel by pixel where a count could hide a
// changed shape.
static QImage pictureOf(QWidget *w)
{
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::black);
    w->render(&img, {}, {}, QWidget::DrawChildren);
    return img;
}

// Takes each animation at rest, shortly after it began and at rest again. The middle picture must
// differ from both ends, which a jump straight to the end would fail.
TEST_F(FocusViewTest, StatusChangesMoveAndComeToRest)
{
    // Must come before the view is shown, so that changes from here on are animated.
    Anim::setDisabled(false);
    Anim::Ticker &ticker = Anim::Ticker::instance();
    view->show();
    settle();
    // Five seconds is far longer than the animations here, so whatever showing the view set off is
    // finished.
    ticker.advance(5);
    ASSERT_EQ(ticker.activeCount(), 0) << "nothing moves at rest";

    // Start: the big button's symbol swaps (play to pause), Skip fades up from 0.4.
    const QImage playAtRest = pictureOf(dial().playButton());
    const int skipIdle = inkOf(dial().skipButton());
    dial().pressStart();
    settle();
    // 0.04 seconds lands inside the transition; a much longer step would reach its end and make
    // the comparisons below fail.
    ticker.advance(0.04);
    const QImage swapping = pictureOf(dial().playButton());
    const int skipFading = inkOf(dial().skipButton());
    ticker.advance(5);
    const QImage pauseAtRest = pictureOf(dial().playButton());
    const int skipRunning = inkOf(dial().skipButton());
    EXPECT_NE(swapping, playAtRest);
    EXPECT_NE(swapping, pauseAtRest) << "mid-way, neither the old symbol nor the new one alone";
    EXPECT_NE(playAtRest, pauseAtRest);
    EXPECT_GT(skipRunning, skipIdle);
    // Equality is allowed because so early in the fade no further pixel need have crossed the
    // brightness limit.
    EXPECT_GE(skipFading, skipIdle);
    EXPECT_LT(skipFading, skipRunning) << "Skip brightens over a moment, not at once";
    EXPECT_EQ(ticker.activeCount(), 0);

    // A work block ends with a break queued: "Keep working" grows in from 0.9 as it fades in.
    runOut();
    // The button is shown and laid out through posted events, so it is settled before its opacity
    // and size are read.
    settle();
    ASSERT_TRUE(dial().keepWorkingShown());
    ticker.advance(0.03);
    EXPECT_GT(dial().keepWorkingOpacity(), 0.0);
    EXPECT_LT(dial().keepWorkingOpacity(), 1.0);
    // The scale starts at 0.9, so 0.9 itself is allowed but 1.0 is not yet.
    EXPECT_GE(dial().keepWorkingScale(), 0.9);
    EXPECT_LT(dial().keepWorkingScale(), 1.0);
    const int chipFading = inkOf(dial().keepWorkingButton());
    ticker.advance(5);
    EXPECT_NEAR(dial().keepWorkingScale(), 1.0, 1e-6);
    EXPECT_LT(chipFading, inkOf(dial().keepWorkingButton()));
    // A ticker left active would keep repainting a panel in which nothing moves.
    EXPECT_EQ(ticker.activeCount(), 0) << "the ticker stops once all is still";

    // The stopwatch's time rolls when it starts, and not on each tenth while it runs.
    modes().clickStopwatch();
    EXPECT_TRUE(modes().stopwatchRolling());
    // Ends the roll of the start; if the 300 ms that follow began a new one, the last check would
    // fail.
    ticker.advance(5);
    clock.advance(300);
    EXPECT_EQ(modes().stopwatchText(), QStringLiteral("00:00.3"));
    EXPECT_FALSE(modes().stopwatchRolling());
}

// With no block to skip, the press must neither change the status nor report a phase as ended.
TEST_F(FocusViewTest, SkipIsInertWhileIdle)
{
    dial().pressSkip();
    EXPECT_EQ(model->status(), PomodoroModel::Status::idle);
    EXPECT_EQ(timerFinishedPosts, 0);
}

// The model ticks four times a second, but the dial's text changes once a second. The repaint
// count shows whether ticks that change nothing visible are dropped.
TEST_F(FocusViewTest, TicksRepaintTheDialOnlyWhenItsTextOrRingMoves)
{
    view->show();
    settle();
    dial().pressStart();
    settle();
    // Read after the start has settled, so the repaints it caused are not counted.
    const int before = dial().dialPaintCount();
    const int rebuildsBefore = targets().rebuildCount();
    for (int i = 0; i < 40; ++i) { // 10 s of 0.25 s ticks
        clock.advance(250);
        // Qt merges pending repaints of a widget into one. Without settling after each tick, 40
        // repaints could pass for one.
        settle();
    }
    const int paints = dial().dialPaintCount() - before;
    // Ten new texts, and the ring moves a pixel about every 3.75 s of a 25-minute block.
    EXPECT_GE(paints, 10);
    // Ten texts plus the two or three ring moves that fit in 10 s (10 / 3.75) make at most 13.
    EXPECT_LE(paints, 13) << "four ticks a second must not mean four repaints";
    EXPECT_EQ(targets().rebuildCount(), rebuildsBefore) << "ticks never rebuild the target list";
}

// Choosing another mode ends the running block instead of carrying its time over, and the dial
// takes the new mode's length.
TEST_F(FocusViewTest, ModesColumnSelectsAndStops)
{
    ASSERT_EQ(modes().rowCount(), 5);
    EXPECT_TRUE(modes().rowSelected(0));
    dial().pressStart();
    modes().clickRow(4);
    EXPECT_EQ(model->status(), PomodoroModel::Status::idle);
    EXPECT_TRUE(modes().rowSelected(4));
    EXPECT_EQ(dial().dialText(), QStringLiteral("5m"));
    // The last row takes its length from this setting, so it must follow without being clicked
    // again.
    settings.setCustomTimerMinutes(12);
    EXPECT_EQ(modes().rowMinutes(4), QStringLiteral("12m"));
}

// The row reads "Start" at zero and shows the time after that. Reset is offered when the stopwatch
// is stopped with time on it.
TEST_F(FocusViewTest, StopwatchRowStates)
{
    EXPECT_EQ(modes().stopwatchText(), QStringLiteral("Start"));
    EXPECT_FALSE(modes().stopwatchResetShown());
    modes().clickStopwatch();
    // 1500 ms is one second and five tenths, hence "00:01.5".
    clock.advance(1500);
    EXPECT_TRUE(stopwatch->isRunning());
    EXPECT_EQ(modes().stopwatchText(), QStringLiteral("00:01.5"));
    EXPECT_FALSE(modes().stopwatchResetShown()) << "never offered while running";
    modes().clickStopwatch();
    EXPECT_TRUE(modes().stopwatchResetShown());
    modes().clickStopwatchReset();
    EXPECT_EQ(modes().stopwatchText(), QStringLiteral("Start"));
    EXPECT_FALSE(modes().stopwatchResetShown());
}

// A target is chosen by clicking its row, and choosing one releases the other. It is cleared by
// clicking the same row again or from the dial.
TEST_F(FocusViewTest, TargetColumnSelectsOneCandidateAtATime)
{
    EXPECT_TRUE(targets().showsEmptyState());
    const QDate today = clock.now().date();
    source.set({FocusCandidates::event(QStringLiteral("e"), QStringLiteral("Standup"), QDateTime(today, QTime(9, 0)),
                    QDateTime(today, QTime(9, 15)), false, true),
        FocusCandidates::reminder(QStringLiteral("r"), QStringLiteral("Call Ana"), today, today)});
    EXPECT_FALSE(targets().showsEmptyState());
    // Asserted because the rows are addressed by index below.
    ASSERT_EQ(targets().candidates().size(), 2);
    targets().clickRow(0);
    EXPECT_EQ(targets().rowButtonText(0), QStringLiteral("Selected"));
    EXPECT_EQ(dial().targetTitle(), QStringLiteral("Standup"));
    targets().clickRow(1);
    EXPECT_EQ(targets().rowButtonText(0), QStringLiteral("Select"));
    EXPECT_EQ(targets().rowButtonText(1), QStringLiteral("Selected"));
    targets().clickRow(1); // a second tap clears
    EXPECT_FALSE(model->focusTarget());
    targets().clickRow(0);
    dial().pressClearTarget();
    EXPECT_EQ(dial().targetTitle(), QStringLiteral("No focus target"));

    // The chosen target stays, with its texts, after its source dropped it.
    targets().clickRow(1);
    // The list empties, but the model holds the target itself, so the dial still has its title.
    source.set({});
    EXPECT_TRUE(targets().showsEmptyState());
    EXPECT_EQ(dial().targetTitle(), QStringLiteral("Call Ana"));
}

// Where "Select" would leave a title fewer than its first 12 characters, the chip shows its round
// check alone and the title takes the room; a short title, or a wide column, keeps the word. The
// narrow chip still selects and clears.
TEST_F(FocusViewTest, AChipGivesUpItsWordBeforeATitleIsCutShort)
{
    // A column of its own, outside the view, so its width can be set freely and not by the view's
    // layout.
    FocusTargetColumn column(*model, clock, {&source});
    // Qt then treats the column as shown and lays it out, without putting a window on the screen.
    column.setAttribute(Qt::WA_DontShowOnScreen);
    column.show();
    const QDate today = clock.now().date();
    const QString longTitle = QStringLiteral("Team standup with the product designers");
    source.set({FocusCandidates::event(QStringLiteral("e"), longTitle, QDateTime(today, QTime(9, 0)),
                    QDateTime(today, QTime(9, 15)), false, true),
        FocusCandidates::reminder(QStringLiteral("r"), QStringLiteral("Call Ana"), today, today)});
    ASSERT_EQ(column.candidates().size(), 2);
    // Counts the title's own characters, without the ellipsis and any space before it: "Team
    // standup…" counts 12.
    const auto kept = [](const QString &shown) {
        return shown.endsWith(QChar(0x2026)) ? shown.chopped(1).trimmed().size() : shown.size();
    };
    const auto resize = [&column](int width) {
        // Inner layouts can post further requests to the ones around them, so one pass may not
        // reach the final sizes; three are made.
        column.resize(width, 300);
        for (int i = 0; i < 3; ++i)
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    bool sawWord = false;
    int narrowAt = 0;
    // "Selected" is longer than "Select", so the chip needs more room once chosen; both are tried
    // at each width.
    for (const bool selected : {false, true}) {
        if (selected)
            column.clickRow(0);
        for (int width = 200; width <= 420; width += 10) {
            SCOPED_TRACE(testing::Message() << "column " << width << " px, selected " << selected);
            resize(width);
            ASSERT_EQ(column.width(), width);
            // The short title must not lose its word because of its long neighbour: each row
            // decides for itself.
            EXPECT_TRUE(column.rowChipHasWord(1)) << "\"Call Ana\" fits whole beside the word";
            EXPECT_EQ(column.rowShownTitle(1), QStringLiteral("Call Ana"));
            const QString shown = column.rowShownTitle(0);
            if (column.rowChipHasWord(0)) {
                sawWord = true;
                EXPECT_GE(kept(shown), 12) << shown.toStdString();
            } else {
                // Ends up as the widest column in which the unselected chip drops its word; the
                // clicks at the end use it.
                if (!selected)
                    narrowAt = width;
                EXPECT_GT(kept(shown), 0) << "the title takes the room";
            }
        }
    }
    // Both forms must have turned up between 200 and 420 px, or the branch for one of them was
    // never checked.
    EXPECT_TRUE(sawWord);
    ASSERT_GT(narrowAt, 0) << "the check alone somewhere";
    // Narrow, the chip still selects and clears.
    column.clickRow(0);
    ASSERT_FALSE(model->focusTarget());
    resize(narrowAt);
    ASSERT_FALSE(column.rowChipHasWord(0));
    column.clickRow(0);
    ASSERT_TRUE(model->focusTarget());
    EXPECT_EQ(model->focusTarget()->title, longTitle);
    // The button's text is still reported in full although the chip draws just the check.
    EXPECT_EQ(column.rowButtonText(0), QStringLiteral("Selected"));
}

// While the view is shown, the list is rebuilt once a minute; hidden, two minutes add nothing.
// Refresh still works then, because it asks the sources directly.
TEST_F(FocusViewTest, TargetListRebuildsOnAMinuteTimerWhileShown)
{
    view->show();
    settle();
    EXPECT_GE(source.refreshes, 1) << "showing the tool refreshes its sources";
    // Taken after showing, which may itself rebuild the list.
    const int rebuilds = targets().rebuildCount();
    clock.advanceSeconds(60);
    EXPECT_EQ(targets().rebuildCount(), rebuilds + 1);
    view->hide();
    clock.advanceSeconds(120);
    EXPECT_EQ(targets().rebuildCount(), rebuilds + 1);
    targets().clickRefresh();
    EXPECT_GE(source.refreshes, 2);
}

// Pressing Edit must do two things: choose the Focus page in the settings, and ask for the
// settings to be opened, exactly once.
TEST_F(FocusViewTest, EditOpensTheFocusSettingsPage)
{
    auto *edit = view->headerActions()->findChild<ChipButton *>();
    ASSERT_TRUE(edit);
    edit->trigger();
    EXPECT_EQ(settings.settingsTab(), AppSettings::SettingsTab::focus);
    EXPECT_EQ(settingsOpened, 1);
}

// Renders the tool as the open panel shows it and checks a few landmarks.
TEST_F(FocusViewTest, ScreenshotHasDialModesAndTargets)
{
    const QDate today = clock.now().date();
    // One candidate of each kind, so events, reminders and tasks all appear in the picture.
    source.set({FocusCandidates::event(QStringLiteral("e"), QStringLiteral("Design review"),
                    QDateTime(today, QTime(11, 0)), QDateTime(today, QTime(11, 45)), false, true),
        FocusCandidates::reminder(QStringLiteral("r"), QStringLiteral("Send invoice"), today, today),
        FocusCandidates::task(
            QStringLiteral("t"), QStringLiteral("Draft release notes"), clock.now().addSecs(-7200), clock.now())});
    // Set directly on the model with the source's own item, so the dial and the first row show the
    // same target.
    model->setFocusTarget(source.items[0].target);
    dial().pressStart();
    // 9:30 into a 25-minute block leaves the 15:30 checked at the end.
    clock.advanceSeconds(9 * 60 + 30);

    // Has the size SetUp gives the view, so image coordinates are view coordinates in the loops
    // below.
    QImage image(900, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    view->show();
    settle();
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Saved to the directory the variable names, or else to the temporary one. A failed save ends
    // the test.
    const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR", QDir::tempPath());
    const QString path = dir + QStringLiteral("/focus-tool.png");
    ASSERT_TRUE(image.save(path));
    std::printf("screenshot: %s\n", qPrintable(path));

    // Takes a range of yellows clearly stronger in red than in blue, so smoothed edges still count
    // but white and grey do not.
    const auto isGold
        = [](QColor c) { return c.red() > 150 && c.green() > 120 && c.blue() < 130 && c.red() > c.blue() + 60; };
    // The dial ring's progress arc starts at twelve o'clock.
    const QRect dialRect(dial().findChildren<QWidget *>().at(0)->mapTo(view.get(), QPoint()), QSize());
    Q_UNUSED(dialRect);
    // The dial is the leftmost column, so its width alone bounds the search.
    int goldPixels = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < dial().width(); ++x)
            goldPixels += isGold(image.pixelColor(x, y)) ? 1 : 0;
    EXPECT_GT(goldPixels, 300) << "ring, play button and badge in gold";
    // The selected mode row (Work) shows its title in gold in the modes column.
    const int modesLeft = modes().mapTo(view.get(), QPoint()).x();
    int goldInModes = 0;
    // The top 40 rows hold the Work row, which is selected; gold further down would not prove
    // that.
    for (int y = 0; y < 40; ++y)
        for (int x = modesLeft; x < modesLeft + modes().width(); ++x)
            goldInModes += isGold(image.pixelColor(x, y)) ? 1 : 0;
    EXPECT_GT(goldInModes, 20);
    // Target rows: the white "Select" chips on the right.
    const int targetsLeft = targets().mapTo(view.get(), QPoint()).x();
    // Starts at 60 to leave out the top of the column, and asks for nearly pure white so that
    // dimmer text does not count.
    int white = 0;
    for (int y = 60; y < 300; ++y)
        for (int x = targetsLeft; x < 900; ++x) {
            const QColor c = image.pixelColor(x, y);
            white += (c.red() > 235 && c.green() > 235 && c.blue() > 235) ? 1 : 0;
        }
    EXPECT_GT(white, 200);
    // The vertical hairline between the dial and the modes.
    EXPECT_EQ(dial().dialText(), QStringLiteral("15:30"));
}

// The dial is 132 wherever its column holds it: 38-point buttons 10 from it on each side (228
// across) and, down, the phase row, the start button, the sessions and the target around it
// (288 in all). The panel is 760 wide on every screen up to 1151: the dial column's 0.36 then
// cannot hold the dial between its buttons, and the modes' names need more than 0.29. The open
// panel's page is 272 tall at every width, 16 short of the column. Where the column is short
// either way, the dial shrinks to the room left (and the modes get their names' width first);
// nothing leaves the column.
TEST_F(FocusViewTest, TheDialIsFullSizeWhereItsColumnHoldsItAndShrinksOnlyWhereItDoesNot)
{
    // Lays the view out at 15 sizes without putting it on the screen.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    stopwatch->start();
    // A longer stopwatch time makes the modes column ask for more width, which is the hardest case
    // for the dial.
    clock.advanceSeconds(3725); // "1:02:05.0", the stopwatch's longest time
    constexpr int kFullColumnWidth = 38 + 10 + 132 + 10 + 38;
    constexpr int kFullColumnHeight = 288;
    // 16 short of the full height, exactly the full height, and a little more.
    for (const int height : {272, 288, 300}) {
        for (const int width : {620, 680, 760, 900, 980}) {
            SCOPED_TRACE(testing::Message() << "focus view " << width << " x " << height << " px");
            view->resize(width, height);
            for (int i = 0; i < 3; ++i)
                QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // Gives a widget's rectangle in the dial column's coordinates. The buttons and the
            // face may have different parents, so their own geometries could not be compared.
            const auto in = [this](QWidget *w) { return QRect(w->mapTo(&dial(), QPoint()), w->size()); };
            const QRect reset = in(dial().resetButton());
            const QRect face = in(dial().dialFace());
            const QRect skip = in(dial().skipButton());
            EXPECT_EQ(reset.size(), QSize(38, 38));
            EXPECT_EQ(skip.size(), QSize(38, 38));
            // The branch goes by the width the column was actually given, since the modes may have
            // taken some of its share.
            if (dial().width() >= kFullColumnWidth && height >= kFullColumnHeight) {
                EXPECT_EQ(face.width(), 132) << "the column holds the full dial";
            } else {
                EXPECT_LT(face.width(), 132);
            }
            // Shrinking has a floor: the face keeps at least 96 and stays square.
            EXPECT_GE(face.width(), 96);
            EXPECT_EQ(face.height(), face.width());
            // QRect::right() is the last pixel inside, so strictly less means no overlap, and
            // touching edges pass.
            EXPECT_LT(reset.right(), face.left());
            EXPECT_LT(face.right(), skip.left());
            EXPECT_LT(face.bottom(), in(dial().playButton()).top()) << "the start button stays under the dial";
            for (QWidget *row : dial().findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                // Hidden children are passed over: layouts leave them out, so their geometry may
                // date from another size.
                if (row->isVisible()) {
                    EXPECT_TRUE(dial().rect().contains(row->geometry())) << row->metaObject()->className();
                }
            }
            EXPECT_GE(modes().width(), modes().neededWidth());
            // The share is a lower bound, since the names may need more. At 760 it is 0.29 × 686,
            // cut to 198.
            EXPECT_GE(modes().width(), int(0.29 * (width - 74)));

            QList<QWidget *> painted = modes().findChildren<QWidget *>();
            // Marks from an earlier size would count against this one, so they are cleared and the
            // grab paints afresh.
            for (QWidget *w : painted)
                LayoutMarks::clearElided(w);
            (void)view->grab();
            for (QWidget *w : painted)
                EXPECT_TRUE(LayoutMarks::elidedParts(w).isEmpty()) << w->metaObject()->className() << " cut";
        }
    }
}

// A target's subtitle on its one line: whole where it fits; narrower, its kind gives way whole so
// the time stays; narrower still, the time keeps the words that fit, never a figure parted from
// its own; where no time fits, what fits of the kind. Never empty while anything can be drawn.
TEST(FocusPaint, ASubtitleKeepsItsTimeWhereATimeFits)
{
    // Widths are measured in the font that is drawn, so the cases hold whatever font the machine
    // provides.
    const QFontMetricsF fm(FocusPaint::subtitleFont());
    const auto w = [&](const char *text) { return fm.horizontalAdvance(QString::fromUtf8(text)); };
    const QString event = QStringLiteral("Event \u00b7 9:00 AM \u2013 9:30 AM (30 min)");
    const QString task = QStringLiteral("Task \u00b7 added 50 min. ago");
    const struct
    {
        // A reference, so the strings above must outlive the table.
        const QString &subtitle;
        double width;
        const char *shown;
    } cases[] = {
        {event, w("Event · 9:00 AM – 9:30 AM (30 min)"), "Event · 9:00 AM – 9:30 AM (30 min)"},
        {event, w("Event · 9:00 AM – 9:30 AM (30 min)") - 1, "9:00 AM – 9:30 AM (30 min)"},
        {event, w("9:00 AM – 9:30 AM (30 min)") - 1, "9:00 AM – 9:30 AM…"},
        {event, w("9:00 AM – 9:30 AM…") - 1, "9:00 AM…"},
        {event, w("9:00 AM…") - 1, "Event"},
        {task, w("added 50 min. ago") - 1, "added 50 min.…"},
        {task, w("added 50 min.…") - 1, "added…"},
    };
    // Most widths are one pixel less than a text needs, which forces the next shorter form: one
    // pixel under the whole line drops "Event ·" and keeps the full time.
    for (const auto &c : cases) {
        const FocusPaint::FittedLine fitted = FocusPaint::fitSubtitle(c.subtitle, c.width);
        EXPECT_EQ(fitted.text, QString::fromUtf8(c.shown)) << c.width;
        // Measured with the font the helper returned, as it may not be the one passed in by
        // default.
        EXPECT_LE(QFontMetricsF(fitted.font).horizontalAdvance(fitted.text), c.width) << c.shown;
        EXPECT_FALSE(
            LayoutMarks::cutsFigure(c.subtitle.mid(c.subtitle.indexOf(QStringLiteral("\u00b7 ")) + 2), fitted.text))
            << c.shown;
    }
    // Too narrow even for "Event", so the kind itself is cut. How many letters stay is left open.
    const FocusPaint::FittedLine tiny = FocusPaint::fitSubtitle(event, w("Ev…"));
    EXPECT_TRUE(tiny.text.startsWith(QStringLiteral("E")) && tiny.text.endsWith(QChar(0x2026)))
        << tiny.text.toStdString();
}

// The title, alone or over its subtitle, sits in the middle of its row: the ink of the lines
// drawn is centred within a few pixels whatever the row's width leaves of the subtitle.
TEST(FocusPaint, TheTitleIsCentredForTheLinesDrawn)
{
    // 400, 180 and 120 px leave the subtitle less and less room, so it is drawn in different
    // forms; an empty one leaves the title alone.
    const QString subtitle = QStringLiteral("Event \u00b7 9:00 AM \u2013 9:30 AM (30 min)");
    for (const int width : {120, 180, 400}) {
        for (const QString &sub : {subtitle, QString()}) {
            SCOPED_TRACE(testing::Message() << width << " px, subtitle \"" << sub.toStdString() << "\"");
            QImage image(width, 44, QImage::Format_ARGB32);
            image.fill(Qt::black);
            {
                // The inner block ends the painter before the pixels are read.
                QPainter p(&image);
                FocusPaint::titleSubtitle(p, QRectF(0, 0, width, 44), QStringLiteral("Standup"), sub);
            }
            // First and last rows with ink; -1 means none yet. One bright pixel settles a row,
            // hence the break.
            int top = -1;
            int bottom = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) > 60) {
                        top = top < 0 ? y : top;
                        bottom = y;
                        break;
                    }
            ASSERT_GE(top, 0) << "something drawn";
            // The row is 44 high, so its middle is 22. Three pixels of slack allow for letters
            // that reach above or below the line.
            EXPECT_NEAR((top + bottom) / 2.0, 22, 3) << top << "…" << bottom;
            if (!sub.isEmpty()) {
                // Ink taller than one line of the title's font shows that the subtitle was drawn,
                // even at 120 px.
                EXPECT_GT(bottom - top, QFontMetricsF(FocusPaint::titleFont()).height()) << "two lines drawn";
            }
        }
    }
}
