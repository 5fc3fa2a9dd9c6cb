/*
 * Exercises RemindersService against the backend and clock held by CalendarWorld. The backend
 * holds its work back until flush(), so a test can look at the service between a request and its
 * answer. Tests set what the backend will answer, build a service with make(), fetch with
 * refresh(), then compare the published list, the signals and what the backend recorded. A service
 * built from a preset day is the exception: its changes show at once and the backend stays idle.
 */
#include "today/preset_calendar.h"
#include "today/reminders_service.h"

#include "calendar_test_support.h"
#include "core/permission_prompting.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The fourth field is derived from the due date, so a dated entry can't be built without its flag.
// The identifier gets a "list/" prefix, which ids() strips again.
CalendarReminder todo(const QString &id, std::optional<QString> title, std::optional<QDateTime> due = std::nullopt)
{
    return {QStringLiteral("list/") + id, std::move(title), due, due.has_value(), false};
}

QStringList ids(const QList<CalendarReminder> &list)
{
    // section() from field 1 keeps everything after the first slash: "list/a" becomes "a".
    QStringList out;
    for (const auto &r : list)
        out << r.identifier.section(QLatin1Char('/'), 1);
    return out;
}

class RemindersServiceTest : public ::testing::Test
{
protected:
    CalendarWorld w;
    std::unique_ptr<RemindersService> service;

    // A second call replaces the service but keeps the world, so the backend's fetch count runs on
    // across services.
    void make(const PresetCalendar *preset = nullptr)
    {
        service = std::make_unique<RemindersService>(w.backend, w.clock, preset);
    }
    void refresh()
    {
        // This call only queues the fetch; the list changes when flush() delivers the answer.
        // Without access nothing is queued, as AccessStates checks.
        service->refreshIfAuthorized();
        w.backend.flush();
    }
    [[nodiscard]] QDateTime day(int offset, int hour = 9) const
    {
        // Built from the clock's date rather than the real one, so two calls with the same offset
        // give equal due dates.
        return QDateTime(w.clock.now().date().addDays(offset), QTime(hour, 0));
    }
};

TEST_F(RemindersServiceTest, OrdersDatedFirstThenTitlesByCodePoint)
{
    // Equal due dates keep their input order: "tomorrow" (title y) stays ahead of "tomorrow-too"
    // (title a). Among the undated, a missing title sorts first, then B (66), Same (83) and b
    // (98), and the two equal titles keep their input order too.
    const auto list = RemindersService::ordered({
        todo(QStringLiteral("b-lower"), QStringLiteral("b")),
        todo(QStringLiteral("later"), QStringLiteral("z"), day(3)),
        todo(QStringLiteral("B-upper"), QStringLiteral("B")),
        todo(QStringLiteral("same-1"), QStringLiteral("Same")),
        todo(QStringLiteral("untitled"), std::nullopt),
        todo(QStringLiteral("tomorrow"), QStringLiteral("y"), day(1)),
        todo(QStringLiteral("same-2"), QStringLiteral("Same")),
        todo(QStringLiteral("tomorrow-too"), QStringLiteral("a"), day(1)),
    });
    EXPECT_EQ(ids(list),
        (QStringList {QStringLiteral("tomorrow"), QStringLiteral("tomorrow-too"), QStringLiteral("later"),
            QStringLiteral("untitled"), QStringLiteral("B-upper"), QStringLiteral("Same-1").toLower(),
            QStringLiteral("same-2"), QStringLiteral("b-lower")}));
}

TEST_F(RemindersServiceTest, KeepsTheFirstSixty)
{
    QList<CalendarReminder> many;
    // Titles are padded to two digits, t00 to t60, so that text order equals number order. The
    // list is then reversed: cutting to 60 before sorting would drop t00 instead of t60.
    for (int i = 0; i < 61; ++i)
        many << todo(QString::number(i), QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')));
    std::reverse(many.begin(), many.end());
    w.backend.setReminders(many);
    make();
    refresh();
    ASSERT_EQ(service->reminders().size(), 60);
    EXPECT_EQ(service->reminders().first().title, QStringLiteral("t00"));
    EXPECT_EQ(service->reminders().last().title, QStringLiteral("t59"));
}

TEST_F(RemindersServiceTest, PublishesChangesAndClearsOnAnEmptyAnswer)
{
    w.backend.setReminders({todo(QStringLiteral("a"), QStringLiteral("a"))});
    make();
    // Watching starts before the first fetch, so that one counts as the first change. The second
    // fetch brings an equal list and must stay silent.
    QSignalSpy changed(service.get(), &RemindersService::remindersChanged);
    refresh();
    refresh();
    EXPECT_EQ(changed.count(), 1);
    w.backend.setReminders({});
    refresh();
    EXPECT_TRUE(service->reminders().isEmpty());
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(RemindersServiceTest, CompletionRemovesEveryCopyOnceSaved)
{
    w.backend.setReminders(
        {todo(QStringLiteral("a"), QStringLiteral("a")), todo(QStringLiteral("b"), QStringLiteral("b"))});
    make();
    refresh();
    // A copy, so it stays usable while the service changes its list.
    const auto a = service->reminders().first();
    service->complete(a);
    // Ticked while saving, still listed.
    ASSERT_EQ(service->reminders().size(), 2);
    EXPECT_TRUE(service->reminders().first().completed);
    w.backend.flush();
    EXPECT_EQ(ids(service->reminders()), QStringList {QStringLiteral("b")});
    // The backend gets the full identifier, prefix included.
    EXPECT_EQ(w.backend.completed(), QStringList {QStringLiteral("list/a")});
    EXPECT_TRUE(service->lastError().isEmpty());
}

TEST_F(RemindersServiceTest, FailedCompletionKeepsTheReminderAndSaysSo)
{
    w.backend.setReminders({todo(QStringLiteral("a"), QStringLiteral("a"))});
    make();
    refresh();
    QSignalSpy error(service.get(), &RemindersService::errorChanged);
    w.backend.setSaveError(QStringLiteral("read-only"));
    service->complete(service->reminders().first());
    w.backend.flush();
    ASSERT_EQ(service->reminders().size(), 1);
    // complete() ticks the entry before the save is answered, so a failure has to take that tick
    // back.
    EXPECT_FALSE(service->reminders().first().completed);
    EXPECT_FALSE(service->lastError().isEmpty());
    // Counted before clearError(), so only the failure itself is measured.
    EXPECT_EQ(error.count(), 1);
    service->clearError();
    EXPECT_TRUE(service->lastError().isEmpty());
}

TEST_F(RemindersServiceTest, AddingSavesThenRefetches)
{
    make();
    refresh();
    service->add(QStringLiteral("  Buy milk "));
    w.backend.flush(); // the save
    // The refetch is queued only once the save has been answered, so a single flush would leave
    // the list empty.
    w.backend.flush(); // the refetch
    EXPECT_EQ(w.backend.added(), QStringList {QStringLiteral("  Buy milk ")});
    ASSERT_EQ(service->reminders().size(), 1);
    EXPECT_EQ(service->reminders().first().title, QStringLiteral("  Buy milk "));

    w.backend.setSaveError(QStringLiteral("no list"));
    service->add(QStringLiteral("x"));
    w.backend.flush();
    w.backend.flush();
    // One fetch from refresh(), one after the successful add, one after the failed one.
    EXPECT_EQ(w.backend.reminderFetches(), 3); // a failed add still refetches
}

TEST_F(RemindersServiceTest, SampleDayChangesOnlyTheList)
{
    const PresetCalendar day = PresetCalendar::sampleDay(w.clock.now());
    make(&day);
    EXPECT_EQ(service->status(), CalendarAccess::fullAccess);
    ASSERT_EQ(service->reminders().size(), 3);
    EXPECT_EQ(service->reminders().first().title, QStringLiteral("Review GitHub PR #482"));
    // No flush is needed with a preset: one of three entries goes, one is added, and the later
    // refresh neither restores the samples nor reaches the backend.
    service->complete(service->reminders().first());
    service->add(QStringLiteral("New one"));
    service->refreshIfAuthorized();
    EXPECT_EQ(service->reminders().size(), 3);
    EXPECT_EQ(service->reminders().last().title, QStringLiteral("New one"));
    EXPECT_EQ(w.backend.pendingCount(), 0);
    EXPECT_EQ(w.backend.reminderFetches(), 0);
}

TEST_F(RemindersServiceTest, AccessStates)
{
    QStringList opened;
    // The handler outlives this test's locals but captures one by reference, so it must be reset
    // at the end. The checks here are all EXPECT, because a failing ASSERT would return before
    // that reset.
    PermissionPrompting::setOpenHandler([&](const QString &anchor) { opened << anchor; });
    w.backend.setReminders({todo(QStringLiteral("a"), QStringLiteral("a"))});
    for (auto access : {CalendarAccess::notDetermined, CalendarAccess::denied}) {
        w.backend.setReminderAccess(access);
        make();
        refresh();
        EXPECT_EQ(service->status(), access);
        EXPECT_TRUE(service->reminders().isEmpty());
    }
    EXPECT_EQ(w.backend.reminderFetches(), 0);
    // The service at hand comes from the last loop pass, where access is denied, so the request
    // leads to the settings page.
    service->requestAccess();
    EXPECT_EQ(opened, QStringList {QStringLiteral("Privacy_Reminders")});

    // Access gained: the change of the source refetches by itself.
    w.backend.setReminderAccess(CalendarAccess::fullAccess);
    w.backend.flush();
    EXPECT_EQ(service->status(), CalendarAccess::fullAccess);
    EXPECT_EQ(service->reminders().size(), 1);

    // Access lost: the last list stays.
    w.backend.setReminderAccess(CalendarAccess::denied);
    w.backend.flush();
    EXPECT_EQ(service->reminders().size(), 1);
    PermissionPrompting::setOpenHandler(nullptr);
}

} // namespace
