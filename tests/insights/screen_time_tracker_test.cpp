#include "insights/demo_screen_time.h"
#include "insights/screen_time_tracker.h"
#include "platform/files/quit_saves.h"

#include "platform/activity/fake_activity.h"
#include "platform/clock/manual_clock.h"
#include "support/test_env.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <map>

namespace {

using Category = ScreenTimeCategory;

const FrontApp kEditor {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"),
    QStringLiteral("/usr/share/applications/org.gnome.TextEditor.desktop"), QStringLiteral("text-editor")};
const FrontApp kBrowser {QStringLiteral("firefox-esr"), QStringLiteral("Firefox"), {}, {}};

class ScreenTimeTest : public ::testing::Test
{
protected:
    std::unique_ptr<ScreenTimeTracker> make()
    {
        auto t = std::make_unique<ScreenTimeTracker>(ScreenTimeTracker::dayFileOnDisk(m_dir, m_clock.now()), m_quit,
            ScreenTimeTracker::Options {m_clock, m_front, m_idle, m_display});
        return t;
    }
    double secondsOf(const ScreenTimeTracker &t, const QString &id) const
    {
        for (const AppUsage &a : t.today())
            if (a.id == id)
                return a.seconds;
        return 0;
    }
    QJsonObject dayFile(const QString &key) const
    {
        return QJsonDocument::fromJson(testenv::readFile(m_dir + QLatin1Char('/') + key + QStringLiteral(".json")))
            .object();
    }
    // The editor's seconds in a day's file. Saves land off the test's thread: a test waits for
    // the value it expects (testenv::eventuallyEq).
    double editorOnDisk(const QString &key) const
    {
        return dayFile(key).value(kEditor.id).toObject().value("seconds").toDouble();
    }

    QuitSaves m_quit;
    QString m_dir = testenv::freshDir(QStringLiteral("screentime"));
    ManualClock m_clock {QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
    FakeFrontAppSource m_front;
    FakeIdleSource m_idle;
    FakeDisplayPower m_display;
};

} // namespace

// One 15-second step under each condition: credited whole to the app in front, or not at all.
TEST_F(ScreenTimeTest, CreditsAStepOnlyWhenEveryConditionHolds)
{
    struct Case
    {
        const char *what;
        std::function<void(ScreenTimeTracker &)> arrange;
        double step;
        double expected;
        bool inFront = true; // idleness does not take the app out of front
    };
    const std::vector<Case> cases = {
        {"plain step", [](ScreenTimeTracker &) {}, 15, 15},
        {"idle just under the threshold", [this](ScreenTimeTracker &) { m_idle.idle = 119.9; }, 15, 15},
        {"idle at the threshold", [this](ScreenTimeTracker &) { m_idle.idle = 120; }, 15, 0},
        {"locked", [](ScreenTimeTracker &t) { t.setLocked(true); }, 15, 0, false},
        {"asleep", [](ScreenTimeTracker &t) { t.setAsleep(true); }, 15, 0, false},
        {"display off", [this](ScreenTimeTracker &) { m_display.on = false; }, 15, 0, false},
        {"nothing in front", [this](ScreenTimeTracker &) { m_front.activate(std::nullopt); }, 15, 0, false},
        {"a gap of a minute", [](ScreenTimeTracker &) {}, 60, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_dir).removeRecursively();
        m_idle.idle = 0;
        m_display.on = true;
        m_front.front = kEditor;
        auto t = make();
        t->start();
        c.arrange(*t);
        if (c.step == 60) {
            m_clock.setWallTime(m_clock.now().addSecs(60)); // the step comes late (a stalled loop)
            m_clock.advanceSeconds(15);
            // The late step is dropped; the regular one after it counts again.
            EXPECT_DOUBLE_EQ(secondsOf(*t, kEditor.id), 0);
            continue;
        }
        m_clock.advanceSeconds(c.step);
        EXPECT_DOUBLE_EQ(secondsOf(*t, kEditor.id), c.expected);
        EXPECT_EQ(t->current().has_value(), c.inFront);
    }
}

TEST_F(ScreenTimeTest, SwitchingCreditsTheOutgoingAppAndRecordsSessions)
{
    m_front.front = kEditor;
    auto t = make();
    t->start();
    m_clock.advanceSeconds(20); // one tick at 15 s, then 5 s more
    m_front.activate(kBrowser);
    EXPECT_DOUBLE_EQ(secondsOf(*t, kEditor.id), 20);
    ASSERT_TRUE(t->current());
    EXPECT_EQ(t->current()->id, kBrowser.id);
    EXPECT_EQ(*t->currentSince(), m_clock.now());

    // The same app again starts no session.
    m_clock.advanceSeconds(1);
    m_front.activate(kBrowser);
    EXPECT_EQ(*t->currentSince(), m_clock.now().addSecs(-1));

    // A session under two seconds is not kept; the live one counts once it reaches two.
    m_front.activate(kEditor);
    EXPECT_DOUBLE_EQ(t->longestSessionSeconds(), 20);
    EXPECT_DOUBLE_EQ(t->averageSessionSeconds(), 20);
    m_clock.advanceSeconds(10);
    m_front.activate(kEditor);
    EXPECT_DOUBLE_EQ(t->averageSessionSeconds(), 15);
    EXPECT_DOUBLE_EQ(t->longestSessionSeconds(), 20);
    EXPECT_DOUBLE_EQ(t->totalSeconds(), 31);

    // A window without pid and class is reported as nothing: not timed, once it has lasted a
    // moment (a handover between two windows makes no window active for a moment).
    m_front.activate(std::nullopt);
    EXPECT_TRUE(t->current());
    m_clock.advance(ScreenTimeTracker::kHandoverMs);
    EXPECT_FALSE(t->current());
    EXPECT_FALSE(t->currentSince());
    m_clock.advanceSeconds(30);
    EXPECT_DOUBLE_EQ(t->totalSeconds(), 31);
}

// Until the source can name the window in front (its desktop entries are still being read), the
// window's time waits: the app that names it gets all of it, in one row and one session. A
// window left before it is named, or not named within a step's limit, gives its time to nobody,
// never to a row of its class.
TEST_F(ScreenTimeTest, AWindowNotYetNamedIsCreditedToTheAppThatNamesIt)
{
    FrontApp unnamed {QStringLiteral("wmclass:xterm"), QStringLiteral("xterm"), {}, {}};
    unnamed.pending = true;
    unnamed.window = 7;
    FrontApp named = kEditor;
    named.window = 7;
    FrontApp classOnly = unnamed; // no entry after all
    classOnly.pending = false;
    FrontApp other = kBrowser;
    other.window = 9;
    struct Case
    {
        const char *what;
        double before; // seconds until the source answers again
        FrontApp then;
        std::map<std::string, double> rows; // 30 s after the start
        bool oneSession;
    };
    const std::vector<Case> cases = {
        {"named within a step", 10, named, {{"org.gnome.TextEditor", 30}}, true},
        {"named after a step", 20, named, {{"org.gnome.TextEditor", 30}}, true},
        {"no entry after all", 20, classOnly, {{"wmclass:xterm", 30}}, true},
        {"another window first", 10, other, {{"firefox-esr", 20}}, false},
        {"named after the step limit", 70, named, {{"org.gnome.TextEditor", 10}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_dir).removeRecursively();
        m_front.front = unnamed;
        auto t = make();
        t->start();
        const QDateTime start = m_clock.now();
        m_clock.advanceSeconds(c.before);
        m_front.activate(c.then);
        // To 30 s after the start, or after the answer when that is later.
        m_clock.advanceSeconds(c.before < 30 ? 30 - c.before : 0);
        t->saveNow();
        std::map<std::string, double> rows;
        for (const AppUsage &a : t->today())
            rows[a.id.toStdString()] = a.seconds;
        EXPECT_EQ(rows, c.rows);
        ASSERT_TRUE(t->currentSince());
        EXPECT_EQ(*t->currentSince() == start, c.oneSession);
    }
}

// The open panel takes the keyboard and with it the active window: the app the user was in stays
// in front, is credited on, and its session goes on through the peek.
TEST_F(ScreenTimeTest, OurOwnWindowsAreLookedThrough)
{
    FrontApp panel;
    panel.ours = true;
    m_front.front = kEditor;
    auto t = make();
    t->start();
    m_clock.advanceSeconds(20);
    m_front.activate(panel);
    m_clock.advanceSeconds(30);
    ASSERT_TRUE(t->current());
    EXPECT_EQ(t->current()->id, kEditor.id);
    EXPECT_EQ(t->currentSince(), m_clock.now().addSecs(-50));
    // The panel closes and hands the keyboard back; the window manager makes no window active
    // for a moment in between.
    m_front.activate(std::nullopt);
    m_clock.advanceSeconds(0.005);
    m_front.activate(kEditor);
    m_clock.advanceSeconds(9.995);
    m_front.activate(kBrowser);
    EXPECT_DOUBLE_EQ(secondsOf(*t, kEditor.id), 60);
    EXPECT_DOUBLE_EQ(t->longestSessionSeconds(), 60) << "one session, not three";

    // From the panel straight to another app: the switch happens there, as usual.
    m_front.activate(panel);
    m_clock.advanceSeconds(5);
    m_front.activate(kEditor);
    EXPECT_DOUBLE_EQ(secondsOf(*t, kBrowser.id), 5);

    // The panel opening makes no window active for a moment, too, before it is.
    m_clock.advanceSeconds(2);
    m_front.activate(std::nullopt);
    m_clock.advanceSeconds(0.005);
    m_front.activate(panel);
    m_clock.advanceSeconds(2.995);
    ASSERT_TRUE(t->current());
    EXPECT_EQ(t->current()->id, kEditor.id);
    EXPECT_EQ(t->currentSince(), m_clock.now().addSecs(-5));

    // A nothing that lasts is nothing: the app's credit ends where it began.
    m_front.activate(std::nullopt);
    m_clock.advanceSeconds(5);
    EXPECT_FALSE(t->current());
    EXPECT_NEAR(secondsOf(*t, kEditor.id), 65, 1e-9);

    // With nothing known in front, our window credits nobody.
    m_front.activate(panel);
    m_clock.advanceSeconds(30);
    EXPECT_FALSE(t->current());
    EXPECT_NEAR(t->totalSeconds(), 70, 1e-9);

    // Started while our window is active: nothing in front until another app is.
    m_front.front = panel;
    auto fresh = make();
    fresh->start();
    EXPECT_FALSE(fresh->current());
}

// Settings or Wrapped in front: this program is, and its time goes to nobody, not to the app
// that was in front before; the panel opened over it keeps nobody in front.
TEST_F(ScreenTimeTest, OurOtherWindowsAreThisProgramInFront)
{
    FrontApp settings;
    settings.ours = true;
    settings.ownWindow = true;
    FrontApp panel;
    panel.ours = true;
    m_front.front = kEditor;
    auto t = make();
    t->start();
    m_clock.advanceSeconds(20);
    m_front.activate(settings);
    m_clock.advanceSeconds(40);
    EXPECT_FALSE(t->current());
    EXPECT_DOUBLE_EQ(secondsOf(*t, kEditor.id), 20);
    m_front.activate(panel);
    m_clock.advanceSeconds(10);
    EXPECT_FALSE(t->current());
    m_front.activate(kEditor);
    m_clock.advanceSeconds(5);
    EXPECT_DOUBLE_EQ(secondsOf(*t, kEditor.id), 25);
    EXPECT_DOUBLE_EQ(t->totalSeconds(), 25);
    EXPECT_DOUBLE_EQ(t->longestSessionSeconds(), 20) << "the visit to Settings ended the session";

    // Started with Settings in front: nothing is.
    m_front.front = settings;
    auto fresh = make();
    fresh->start();
    EXPECT_FALSE(fresh->current());
}

TEST_F(ScreenTimeTest, LockAndWakeCloseAndReopenTheSession)
{
    m_front.front = kEditor;
    auto t = make();
    t->start();
    m_clock.advanceSeconds(10);
    t->setLocked(true);
    EXPECT_DOUBLE_EQ(secondsOf(*t, kEditor.id), 10);
    EXPECT_FALSE(t->current());
    EXPECT_DOUBLE_EQ(t->longestSessionSeconds(), 10);
    m_clock.advanceSeconds(45);
    t->setLocked(false);
    EXPECT_DOUBLE_EQ(secondsOf(*t, kEditor.id), 10);
    ASSERT_TRUE(t->current());
    EXPECT_EQ(*t->currentSince(), m_clock.now());
    // The display going off is seen at the next step and acts like sleep.
    m_display.on = false;
    m_clock.advanceSeconds(15);
    EXPECT_FALSE(t->current());
    m_display.on = true;
    m_clock.advanceSeconds(15);
    EXPECT_TRUE(t->current());
    m_clock.advanceSeconds(15);
    EXPECT_DOUBLE_EQ(secondsOf(*t, kEditor.id), 10 + 15); // the step that found the display off is dropped
}

// A heads-up opens the panel while the screen is locked, asleep or dark, and the panel holds
// the keyboard when the user comes back: the app behind it is in front from that moment on, as
// the source names it. A source that cannot name it leaves nothing in front, as before.
TEST_F(ScreenTimeTest, ComingBackWithThePanelHoldingTheKeyboardTimesTheAppBehindIt)
{
    FrontApp panelOverEditor = kEditor;
    panelOverEditor.ours = true;
    FrontApp bare;
    bare.ours = true;
    struct Case
    {
        const char *what;
        std::function<void(ScreenTimeTracker &)> away;
        std::function<void(ScreenTimeTracker &)> back;
    };
    const std::vector<Case> cases = {
        {"lock, then unlock", [](ScreenTimeTracker &t) { t.setLocked(true); },
            [](ScreenTimeTracker &t) { t.setLocked(false); }},
        {"sleep, then wake", [](ScreenTimeTracker &t) { t.setAsleep(true); },
            [](ScreenTimeTracker &t) { t.setAsleep(false); }},
        // The display's power is read at each step: seen going off and coming back there.
        {"display off, then on",
            [this](ScreenTimeTracker &) {
                m_display.on = false;
                m_clock.advanceSeconds(15);
            },
            [this](ScreenTimeTracker &) {
                m_display.on = true;
                m_clock.advanceSeconds(15);
            }},
    };
    for (const bool named : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (named ? "" : ", the app behind unknown"));
            QDir(m_dir).removeRecursively();
            m_display.on = true;
            m_front.front = kEditor;
            auto t = make();
            t->start();
            m_clock.advanceSeconds(10);
            c.away(*t);
            EXPECT_FALSE(t->current());
            m_clock.advanceSeconds(30);
            m_front.activate(named ? panelOverEditor : bare); // the heads-up takes the keyboard
            m_clock.advanceSeconds(15);
            const double before = secondsOf(*t, kEditor.id);
            c.back(*t);
            if (!named) {
                EXPECT_FALSE(t->current());
                continue;
            }
            ASSERT_TRUE(t->current());
            ASSERT_TRUE(t->currentSince());
            const QDateTime backAt = *t->currentSince(); // the display's return is seen at a step
            EXPECT_EQ(t->current()->id, kEditor.id);
            EXPECT_EQ(t->current()->name, kEditor.name);
            m_clock.advanceSeconds(20);
            // The panel closes and hands the keyboard back: the same session goes on.
            m_front.activate(kEditor);
            m_clock.advanceSeconds(6.7);
            m_front.activate(kBrowser);
            EXPECT_NEAR(secondsOf(*t, kEditor.id) - before, backAt.msecsTo(m_clock.now()) / 1000.0, 1e-9);
            EXPECT_NEAR(t->longestSessionSeconds(), backAt.msecsTo(m_clock.now()) / 1000.0, 1e-9)
                << "one session through the handover";
        }
    }
}

// Steps run while an application is timed, counts wait to be written or the display is off;
// otherwise none until the day ends. When they resume they keep the grid from the start.
TEST_F(ScreenTimeTest, StepsOnlyWhileAStepCanChangeSomething)
{
    m_front.front = kEditor;
    auto t = make();
    t->start();
    const auto steps = [this, base = m_display.reads] { return m_display.reads - base; };
    m_clock.advanceSeconds(15); // credited and written at once (nothing written yet)
    EXPECT_EQ(steps(), 1);
    m_clock.advanceSeconds(5);
    m_front.activate(std::nullopt); // 5 s more for the editor, not yet written
    m_clock.advanceSeconds(50);
    EXPECT_EQ(steps(), 4) << "steps on until the counts are written";
    m_clock.advanceSeconds(10);
    EXPECT_EQ(steps(), 5);
    EXPECT_TRUE(testenv::eventuallyEq([&] { return editorOnDisk(QStringLiteral("2026-03-02")); }, 20.0));
    m_clock.advanceSeconds(600);
    EXPECT_EQ(steps(), 5) << "nothing in front, nothing to write: no step";

    // The editor comes back 7 s past a grid point (680 s is 5 s past one): the next step is on
    // the grid, 8 s later.
    m_clock.advanceSeconds(2);
    m_front.activate(kEditor);
    m_clock.advanceSeconds(8);
    EXPECT_EQ(steps(), 6);
    EXPECT_DOUBLE_EQ(secondsOf(*t, kEditor.id), 28);

    // The display goes off: steps go on, and the one after it comes back resumes timing.
    m_display.on = false;
    m_clock.advanceSeconds(15);
    EXPECT_FALSE(t->current().has_value());
    m_clock.advanceSeconds(60);
    EXPECT_EQ(steps(), 11) << "the display is watched while off";
    m_display.on = true;
    m_clock.advanceSeconds(15);
    ASSERT_TRUE(t->current().has_value());
    EXPECT_EQ(t->current()->id, kEditor.id);
}

TEST_F(ScreenTimeTest, WithNothingInFrontTheDaysEndIsTheOnlyStep)
{
    testenv::writeFile(
        m_dir + QStringLiteral("/2026-03-02.json"), R"({"org.gnome.TextEditor":{"name":"Text Editor","seconds":600}})");
    m_clock.setWallTime(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 0)));
    auto t = make();
    t->start();
    const auto steps = [this, base = m_display.reads] { return m_display.reads - base; };
    EXPECT_DOUBLE_EQ(secondsOf(*t, kEditor.id), 600);
    m_clock.advanceSeconds(59);
    EXPECT_EQ(steps(), 0);
    m_clock.advanceSeconds(2);
    EXPECT_EQ(steps(), 1);
    EXPECT_TRUE(t->today().isEmpty()) << "the new day starts empty";
}

TEST_F(ScreenTimeTest, IdleIsAskedOnlyWhenTheStepCouldCount)
{
    auto t = make();
    t->start();
    m_clock.advanceSeconds(45);
    EXPECT_EQ(m_idle.queries, 0);
    m_front.activate(kEditor);
    m_clock.advanceSeconds(15);
    EXPECT_GT(m_idle.queries, 0);
}

TEST_F(ScreenTimeTest, WritesTheDayFileAtMostOnceAMinuteAndAtFlush)
{
    m_front.front = kEditor;
    auto t = make();
    t->start();
    const QString path = t->dayFilePath(QStringLiteral("2026-03-02"));
    testenv::SavesAt saves(path);
    m_clock.advanceSeconds(15);
    // The first write is due at once.
    EXPECT_TRUE(testenv::eventuallyEq([&] { return editorOnDisk(QStringLiteral("2026-03-02")); }, 15.0));
    m_clock.advanceSeconds(45);
    EXPECT_DOUBLE_EQ(editorOnDisk(QStringLiteral("2026-03-02")), 15);
    m_clock.advanceSeconds(15);
    EXPECT_TRUE(testenv::eventuallyEq([&] { return editorOnDisk(QStringLiteral("2026-03-02")); }, 75.0));
    EXPECT_EQ(saves.count(), 2) << "none in the minute between";
    const QJsonObject row = dayFile(QStringLiteral("2026-03-02")).value(kEditor.id).toObject();
    EXPECT_DOUBLE_EQ(row.value("seconds").toDouble(), 75);
    EXPECT_EQ(row.value("name").toString(), kEditor.name);
    EXPECT_EQ(row.value("bundlePath").toString(), kEditor.path);
    m_clock.advanceSeconds(10);
    t->flush();
    EXPECT_TRUE(testenv::eventuallyEq([&] { return editorOnDisk(QStringLiteral("2026-03-02")); }, 85.0));
    // Atomic writes leave no temporary files behind.
    EXPECT_EQ(QDir(m_dir).entryList(QDir::Files), QStringList {QStringLiteral("2026-03-02.json")});

    // A new tracker (the next launch) goes on from the file.
    auto again = make();
    again->start();
    EXPECT_DOUBLE_EQ(secondsOf(*again, kEditor.id), 85);
}

TEST_F(ScreenTimeTest, MidnightWritesTheDayAndStartsAfresh)
{
    m_clock.setWallTime(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 50)));
    m_front.front = kEditor;
    auto t = make();
    t->start();
    m_clock.advanceSeconds(5);
    t->flush();
    m_clock.advanceSeconds(10); // the step spanning midnight goes whole to the new day
    EXPECT_TRUE(testenv::eventuallyEq([&] { return editorOnDisk(QStringLiteral("2026-03-02")); }, 5.0));
    EXPECT_DOUBLE_EQ(secondsOf(*t, kEditor.id), 10);
    EXPECT_EQ(*t->currentSince(), m_clock.now()); // the running session restarts at the rollover
}

TEST_F(ScreenTimeTest, ReturningToADayWithAFileGoesOnFromIt)
{
    testenv::writeFile(
        m_dir + QStringLiteral("/2026-03-01.json"), R"({"org.gnome.TextEditor":{"name":"Text Editor","seconds":600}})");
    m_front.front = kEditor;
    auto t = make();
    t->start();
    m_clock.advanceSeconds(15);
    t->flush();
    // The clock is set back a day.
    m_clock.setWallTime(QDateTime(QDate(2026, 3, 1), QTime(18, 0)));
    m_clock.advanceSeconds(30); // a step backwards credits nothing, the next one counts
    EXPECT_DOUBLE_EQ(secondsOf(*t, kEditor.id), 615);
    t->flush();
    EXPECT_TRUE(testenv::eventuallyEq([&] { return editorOnDisk(QStringLiteral("2026-03-01")); }, 615.0));
    EXPECT_TRUE(testenv::eventuallyEq([&] { return editorOnDisk(QStringLiteral("2026-03-02")); }, 15.0));
}

TEST_F(ScreenTimeTest, AnUndecodableTodayIsMovedAsideBeforeItIsWrittenOver)
{
    const QByteArray badDays[] = {
        R"({"org.gnome.TextEditor":{"name":"Text Editor"}})", // no seconds
        R"({"org.gnome.TextEditor":{"name":"Text Editor","seconds":-600}})",
        R"({"org.gnome.TextEditor":{"name":"Text Editor","seconds":1e999}})",
    };
    for (const QByteArray &bad : badDays) {
        SCOPED_TRACE(bad.constData());
        for (const QString &old : QDir(m_dir).entryList({QStringLiteral("2026-03-02.json*")}, QDir::Files))
            QFile::remove(m_dir + QLatin1Char('/') + old);
        testenv::writeFile(m_dir + QStringLiteral("/2026-03-02.json"), bad);
        m_front.front = kEditor;
        auto t = make();
        t->start();
        EXPECT_TRUE(t->today().isEmpty());
        const QStringList aside = QDir(m_dir).entryList({QStringLiteral("2026-03-02.json.corrupt-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(testenv::readFile(m_dir + QLatin1Char('/') + aside.first()), bad);
        m_clock.advanceSeconds(15);
        EXPECT_TRUE(testenv::eventuallyEq([&] { return editorOnDisk(QStringLiteral("2026-03-02")); }, 15.0));
    }
}

TEST_F(ScreenTimeTest, UsageAddsWholeDaysFromFilesAndTodayFromMemory)
{
    testenv::writeFile(m_dir + QStringLiteral("/2026-02-28.json"),
        R"({"firefox-esr":{"name":"Old Name","seconds":100},"org.gnome.TextEditor":{"name":"Text Editor","seconds":50}})");
    // 2026-03-01 has no file; a broken file is skipped without being touched.
    testenv::writeFile(m_dir + QStringLiteral("/2026-02-27.json"), "{not json");
    m_front.front = kBrowser;
    auto t = make();
    t->start();
    m_clock.advanceSeconds(30);
    // Today's figure comes from memory, not from the (older) file.
    const auto rows = t->usage(QDateTime(QDate(2026, 2, 27), QTime(23, 0)), QDateTime(QDate(2026, 3, 2), QTime(1, 0)));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], std::make_pair(QStringLiteral("Old Name"), 130.0));
    EXPECT_EQ(rows[1], std::make_pair(QStringLiteral("Text Editor"), 50.0));
    EXPECT_TRUE(QFileInfo::exists(m_dir + QStringLiteral("/2026-02-27.json")));

    EXPECT_TRUE(
        t->usage(QDateTime(QDate(2026, 3, 2), QTime(0, 0)), QDateTime(QDate(2026, 2, 28), QTime(0, 0))).empty());
}

TEST_F(ScreenTimeTest, AfterMidnightWithoutAStepYesterdaysRowsAreNotToday)
{
    m_clock.setWallTime(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 0)));
    m_front.front = kEditor;
    auto t = make();
    t->start();
    m_clock.advanceSeconds(30);
    t->flush();
    m_clock.setWallTime(QDateTime(QDate(2026, 3, 3), QTime(0, 0, 5))); // no step yet
    const auto today = t->usage(m_clock.now(), m_clock.now());
    EXPECT_TRUE(today.empty());
    const auto both = t->usage(QDateTime(QDate(2026, 3, 2), QTime(12, 0)), m_clock.now());
    ASSERT_EQ(both.size(), 1u);
    EXPECT_DOUBLE_EQ(both[0].second, 30);
}

TEST_F(ScreenTimeTest, DemoModeServesFixedFiguresAndWritesNothing)
{
    auto t = std::make_unique<DemoScreenTime>(m_clock);
    EXPECT_TRUE(t->today().isEmpty()) << "nothing before it starts";
    t->start();
    // Nothing the desktop or the session says moves the figures.
    m_clock.advanceSeconds(120);
    t->setLocked(true);
    t->setAsleep(true);
    t->flush();
    EXPECT_TRUE(t->isSupported());
    EXPECT_DOUBLE_EQ(t->totalSeconds(), 17160);
    ASSERT_EQ(t->today().size(), 9);
    ASSERT_TRUE(t->current());
    EXPECT_EQ(t->current()->id, QStringLiteral("org.gnome.TextEditor"));
    EXPECT_EQ(t->currentSince()->secsTo(QDateTime(QDate(2026, 3, 2), QTime(10, 0))), 840);
    EXPECT_EQ(t->averageSessionSeconds(), 680);
    EXPECT_EQ(t->longestSessionSeconds(), 2820);
    EXPECT_EQ(t->iconName(t->today().at(0)), QStringLiteral("web-browser"));

    const auto oneDay = t->usage(m_clock.now(), m_clock.now());
    ASSERT_EQ(oneDay.size(), 9u);
    EXPECT_DOUBLE_EQ(oneDay[0].second, 5520 * 0.7);
    const auto week = t->usage(QDateTime(QDate(2026, 3, 2), QTime(0, 0)), QDateTime(QDate(2026, 3, 8), QTime(12, 0)));
    EXPECT_NEAR(week[0].second, 5520 * 4.9, 1e-6);
}

TEST_F(ScreenTimeTest, ByCategoryDropsEmptyCategoriesAndKeepsDeclarationOrderOnTies)
{
    // A game whose name reads like a note-taker: its desktop entry decides.
    const QString entry = m_dir + QStringLiteral("-apps/com.example.Notes.desktop");
    testenv::writeFile(entry, "[Desktop Entry]\nType=Application\nName=Notes\nCategories=Game;ArcadeGame;\n");
    testenv::writeFile(m_dir + QStringLiteral("/2026-03-02.json"),
        R"({"org.kde.konsole":{"name":"Konsole","seconds":60},"thunderbird":{"name":"Mail","seconds":60},)"
        R"("spotify":{"name":"Music","seconds":0},"org.gnome.Nautilus":{"name":"Files","seconds":90},)"
        R"("com.example.Notes":{"name":"Notes","seconds":30,"bundlePath":")"
            + entry.toUtf8() + R"("}})");
    auto t = make();
    t->start();
    const auto cats = t->byCategory();
    ASSERT_EQ(cats.size(), 4u);
    EXPECT_EQ(cats[0].first, Category::utilities);
    EXPECT_EQ(cats[1].first, Category::development);
    EXPECT_EQ(cats[2].first, Category::communication);
    EXPECT_EQ(cats[3], std::make_pair(Category::entertainment, 30.0));
}

TEST(ScreenTimeCategory, FromTheDesktopEntryFirstThenWholeWordsOfTheName)
{
    // Categories= as the Debian and Flathub packages ship them; nullptr: no entry installed.
    struct Case
    {
        const char *id;
        const char *name;
        const char *categories;
        Category expected;
    };
    const Case cases[] = {
        {"io.github.celluloid_player.Celluloid", "Celluloid", "GTK;GNOME;AudioVideo;Player;Video;",
            Category::entertainment},
        {"com.github.johnfactotum.Foliate", "Foliate", "GTK;Office;Viewer;", Category::productivity},
        {"com.mojang.Minecraft", "Minecraft", "Game;", Category::entertainment},
        {"code", "Visual Studio Code", "TextEditor;Development;IDE;", Category::development},
        {"codium", "VSCodium", "TextEditor;Development;IDE;", Category::development},
        {"sublime_text", "Sublime Text", "TextEditor;Development;", Category::development},
        {"org.gimp.GIMP", "GNU Image Manipulation Program", "Graphics;2DGraphics;RasterGraphics;GTK;",
            Category::productivity},
        {"nemo", "Files", "GNOME;GTK;Utility;Core;FileManager;", Category::utilities},
        {"caja", "Files", "GTK;Utility;Core;FileManager;", Category::utilities},
        {"mpv", "mpv Media Player", "AudioVideo;Audio;Video;Player;TV;", Category::entertainment},
        {"org.libreoffice.LibreOffice.writer", "LibreOffice Writer", "Office;WordProcessor;X-Red-Hat-Base;",
            Category::productivity},
        {"firefox-esr", "Firefox ESR", "Network;WebBrowser;", Category::browsing},
        {"org.gnome.Nautilus", "Files", "GNOME;GTK;Utility;Core;FileManager;", Category::utilities},
        // Mail beats the Office it also lists; a terminal beats System; an editor beats Utility.
        {"thunderbird", "Thunderbird", "Office;Network;Email;", Category::communication},
        {"org.gnome.Terminal", "Terminal", "GNOME;GTK;System;TerminalEmulator;", Category::development},
        {"org.gnome.TextEditor", "Text Editor", "GNOME;GTK;Utility;TextEditor;", Category::development},
        {"com.discordapp.Discord", "Discord", "Network;InstantMessaging;", Category::communication},
        {"org.gnome.Evince", "Document Viewer", "GNOME;GTK;Office;Viewer;Graphics;2DGraphics;VectorGraphics;",
            Category::productivity},
        {"com.valvesoftware.Steam", "Steam", "Network;FileTransfer;Game;", Category::entertainment},
        {"org.gnome.Settings", "Settings", "GNOME;GTK;Settings;", Category::utilities},
        {"org.gnome.Calculator", "Calculator", "GNOME;GTK;Utility;Calculator;", Category::utilities},
        // An entry that names nothing we know leaves it to the name.
        {"org.example.Notes", "Notes", "X-Custom;", Category::productivity},
        // No entry: whole words of the name and of the naming part of the id, never of the domain.
        {"io.github.celluloid_player.Celluloid", "Celluloid", nullptr, Category::entertainment},
        {"com.github.johnfactotum.Foliate", "Foliate", nullptr, Category::productivity},
        {"com.mojang.Minecraft", "Minecraft", nullptr, Category::entertainment},
        {"com.example.Craftsman", "Craftsman", nullptr, Category::other},
        {"sublime_text", "sublime_text", nullptr, Category::development},
        {"code", "code", nullptr, Category::development},
        {"org.libreoffice.LibreOffice.writer", "", nullptr, Category::productivity},
        {"wmclass:xterm", "XTerm", nullptr, Category::development},
        {"wmclass:xeyes", "xeyes", nullptr, Category::other},
        {"com.example.Codecs", "Codecs", nullptr, Category::other},
        {"velmora", "Velmora", nullptr, Category::utilities},
    };
    for (const Case &c : cases) {
        const QStringList categories = c.categories
            ? QString::fromLatin1(c.categories).split(QLatin1Char(';'), Qt::SkipEmptyParts)
            : QStringList();
        EXPECT_EQ(
            ScreenTimeCategories::of(QString::fromLatin1(c.id), QString::fromUtf8(c.name), categories), c.expected)
            << c.id << (c.categories ? " with its entry" : " without an entry");
    }
}
