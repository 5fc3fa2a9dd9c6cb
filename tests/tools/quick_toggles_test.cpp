// The quick toggles' model against recording back-ends: availability, flip-at-once with
// roll-back, the panel collapsing before the delayed screen actions, and letting go at the end.
#include "platform/appearance/fake_color_scheme.h"
#include "platform/clock/manual_clock.h"
#include "platform/notifier/fake_user_notifier.h"
#include "platform/toggles/dark_mode_backend.h"
#include "platform/toggles/fake_toggle_backend.h"
#include "tools/quick_toggles.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Builds a model over one recording back-end per toggle. The model owns the back-ends, so the raw
// pointers kept here are valid only until the model is reset.
struct Fixture
{
    // By default every toggle gets a back-end. A shorter list leaves the others without one, which
    // the model treats as not available.
    explicit Fixture(QList<QuickToggle> withBackends = QuickToggleNames::all())
    {
        for (QuickToggle t : withBackends) {
            auto *b = new FakeToggleBackend();
            // The same object goes into both tables: the model sees it as a plain back-end, the
            // tests reach its recording side through fake().
            fakes.insert(t, b);
            backends.insert(t, b);
        }
        model = std::make_unique<QuickToggles>(
            QuickToggles::Dependencies {backends, clock, &notifier, QStringLiteral("/home/ada/Desktop")});
    }
    // Only for toggles that were given to the constructor, as value() returns a null pointer for
    // the others, and only while the model lives.
    FakeToggleBackend &fake(QuickToggle t) { return *fakes.value(t); }

    // The day and the hour have one digit, so a stamp made from this time also shows the zero
    // padding: 2026-12-08 at 07.40.12.
    ManualClock clock {QDateTime(QDate(2026, 12, 8), QTime(7, 40, 12))};
    FakeUserNotifier notifier;
    QHash<QuickToggle, FakeToggleBackend *> fakes;
    QHash<QuickToggle, ToggleBackend *> backends;
    // Declared last so that it is destroyed first: the model works with the clock and the notifier
    // above until its end.
    std::unique_ptr<QuickToggles> model;
};

} // namespace

TEST(QuickToggles, OnlyTogglesWithAWorkingBackendAreOffered)
{
    Fixture f({QuickToggle::mute, QuickToggle::lockScreen, QuickToggle::emptyTrash});
    f.fake(QuickToggle::lockScreen).setAvailable(false);
    QSignalSpy changed(f.model.get(), &QuickToggles::availabilityChanged);

    // Two reasons to drop out are covered: lockScreen has a back-end that is switched off, and
    // darkMode, asked for below, has none in this fixture.
    EXPECT_EQ(f.model->availableOf(QuickToggleNames::all()),
        (QList<QuickToggle> {QuickToggle::mute, QuickToggle::emptyTrash}));
    // The caller's order is kept.
    EXPECT_EQ(f.model->availableOf({QuickToggle::emptyTrash, QuickToggle::darkMode, QuickToggle::mute}),
        (QList<QuickToggle> {QuickToggle::emptyTrash, QuickToggle::mute}));

    // An unavailable toggle does nothing at all, not even close the panel.
    int collapsed = 0;
    f.model->perform(QuickToggle::lockScreen, [&] { ++collapsed; });
    // Well past the 200 ms a lock waits, so a delayed call would have shown up by now.
    f.clock.advance(1000);
    EXPECT_EQ(collapsed, 0);
    EXPECT_TRUE(f.fake(QuickToggle::lockScreen).calls.isEmpty());

    // A setting found later becomes available, and its state is read then.
    f.fake(QuickToggle::mute).initialState = true;
    f.fake(QuickToggle::lockScreen).setAvailable(true);
    EXPECT_TRUE(f.model->isAvailable(QuickToggle::lockScreen));
    EXPECT_GE(changed.count(), 1);
}

// The initial state has to be set before the model is built, because the model reads it from a
// usable back-end at construction. The fixture builds its model at once, so this test makes its
// own.
TEST(QuickToggles, StartsFromTheDesktopsState)
{
    Fixture f(QList<QuickToggle> {});
    auto *muted = new FakeToggleBackend();
    muted->initialState = true;
    auto *hidden = new FakeToggleBackend(false);
    hidden->initialState = true;
    ManualClock clock;
    // No notifier and no folder: nothing in this test posts a message or saves a capture.
    QuickToggles model({{{QuickToggle::mute, muted}, {QuickToggle::showHiddenFiles, hidden}}, clock, nullptr, {}});
    EXPECT_TRUE(model.isActive(QuickToggle::mute));
    EXPECT_FALSE(model.isActive(QuickToggle::showHiddenFiles)); // not read until usable
    hidden->setAvailable(true);
    EXPECT_TRUE(model.isActive(QuickToggle::showHiddenFiles));
    // A toggle without any back-end reads as off.
    EXPECT_FALSE(model.isActive(QuickToggle::screenshot));
}

TEST(QuickToggles, SwitchesFlipAtOnceAndReturnWhenTheCommandFails)
{
    for (QuickToggle t : {QuickToggle::keepAwake, QuickToggle::mute, QuickToggle::hideDesktopIcons,
             QuickToggle::showHiddenFiles, QuickToggle::dockAutohide, QuickToggle::darkMode}) {
        SCOPED_TRACE(QuickToggleNames::rawValue(t).toStdString());
        Fixture f;
        auto &b = f.fake(t);
        // With no ready answer the fake holds each command open until answer() is called, which
        // makes the time between tap and result visible.
        b.answerAtOnce.reset();
        QSignalSpy failed(f.model.get(), &QuickToggles::failed);

        f.model->perform(t);
        EXPECT_TRUE(f.model->isActive(t)); // before the command has answered
        b.answer(ToggleOutcome::ok());
        EXPECT_TRUE(f.model->isActive(t));

        f.model->perform(t);
        EXPECT_FALSE(f.model->isActive(t));
        // The failed "off" restores the state from before that tap, which is on.
        b.answer(ToggleOutcome::failed(QStringLiteral("exited with 1")));
        EXPECT_TRUE(f.model->isActive(t));
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.at(0).at(1).toString(), QStringLiteral("exited with 1"));
        // Two taps, two commands: the roll-back changes the model's state only and sends nothing
        // to the back-end.
        EXPECT_EQ(b.calls, (QStringList {QStringLiteral("on"), QStringLiteral("off")}));
    }
}

// Commands overlap here. Each answer() settles the oldest open command, so the answers below are
// in the order of the taps.
TEST(QuickToggles, OnlyTheLatestTapDecidesTheState)
{
    Fixture f;
    auto &b = f.fake(QuickToggle::keepAwake);
    b.answerAtOnce.reset();

    // On, then off before the first answer: the late failure of "on" changes nothing.
    f.model->perform(QuickToggle::keepAwake);
    f.model->perform(QuickToggle::keepAwake);
    b.answer(ToggleOutcome::failed(QStringLiteral("late")));
    EXPECT_FALSE(f.model->isActive(QuickToggle::keepAwake));
    b.answer(ToggleOutcome::ok());
    EXPECT_FALSE(f.model->isActive(QuickToggle::keepAwake));

    // Off-on quickly: the "on" failing brings back the state before it (off).
    f.model->perform(QuickToggle::keepAwake);
    f.model->perform(QuickToggle::keepAwake);
    f.model->perform(QuickToggle::keepAwake);
    // The three answers belong to on, off and on. The first two are outdated by the third tap, so
    // only the failure moves the state, from on back to off.
    b.answer(ToggleOutcome::ok());
    b.answer(ToggleOutcome::ok());
    b.answer(ToggleOutcome::failed(QStringLiteral("refused")));
    EXPECT_FALSE(f.model->isActive(QuickToggle::keepAwake));
    // Two taps in the first round and three in the second: each tap reaches the back-end, even
    // while earlier ones are unanswered.
    EXPECT_EQ(b.calls.size(), 5);
}

TEST(QuickToggles, ScreenActionsCollapseFirstThenWait)
{
    const struct
    {
        QuickToggle toggle;
        // Milliseconds between the tap and the back-end call. Zero marks the toggles that run at
        // once and leave the panel open.
        qint64 delay;
        // What the fake records: the word "trigger", followed by the target path when there is
        // one. The path joins the fixture's folder, "Screenshot" and the stamp of the fixture's
        // clock.
        const char *call;
    } cases[] = {
        {QuickToggle::screenshot, 350, "trigger"},
        {QuickToggle::screenshotToFile, 350, "trigger /home/ada/Desktop/Screenshot 2026-12-08 at 07.40.12.png"},
        {QuickToggle::sleepDisplay, 200, "trigger"},
        {QuickToggle::lockScreen, 200, "trigger"},
        {QuickToggle::ejectDisks, 0, "trigger"},
        {QuickToggle::emptyTrash, 0, "trigger"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QuickToggleNames::rawValue(c.toggle).toStdString());
        Fixture f;
        auto &b = f.fake(c.toggle);
        QStringList order;
        // Notes how many calls the back-end had when the panel closed; 0 proves that the collapse
        // came first.
        f.model->perform(c.toggle, [&] { order << QStringLiteral("collapse (%1 calls)").arg(b.calls.size()); });
        // The file name is taken at the tap, not when the capture starts.
        f.clock.advance(c.delay > 0 ? c.delay - 1 : 0);
        const bool needsScreen = c.delay > 0;
        EXPECT_EQ(b.calls.size(), needsScreen ? 0 : 1);
        // Reaches the exact delay, for example 349 + 1 = 350. For a delay of zero it shows that no
        // second call follows.
        f.clock.advance(1);
        EXPECT_EQ(b.calls, QStringList {QString::fromUtf8(c.call)});
        EXPECT_EQ(order, needsScreen ? QStringList {QStringLiteral("collapse (0 calls)")} : QStringList {});
        // These are one-shot actions, so a successful run doesn't leave them switched on.
        EXPECT_FALSE(f.model->isActive(c.toggle));
    }
}

TEST(QuickToggles, AnUnverifiedLockIsReportedAndACancelledCaptureIsNot)
{
    Fixture f;
    QSignalSpy failed(f.model.get(), &QuickToggles::failed);
    // A cancelled outcome is neither success nor failure: it must raise no signal and no
    // notification.
    f.fake(QuickToggle::screenshot).answerAtOnce = ToggleOutcome::cancelled();
    f.model->perform(QuickToggle::screenshot, [] {});
    f.clock.advance(400);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_TRUE(f.notifier.posted().isEmpty());

    f.fake(QuickToggle::lockScreen).answerAtOnce = ToggleOutcome::failed(QStringLiteral("no screen locker answered"));
    f.model->perform(QuickToggle::lockScreen, [] {});
    f.clock.advance(200);
    EXPECT_EQ(failed.count(), 1);
    ASSERT_EQ(f.notifier.posted().size(), 1);
    // A failed lock is also posted to the user, with the back-end's reason at the end of the
    // title.
    EXPECT_EQ(f.notifier.posted().first().title, QStringLiteral("Screen not locked — no screen locker answered"));
}

// Checks the order at the end: the back-end is released, the model reports the toggle as off, and
// the back-end is destroyed.
TEST(QuickToggles, KeepAwakeIsLetGoWhenTheModelGoes)
{
    Fixture f;
    f.model->perform(QuickToggle::keepAwake);
    EXPECT_TRUE(f.model->isActive(QuickToggle::keepAwake));
    auto *keep = &f.fake(QuickToggle::keepAwake);
    QStringList seen;
    QObject::connect(keep, &QObject::destroyed, [&] { seen = QStringList {QStringLiteral("destroyed")}; });
    QStringList callsAtEnd;
    // The calls are copied while the signal is being delivered, as the back-end no longer exists
    // once the reset returns.
    QObject::connect(f.model.get(), &QuickToggles::stateChanged, [&](QuickToggle t, bool on) {
        if (t == QuickToggle::keepAwake && !on)
            callsAtEnd = keep->calls;
    });
    // Reset by hand while the variables the two handlers write to still exist; the fixture itself,
    // declared before them, would go after them.
    f.model.reset();
    EXPECT_EQ(callsAtEnd, (QStringList {QStringLiteral("on"), QStringLiteral("release")}));
    EXPECT_EQ(seen, QStringList {QStringLiteral("destroyed")});
}

TEST(QuickToggles, TextsAndNames)
{
    EXPECT_EQ(QuickToggles::blurb(QuickToggle::keepAwake),
        QStringLiteral("Stop the computer sleeping while something long is running."));
    EXPECT_EQ(QuickToggles::title(QuickToggle::dockAutohide), QStringLiteral("Auto-hide the dock"));
    EXPECT_EQ(QuickToggles::blurb(QuickToggle::emptyTrash),
        QStringLiteral("Empty the Trash without opening the file manager."));
    int switches = 0;
    for (QuickToggle t : QuickToggleNames::all())
        switches += QuickToggles::isSwitch(t) ? 1 : 0;
    // As many as the flip test above goes through; a new switch has to be added in both places.
    EXPECT_EQ(switches, 6);
    EXPECT_EQ(
        QuickToggles::stamp(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))), QStringLiteral("2026-01-02 at 03.04.05"));
}

// Uses the real dark mode back-end over a fake scheme. The scheme is declared before the model
// because the back-end refers to it until the model is gone.
TEST(QuickToggles, DarkModeWritesTheDesktopsSchemeAndFollowsIt)
{
    FakeColorScheme scheme;
    scheme.setCanChange(false);
    ManualClock clock;
    QuickToggles model({{{QuickToggle::darkMode, new DarkModeBackend(scheme)}}, clock, nullptr, {}});
    EXPECT_EQ(scheme.starts(), 1);
    EXPECT_FALSE(model.isAvailable(QuickToggle::darkMode)); // no desktop setting to write
    scheme.setCanChange(true);
    EXPECT_TRUE(model.isAvailable(QuickToggle::darkMode));

    // Switched outside the app: the toggle follows.
    scheme.set(ColorSchemePreference::Dark);
    EXPECT_TRUE(model.isActive(QuickToggle::darkMode));
    model.perform(QuickToggle::darkMode);
    // Switching off writes Light to the desktop, it doesn't just drop the Dark setting.
    EXPECT_EQ(scheme.preference(), ColorSchemePreference::Light);
    EXPECT_FALSE(model.isActive(QuickToggle::darkMode));

    // A refused write brings the switch back.
    QSignalSpy failed(&model, &QuickToggles::failed);
    scheme.refuseWrites(QStringLiteral("not writable"));
    // The tap asks for dark, the write is refused, and both the toggle and the scheme stay as they
    // were.
    model.perform(QuickToggle::darkMode);
    EXPECT_FALSE(model.isActive(QuickToggle::darkMode));
    EXPECT_EQ(scheme.preference(), ColorSchemePreference::Light);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(1).toString().contains(QStringLiteral("not writable")));
}
