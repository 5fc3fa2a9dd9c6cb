/*
 * Checks the agent usage page, from the plain functions behind its texts and colours to the pixels
 * it draws. The fixture builds a model over demo data or over logs in a test directory, with a
 * manual clock and fakes around it, and shoot() lays a page out and returns its image. The last
 * two tests look for runs of ink in that image to tell whole text from cut text. A model over logs
 * has to be started and left to go idle before its figures are read.
 */
#include "agent_corpus.h"
#include "agents/ai_format.h"
#include "agents/ai_usage_model.h"
#include "agents/ai_usage_texts.h"
#include "agents/claude_hooks.h"
#include "agents/demo_ai_usage.h"
#include "agents/ui/ai_usage_view.h"
#include "components/animation.h"
#include "components/buttons.h"
#include "components/notch_theme.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "core/notch_state.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/desktop/fake_desktop_opener.h"
#include "platform/files/file_source.h"
#include "platform/procfs/fake_process_table.h"
#include "support/test_env.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPalette>
#include <QPixmap>

#include <QGraphicsOpacityEffect>

#include <gtest/gtest.h>

namespace {

// Members are built in the order they are declared, and that order matters: hookDir supplies the
// paths in files, and files goes into hooks.
class AIUsageViewTest : public ::testing::Test
{
protected:
    // The switch acts on the settings file the test points it at.
    QString hookDir = testenv::freshDir(QStringLiteral("view"));
    ClaudeHookFiles files {
        hookDir + QStringLiteral("/settings.json"), hookDir + QStringLiteral("/Velmora/claude-events.jsonl")};
    ClaudeSettingsHooks hooks {files};
    FakeDesktopOpener opener;
    AIUsageViewTest()
        // Noon, so a corpus of the last hours lies within today whenever the suite runs.
        : clock(QDateTime(QDate::currentDate(), QTime(12, 0)))
        , center(clock)
        , settings(store, login)
    {
        root = hookDir + QStringLiteral("/home");
    }
    // The model over the logs, or the demo's.
    std::unique_ptr<AIUsageModel> model(bool demo)
    {
        // Both models get the same dependencies, which lets the demo test look at the clock and
        // the process table to see that they were left alone.
        AIUsageModel::Dependencies deps {clock, center, settings, processes, FileSource::system(), root, {}};
        if (demo)
            return std::make_unique<DemoAIUsageModel>(std::move(deps));
        return std::make_unique<AIUsageModel>(std::move(deps));
    }
    // Renders the page at the panel's content size; saved for a look when asked.
    QImage shoot(AIUsageView &view, const char *name)
    {
        view.resize(860, qEnvironmentVariableIsSet("VELMORA_SHOTS_TALL") ? 480 : 280);
        // Has to be set before show(): the page is then laid out and gets its show event without a
        // window appearing on the screen.
        view.setAttribute(Qt::WA_DontShowOnScreen);
        QPalette palette = view.palette();
        // inkRuns() measures ink against this same colour, so a change here has to be made there
        // too.
        palette.setColor(QPalette::Window, QColor(0x0c, 0x0c, 0x0e));
        view.setPalette(palette);
        view.setAutoFillBackground(true);
        view.show();
        // Lets pending layout and paint events run, so the grab does not catch a half laid out
        // page.
        QApplication::processEvents();
        const QImage image = view.grab().toImage();
        if (qEnvironmentVariableIsSet("VELMORA_SHOTS_DEBUG"))
            for (QWidget *w : view.findChildren<QWidget *>())
                qWarning() << w->metaObject()->className() << w->geometry() << w->minimumSizeHint();
        if (qEnvironmentVariableIsSet("VELMORA_SHOTS_DIR"))
            image.save(qEnvironmentVariable("VELMORA_SHOTS_DIR") + QLatin1Char('/') + QLatin1String(name) + ".png");
        return image;
    }

    // The center is built from the clock, and the settings from the store and the login item, so
    // each of those is declared before the member that takes it.
    ManualClock clock;
    LiveActivityCenter center;
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings;
    FakeProcessTable processes;
    NotchState state;
    QString root;
};

} // namespace

TEST(AIUsageTexts, LevelsPillCostsAndBars)
{
    struct Case
    {
        qint64 tokens;
        qint64 budget;
        const char *tag;
        const char *pill;
    };
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0));
    // Each pill is asked for two hours after the start and shows three hours left, so a block
    // lasts five hours. The percentage stops at 150, as 200 of 100 shows, and a budget of 0 gives
    // 0% instead of a division by zero.
    const Case cases[] = {{80, 100, "Heavy", "80% · resets 3h 0m"}, {100, 100, "Limit", "100% · resets 3h 0m"},
        {130, 100, "Limit", "130% · resets 3h 0m"}, {200, 100, "Limit", "150% · resets 3h 0m"},
        {50, 0, "On track", "0% · resets 3h 0m"}};
    for (const auto &c : cases) {
        AIBlockUsage block;
        block.start = start;
        block.tokens = c.tokens;
        block.budget = c.budget;
        const double p = AIUsageTexts::windowProgress(block);
        EXPECT_EQ(AIUsageTexts::levelTag(p), QString::fromUtf8(c.tag)) << c.tokens;
        EXPECT_EQ(AIUsageTexts::pillText(block, start.addSecs(7200)), QString::fromUtf8(c.pill)) << c.tokens;
    }
    AIBlockUsage ended;
    ended.start = start;
    ended.budget = 10;
    // 20000 seconds is over five and a half hours, past the end of the block, so the time left
    // stops at 0m and does not go negative.
    EXPECT_EQ(AIUsageTexts::pillText(ended, start.addSecs(20000)), QStringLiteral("0% · resets 0m"));
    EXPECT_EQ(AIUsageTexts::pillText(std::nullopt, start), QStringLiteral("No active window"));
    // The same shares as the Heavy and Limit cases above, so tag and colour change together.
    EXPECT_EQ(AIUsageTexts::levelColor(0.8), NotchPalette::orange);
    EXPECT_EQ(AIUsageTexts::levelColor(1.0), NotchPalette::negative);
    EXPECT_EQ(AIUsageTexts::levelColor(0.1), NotchPalette::purple);
    const QList<AIDayTotals> zeros(7);
    // The peak of a week without use is 1, not 0, so a bar's share can still be divided by it. A
    // day of 0 keeps a bar 4 high.
    EXPECT_EQ(AIUsageTexts::peak(zeros), 1);
    EXPECT_EQ(AIUsageTexts::barHeight(0, 1), 4);
    EXPECT_EQ(AIUsageTexts::barHeight(500, 1000), 35);
    EXPECT_EQ(AIUsageTexts::modelColor(QStringLiteral("opus")), NotchPalette::grey); // exact family only

    AIUsageFigures f;
    f.today.input = 1200;
    f.today.cost = 0.004;
    AgentSession waiting;
    waiting.state = AgentSession::State::waiting;
    AgentSession done;
    f.sessions = {waiting, done};
    // Of the two sessions just the waiting one is counted. 1200 tokens shorten to 1.2k, and a cost
    // of 0.004 shows as under a cent instead of rounding to zero.
    EXPECT_EQ(AIUsageTexts::subtitle(f), QStringLiteral("1 active · 1.2k · <$0.01 today"));
}

TEST_F(AIUsageViewTest, DemoPageFillsTheHeaderAndLeavesTheModelAlone)
{
    auto m = model(true);
    m->start();
    AIUsageView view(*m, hooks, opener, state, settings);
    const QImage image = shoot(view, "ai-usage-demo");
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("3 active · 22.00M · $61.40 today"));
    EXPECT_EQ(state.headerActions(), view.headerActions());
    view.hide();
    // Checked after start, show and hide, so a timer set by any of these steps and left running
    // would be counted.
    EXPECT_EQ(clock.activeTimerCount(), 0) << "no scan scheduled";
    EXPECT_EQ(processes.calls(), 0);
    EXPECT_EQ(m->scanTimerIntervalMs(), 0);
}

TEST_F(AIUsageViewTest, ShowingThePageSpeedsUpScansUntilHidden)
{
    AgentCorpus::Options o;
    o.root = root;
    o.now = clock.now();
    o.days = 1;
    o.claudeSessions = 5;
    o.toolOutputBytes = 100;
    (void)AgentCorpus::generate(o);
    auto m = model(false);
    m->start();
    // The first scan ends before the page is built, so the page starts from complete figures.
    m->waitForIdle();
    AIUsageView view(*m, hooks, opener, state, settings);
    const QImage image = shoot(view, "ai-usage-corpus");
    // Waits again, because a scan may be under way once the page has been shown, and the sessions
    // are read next.
    m->waitForIdle();
    EXPECT_TRUE(m->isActive());
    EXPECT_EQ(m->scanTimerIntervalMs(), 5000);
    EXPECT_FALSE(m->sessions().isEmpty());
    EXPECT_TRUE(state.headerSubtitle().endsWith(QStringLiteral(" today")));
    view.hide();
    EXPECT_FALSE(m->isActive());
    // Hiding the page slows the scan timer from 5 to 20 seconds but does not stop it.
    EXPECT_EQ(m->scanTimerIntervalMs(), 20000);
}

TEST_F(AIUsageViewTest, TheBellShowsWhatTheSettingsFileHolds)
{
    // The model is not started here: the bell depends on the hooks and their settings file, not on
    // usage figures.
    auto m = model(true);
    AIUsageView view(*m, hooks, opener, state, settings);
    view.show();
    EXPECT_FALSE(view.alertsOn());
    view.toggleAlerts();
    EXPECT_TRUE(view.alertsOn());
    // Reads the settings file directly, so the bell is compared with what was really written and
    // not with a flag of its own.
    EXPECT_TRUE(ClaudeHooks::isInstalled(files));
    view.toggleAlerts();
    EXPECT_FALSE(view.alertsOn());
    // An unreadable settings file: the install fails quietly and the bell stays off.
    QFile f(files.settings);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{not json");
    f.close();
    view.toggleAlerts();
    EXPECT_FALSE(view.alertsOn());
}

TEST_F(AIUsageViewTest, RowsMenuAndGameChip)
{
    auto m = model(true);
    m->start();
    AIUsageView view(*m, hooks, opener, state, settings);
    shoot(view, "ai-usage-rows");
    ASSERT_EQ(view.rowCount(), 5);
    // The arguments are the row and then the action within it. The opener logs its calls in order,
    // so the list below also shows that each trigger made exactly one call.
    view.triggerRowAction(0, 0);
    view.triggerRowAction(4, 1);
    EXPECT_EQ(opener.lines(),
        (QStringList {
            QStringLiteral("revealFiles /dev/null"), QStringLiteral("openFile /home/you/Developer/velmora")}));

    ChipButton *chip = nullptr;
    for (ChipButton *c : view.findChildren<ChipButton *>())
        if (c->label().text == QStringLiteral("Play while you wait"))
            chip = c;
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->isVisible());
    chip->trigger();
    EXPECT_EQ(state.tab(), Tab::game);
    // Shown, the chip fades out rather than vanishing, then goes.
    view.show();
    settings.setEnabled(Tab::game, false);
    // Sent by hand, since the demo model does not scan and so would not announce a change by
    // itself here.
    emit m->changed();
    EXPECT_TRUE(chip->isVisible());
    // The ticker is moved by hand, so no real time passes. 0.08 seconds lands inside the fade,
    // where the opacity must lie strictly between its ends; the 5 seconds further down run well
    // past its end.
    Anim::Ticker::instance().advance(0.08);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(chip->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_GT(effect->opacity(), 0.05);
    EXPECT_LT(effect->opacity(), 0.95);
    Anim::Ticker::instance().advance(5);
    EXPECT_FALSE(chip->isVisible());
    EXPECT_EQ(chip->graphicsEffect(), nullptr) << "no off-screen pass once still";
    // And back in.
    settings.setEnabled(Tab::game, true);
    emit m->changed();
    // Fading in, the chip is visible from the start and the effect goes once the fade is over.
    EXPECT_TRUE(chip->isVisible());
    Anim::Ticker::instance().advance(5);
    EXPECT_EQ(chip->graphicsEffect(), nullptr);
}

namespace {

// Columns of the row that hold text ink (light on the page's dark background).
QList<bool> inkColumns(const QImage &image, const QRect &row)
{
    // Indexed from the left edge of the row, not of the image. Widget coordinates serve as pixel
    // positions here, which holds at a device pixel ratio of 1.
    QList<bool> ink(row.width(), false);
    for (int x = 0; x < row.width(); ++x)
        for (int y = row.top(); y <= row.bottom() && !ink[x]; ++y)
            ink[x] = qGray(image.pixel(row.left() + x, y)) > 90;
    return ink;
}

} // namespace

TEST_F(AIUsageViewTest, LargeSumsAreDrawnWhole)
{
    // One costly reply earlier today: a six-figure sum.
    const QDateTime now = clock.now();
    // With the clock at noon this is 11:59. The lower bound matters within a minute of midnight,
    // where a minute earlier would fall on yesterday.
    const qint64 when = std::max(now.toMSecsSinceEpoch() - 60000, now.date().startOfDay().toMSecsSinceEpoch());
    const QString dir = root + QStringLiteral("/.claude/projects/-home-dev-big");
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile log(dir + QStringLiteral("/big.jsonl"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(AgentCorpus::claudeAssistantLine(AgentCorpus::isoTime(when), QStringLiteral("msg_big"),
                  QStringLiteral("req_big"), QStringLiteral("claude-opus-4-1"), 0, 1500000000, 0, 0)
        + '\n');
    log.close();
    auto m = model(false);
    m->start();
    m->waitForIdle();
    // Makes sure the sum is wide enough to be cut at all; a small one would pass without testing
    // anything.
    ASSERT_GT(m->figures().today.cost, 10000.0);
    AIUsageView view(*m, hooks, opener, state, settings);
    const QImage image = shoot(view, "ai-usage-large-sums");
    for (const char *name : {"todayFigures", "weekFigures"}) {
        auto *row = view.findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(row, nullptr) << name;
        const QRect rect(row->mapTo(&view, QPoint(0, 0)), row->size());
        const QList<bool> ink = inkColumns(image, rect);
        // The cost is the rightmost run of ink; the tokens sit apart from it on its left.
        int right = int(ink.size()) - 1;
        while (right >= 0 && !ink[right])
            --right;
        ASSERT_GE(right, 0) << name;
        int left = right;
        // Walks left until four blank columns in a row, so the narrower gaps between digits stay
        // inside the sum. With ink starting at column 40 the walk stops at 36, and adding 4 below
        // returns to 40.
        for (int gap = 0; left > 0 && gap < 4;) {
            --left;
            gap = ink[left] ? 0 : gap + 1;
        }
        left += 4;
        // The logs hold this one reply, so today's cost is also the week's and both rows are
        // measured against the same text.
        const QString cost = AIFormat::cost(m->figures().today.cost);
        const double advance = QFontMetricsF(NotchTheme::font(13, QFont::DemiBold)).horizontalAdvance(cost);
        // The advance includes the blank margins beside the outer glyphs, which leave no ink,
        // hence the 4 px of slack.
        EXPECT_GE(right - left + 1, advance - 4) << name << ": the cost is cut";
        EXPECT_TRUE(ink.mid(0, left - 4).contains(true)) << name << ": the tokens are missing";
    }
}

namespace {

// Widths of the runs of ink in a band of the image, runs closer than 4 px merged; ink is any
// pixel that stands apart from the page's background.
QList<int> inkRuns(const QImage &image, const QRect &band)
{
    const QColor page(0x0c, 0x0c, 0x0e);
    QList<int> runs;
    int start = -1;
    int gap = 0;
    // Runs four columns past the band so that a run touching its right edge is closed too. The
    // pixels there are not read, as the inner loop stops at band.right(), and count as blank.
    for (int x = band.left(); x <= band.right() + 4; ++x) {
        bool ink = false;
        for (int y = band.top(); x <= band.right() && y <= band.bottom() && !ink; ++y) {
            const QColor c = image.pixelColor(x, y);
            // Adds up the distance in all three channels, so coloured tags count as ink even where
            // they are dark.
            ink = std::abs(c.red() - page.red()) + std::abs(c.green() - page.green()) + std::abs(c.blue() - page.blue())
                > 24;
        }
        if (ink) {
            if (start < 0)
                start = x;
            gap = 0;
        } else if (start >= 0 && ++gap >= 4) {
            // The last gap columns are blank and not part of the run. Ink from 10 to 19 closes at
            // x = 23 with a gap of 4, giving 23 - 4 - 10 + 1 = 10.
            runs << x - gap - start + 1;
            start = -1;
        }
    }
    return runs;
}

} // namespace

// In a narrow page the tags after the project name are drawn whole or left out, never cut at the
// edge of the figures column.
TEST_F(AIUsageViewTest, SessionTagsAreWholeOrLeftOut)
{
    auto m = model(true);
    m->start();
    // The first line of each row: the tags between the project (first run) and the duration (last).
    const auto tagRuns = [&](int width) {
        AIUsageView view(*m, hooks, opener, state, settings);
        QImage image = shoot(view, "ai-usage-narrow");
        // shoot() fixes the width at 860, so the page is resized once shown and grabbed again; the
        // first image is dropped.
        view.resize(width, 280);
        QApplication::processEvents();
        image = view.grab().toImage();
        QList<QList<int>> rows;
        for (QWidget *row : view.findChildren<QWidget *>(QStringLiteral("sessionRow"))) {
            if (!row->isVisibleTo(&view))
                continue;
            const QRect band(row->mapTo(&view, QPoint(46, 4)), QSize(row->width() - 46, 16));
            if (!image.rect().contains(band))
                continue; // scrolled out of the page
            QList<int> runs = inkRuns(image, band);
            // Needs at least the project and the duration. A row with just these two adds an empty
            // list, so it keeps its place among the rows.
            if (runs.size() >= 2)
                rows << runs.mid(1, runs.size() - 2);
        }
        return rows;
    };
    const QList<QList<int>> wide = tagRuns(1100);
    const QList<QList<int>> narrow = tagRuns(600);
    ASSERT_FALSE(narrow.isEmpty());
    // Rows are compared by index, which pairs the same sessions only if neither width lost a row.
    ASSERT_EQ(narrow.size(), wide.size());
    bool someLeftOut = false;
    for (int r = 0; r < narrow.size(); ++r) {
        SCOPED_TRACE(testing::Message() << "row " << r);
        someLeftOut = someLeftOut || narrow[r].size() < wide[r].size();
        // A tag drawn at another position may cover a pixel more or less, so a difference of one
        // is not taken for a cut.
        for (int run : narrow[r])
            EXPECT_TRUE(wide[r].contains(run) || wide[r].contains(run - 1) || wide[r].contains(run + 1))
                << "a tag " << run << " px wide is cut (whole ones: " << ::testing::PrintToString(wide[r]) << ")";
    }
    EXPECT_TRUE(someLeftOut) << "the page was not narrow enough to leave a tag out";
}
