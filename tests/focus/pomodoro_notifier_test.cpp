#include "focus_fixture.h"

#include <QSignalSpy>

using Status = PomodoroModel::Status;

class PomodoroNotifierTest : public FocusFixture
{
protected:
    void queueBreak()
    {
        finishWorkBlock();
        clock.advanceSeconds(0.5);
    }
};

TEST(PomodoroNotifierBody, WorkAndBreakBodies)
{
    EXPECT_EQ(PomodoroNotifier::workFinishedBody(1, QStringLiteral("Short Break"), 5),
        QStringLiteral("1 session done today. Take a 5 minute short break, or keep working."));
    EXPECT_EQ(PomodoroNotifier::workFinishedBody(4, QStringLiteral("Long Break"), 15),
        QStringLiteral("4 sessions done today. Take a 15 minute long break, or keep working."));
    EXPECT_EQ(PomodoroNotifier::breakFinishedBody(50), QStringLiteral("Ready for another 50 minutes?"));
}

TEST_F(PomodoroNotifierTest, WorkDoneCarriesItsActions)
{
    finishWorkBlock();
    ASSERT_EQ(notifier.posted().size(), 1);
    EXPECT_EQ(notifier.posted()[0].actions,
        (QList<NotificationAction> {{QStringLiteral("pomodoro.start-break"), QStringLiteral("Start break")},
            {QStringLiteral("pomodoro.keep-working"), QStringLiteral("Keep working")}}));
    model->continueWorking();
    clock.advanceSeconds(0.5);
    model->continueWorking(); // no choice now: ignored
    model->start(5, PomodoroModel::Phase::shortBreak);
    runOut();
    EXPECT_EQ(notifier.posted().last().actions,
        (QList<NotificationAction> {{QStringLiteral("pomodoro.start-focus"), QStringLiteral("Start next session")}}));
}

TEST_F(PomodoroNotifierTest, ResponsesRouteToTheModel)
{
    struct Case
    {
        const char *action;
        Status status;
        std::optional<PomodoroModel::Mode> mode; // nothing: the queued mode stays
        bool awaiting;
        int reveals;
    };
    const QList<Case> table = {
        {"pomodoro.start-break", Status::running, std::nullopt, false, 0},
        {"pomodoro.keep-working", Status::running, PomodoroModel::Mode::work, false, 0},
        {"default", Status::paused, std::nullopt, true, 1},
        {"something.else", Status::paused, std::nullopt, false, 0},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.action);
        model->stop();
        model->setMode(PomodoroModel::Mode::work);
        queueBreak();
        const int reveals = revealPosts;
        const PomodoroModel::Mode queued = model->mode();
        notifier.respond(QStringLiteral("pomodoro.work-done"), QLatin1String(c.action));
        EXPECT_EQ(model->status(), c.status);
        EXPECT_EQ(model->mode(), c.mode.value_or(queued));
        EXPECT_EQ(model->awaitingChoice(), c.awaiting);
        EXPECT_EQ(revealPosts - reveals, c.reveals);
    }
}

TEST_F(PomodoroNotifierTest, StartFocusAfterABreakStartsWork)
{
    model->start(5, PomodoroModel::Phase::shortBreak);
    runOut();
    clock.advanceSeconds(0.5);
    notifier.respond(QStringLiteral("pomodoro.break-done"), QStringLiteral("pomodoro.start-focus"));
    EXPECT_EQ(model->status(), Status::running);
    EXPECT_EQ(model->phase(), PomodoroModel::Phase::focus);
    EXPECT_EQ(model->timeString(), QStringLiteral("25:00"));
}

TEST_F(PomodoroNotifierTest, RecapNotificationsGoToTheRecapWindowOnly)
{
    std::optional<QString> shown;
    pomodoroNotifier->setWrappedHandler([&](std::optional<QString> period) { shown = period; });
    queueBreak();
    UserNotificationRequest recap;
    recap.identifier = QStringLiteral("wrapped.lastWeek");
    recap.userInfo.insert(QStringLiteral("wrapped"), QStringLiteral("lastWeek"));
    notifier.post(recap);
    notifier.respond(recap.identifier, QStringLiteral("pomodoro.start-break"));
    EXPECT_EQ(shown, QStringLiteral("lastWeek"));
    EXPECT_TRUE(model->awaitingChoice()) << "a recap response never touches the timer";
    EXPECT_EQ(revealPosts, 0);
}

TEST_F(PomodoroNotifierTest, PostingIsGatedBySettingsAvailabilityAndDemo)
{
    settings.setSessionNotifications(false);
    finishWorkBlock();
    EXPECT_TRUE(notifier.posted().isEmpty());
    settings.setSessionNotifications(true);

    // No server: known after the first start, then nothing is posted.
    notifier.setAvailable(false);
    makeModel();
    model->stop();
    model->setMode(PomodoroModel::Mode::work);
    finishWorkBlock();
    EXPECT_EQ(pomodoroNotifier->authorized(), false);
    EXPECT_TRUE(notifier.posted().isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("notifications: authorization failed no notification server")));
}

TEST_F(PomodoroNotifierTest, UnknownAuthorisationStillPostsAndIsAskedOnce)
{
    notifier.setAnswerAtOnce(false);
    finishWorkBlock();
    EXPECT_EQ(notifier.posted().size(), 1) << "posting is allowed while the answer is unknown";
    model->stop();
    model->setMode(PomodoroModel::Mode::work);
    finishWorkBlock();
    EXPECT_EQ(notifier.availabilityChecks(), 1);
    notifier.answerPendingCheck();
    EXPECT_EQ(pomodoroNotifier->authorized(), true);
}

// A notification that could not be shown says so in one line for the panel, besides the log
// line; the line goes once a notification is shown or the choice it offered is taken.
TEST_F(PomodoroNotifierTest, ANotificationThatCannotBeShownLeavesALineForThePanel)
{
    QSignalSpy lineChanges(pomodoroNotifier.get(), &PomodoroNotifier::failureLineChanged);
    notifier.setPostFailure(QStringLiteral("the notification server did not answer within 5 s"));
    finishWorkBlock();
    EXPECT_EQ(pomodoroNotifier->failureLine(), PomodoroNotifier::kNotShownLine);
    EXPECT_TRUE(
        log().contains(QStringLiteral("notifications: post failed the notification server did not answer within 5 s")));
    EXPECT_EQ(lineChanges.size(), 1);

    clock.advanceSeconds(0.5);
    model->startQueuedPhase(); // the choice is taken: nothing left to tell
    EXPECT_TRUE(pomodoroNotifier->failureLine().isEmpty());

    runOut(); // the break fails too
    EXPECT_EQ(pomodoroNotifier->failureLine(), PomodoroNotifier::kNotShownLine);
    // The server shows the next notification (here another part's): it works again.
    notifier.setPostFailure({});
    notifier.post({QStringLiteral("wrapped.lastWeek"), QStringLiteral("Your week"), QString(), {}, {}});
    EXPECT_TRUE(pomodoroNotifier->failureLine().isEmpty());
}
