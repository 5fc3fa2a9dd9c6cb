/*
 * Sets up a complete focus engine for each test, with time that moves when the test advances the
 * clock, so a 25-minute block ends at once. SetUp points the debug log at a fresh file and then
 * builds the notifier and the model over the shared services. Tests drive the model, run blocks
 * out through the clock, and read the result from the fakes, the log or the two signal counters.
 * The services outlive the model, so it can be rebuilt in the middle of a test over the same
 * settings and history.
 */
#pragma once

#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "core/wrapped_history.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "platform/notifier/fake_user_notifier.h"
#include "platform/sound/recording_sound_player.h"
#include "support/test_env.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

// The focus engine over a manual clock, in-memory defaults and recording fakes.
class FocusFixture : public ::testing::Test
{
protected:
    // The fixed start makes dates and times of day the same in every run; a derived fixture can
    // pass another.
    explicit FocusFixture(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(10, 0)))
        : clock(std::move(start))
    { }

    void SetUp() override
    {
        // The log is redirected before the model is built, so lines written during construction
        // land in this file too.
        logPath = testenv::freshDir(QStringLiteral("log")) + QStringLiteral("/debug.log");
        DebugLog::configureForTesting(logPath);
        makeModel();
    }

    void TearDown() override
    {
        // The model goes while the log still points at the test's file, so anything it writes on
        // the way out stays there.
        model.reset();
        DebugLog::configureForTesting(std::nullopt);
    }

    // (Re)creates the model over the same store, as a restart would.
    void makeModel()
    {
        // The old model holds a reference to the old notifier, which the next line replaces, so
        // the model has to go first.
        model.reset();
        pomodoroNotifier = std::make_unique<PomodoroNotifier>(notifier, settings);
        pomodoroNotifier->registerCategories();
        model = std::make_unique<PomodoroModel>(
            PomodoroModel::Services {clock, settings, activities, *pomodoroNotifier, sound, history});
        // Connections end with their sender, so each new pair is connected again. The counters are
        // not reset and keep counting across a rebuild.
        QObject::connect(model.get(), &PomodoroModel::phaseEnded, &observer, [this] { ++timerFinishedPosts; });
        QObject::connect(
            pomodoroNotifier.get(), &PomodoroNotifier::revealRequested, &observer, [this] { ++revealPosts; });
    }

    QString log()
    {
        // Flushing first brings lines still waiting into the file. A log that cannot be opened
        // reads as empty.
        DebugLog::flush();
        QFile f(logPath);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    bool pomodoroActivityShown() const { return activities.entry(LiveActivityCenter::Source::pomodoro).has_value(); }

    // Runs a block to its end.
    void runOut() { clock.advanceSeconds(model->remaining() + 0.3); }
    // Expects no block to be running, since the toggle is meant to start one here.
    void finishWorkBlock()
    {
        model->toggleFromMenu();
        runOut();
    }

    // Order matters from here down: each member is declared before those built from a reference to
    // it, and destruction runs the other way.
    ManualClock clock;
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings {store, login};
    LiveActivityCenter activities {clock};
    FakeUserNotifier notifier;
    RecordingSoundPlayer sound;
    QuitSaves quit;
    WrappedHistory history {
        std::make_shared<DiskStoreFile>(
            testenv::freshDir(QStringLiteral("hist")) + QStringLiteral("/wrapped-history.json"), WrappedHistory::kFile),
        quit, {clock}};
    // Declared before the model, which refers to it and so must be destroyed first.
    std::unique_ptr<PomodoroNotifier> pomodoroNotifier;
    std::unique_ptr<PomodoroModel> model;
    // Context object of the signal connections; destroyed before the model, it takes them along.
    QObject observer;
    QString logPath;
    int timerFinishedPosts = 0;
    int revealPosts = 0;
};
