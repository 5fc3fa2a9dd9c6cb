#include "today/calendar_service.h"
#include "today/preset_calendar.h"

#include "calendar_test_support.h"
#include "core/debug_log.h"
#include "core/permission_prompting.h"
#include "support/test_env.h"
#include "today/reminders_service.h"
#include "today/today_setup.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class CalendarServiceTest : public ::testing::Test
{
protected:
    CalendarWorld w;
    HeadsUpRecorder headsUps;
    std::unique_ptr<CalendarService> service;

    void make(const PresetCalendar *preset = nullptr)
    {
        service = std::make_unique<CalendarService>(w.backend, w.clock, w.settings, w.center, preset);
        headsUps.listen(*service);
    }
    void refresh()
    {
        service->refreshIfAuthorized();
        w.backend.flush();
    }
    [[nodiscard]] std::optional<Activity::Meeting> meetingActivity() const
    {
        const auto e = w.center.entry(LiveActivityCenter::Source::meeting);
        if (!e)
            return std::nullopt;
        return std::get<Activity::Meeting>(*e);
    }
    [[nodiscard]] QStringList ids() const
    {
        QStringList out;
        for (const auto &e : service->events())
            out << e.identifier;
        return out;
    }
};

struct HeadsUpCase
{
    int leadMinutes;
    double startsIn;
    bool announced;
    qint64 timerMs; // -1: no timer
};

void PrintTo(const HeadsUpCase &c, std::ostream *os)
{
    *os << c.leadMinutes << " min lead, meeting in " << c.startsIn << " s";
}

class HeadsUpTiming : public CalendarServiceTest, public ::testing::WithParamInterface<HeadsUpCase>
{
};

TEST_P(HeadsUpTiming, AnnouncesInsideTheLeadOrWaitsForIt)
{
    const auto c = GetParam();
    w.settings.setMeetingHeadsUpMinutes(c.leadMinutes);
    w.backend.setEvents({w.meeting(QStringLiteral("sync"), c.startsIn)});
    make();
    refresh();
    EXPECT_EQ(headsUps.objects.size(), c.announced ? 1 : 0);
    if (c.announced) {
        EXPECT_EQ(service->headsUpEventId(), std::optional<QString>(QStringLiteral("cal/sync")));
    }
    // The refresh timer is always there; a heads-up timer adds one.
    EXPECT_EQ(w.clock.activeTimerCount(), c.timerMs >= 0 ? 1 : 0);
    if (c.timerMs >= 0) {
        w.clock.advance(c.timerMs - 1);
        w.backend.flush();
        EXPECT_TRUE(headsUps.objects.isEmpty());
        w.clock.advance(1);
        w.backend.flush();
        EXPECT_EQ(headsUps.objects, QStringList {QStringLiteral("cal/sync")});
    }
}

INSTANTIATE_TEST_SUITE_P(Leads, HeadsUpTiming,
    ::testing::Values(HeadsUpCase {5, 300, true, -1}, HeadsUpCase {5, 301, false, 1000}, HeadsUpCase {5, 61, true, -1},
        HeadsUpCase {5, 60, false, -1}, HeadsUpCase {5, 10, false, -1}, HeadsUpCase {5, 900, false, 600000},
        // One minute announces in (30 s, 60 s].
        HeadsUpCase {1, 60, true, -1}, HeadsUpCase {1, 31, true, -1}, HeadsUpCase {1, 30, false, -1},
        HeadsUpCase {1, 61, false, 1000}, HeadsUpCase {2, 61, true, -1}, HeadsUpCase {10, 600, true, -1},
        HeadsUpCase {10, 601, false, 1000}));

TEST_F(CalendarServiceTest, NextMeetingWindowIncludesBothEnds)
{
    struct Row
    {
        double startsIn;
        bool next;
    };
    for (const Row r :
        {Row {600, true}, Row {600.001, false}, Row {-120, true}, Row {-120.001, false}, Row {0, true}}) {
        w.backend.setEvents({w.meeting(QStringLiteral("m"), r.startsIn)});
        make();
        refresh();
        EXPECT_EQ(service->nextMeeting().has_value(), r.next) << r.startsIn;
        EXPECT_EQ(meetingActivity().has_value(), r.next) << r.startsIn;
    }
}

TEST_F(CalendarServiceTest, MeetingActivityCarriesTitleOrEvent)
{
    auto untitled = w.meeting(QStringLiteral("x"), 200);
    untitled.title.reset();
    w.backend.setEvents({untitled});
    make();
    refresh();
    ASSERT_TRUE(meetingActivity());
    EXPECT_EQ(meetingActivity()->title, QStringLiteral("Event"));
    EXPECT_EQ(meetingActivity()->start, untitled.start);
}

TEST_F(CalendarServiceTest, DeclinedMeetingGetsActivityButNoHeadsUp)
{
    auto declined = w.meeting(QStringLiteral("declined"), 200);
    declined.declined = true;
    w.backend.setEvents({declined});
    make();
    refresh();
    EXPECT_TRUE(service->nextMeeting());
    EXPECT_TRUE(meetingActivity());
    EXPECT_TRUE(headsUps.objects.isEmpty());
}

TEST_F(CalendarServiceTest, FiltersAndSortsTodaysEvents)
{
    auto endedNow = w.meeting(QStringLiteral("ended-now"), -1800, 1800);
    auto endedAllDay = w.allDay(QStringLiteral("holiday"));
    auto late = w.meeting(QStringLiteral("late"), 7200);
    auto early = w.meeting(QStringLiteral("early"), 3600);
    auto sameStart = w.meeting(QStringLiteral("same-start"), 3600);
    auto running = w.meeting(QStringLiteral("running"), -600, 1800);
    w.backend.setEvents({late, endedNow, early, sameStart, running, endedAllDay});
    make();
    refresh();
    EXPECT_EQ(ids(),
        (QStringList {QStringLiteral("cal/holiday"), QStringLiteral("cal/running"), QStringLiteral("cal/early"),
            QStringLiteral("cal/same-start"), QStringLiteral("cal/late")}));
    EXPECT_EQ(w.backend.lastFetchedDay(), QDate(2026, 3, 2));
}

TEST_F(CalendarServiceTest, PublishesOnlyWhatChanged)
{
    auto m = w.meeting(QStringLiteral("m"), 3600);
    w.backend.setEvents({m});
    make();
    QSignalSpy events(service.get(), &CalendarService::eventsChanged);
    QSignalSpy next(service.get(), &CalendarService::nextMeetingChanged);
    refresh();
    refresh();
    EXPECT_EQ(events.count(), 1);

    // Same identifier, same place in the list, new link: republished.
    m.notes = QStringLiteral("https://zoom.us/j/1");
    w.backend.setEvents({m});
    refresh();
    EXPECT_EQ(events.count(), 2);
    EXPECT_EQ(service->events().first().notes, m.notes);

    // The next meeting is replaced when its time changes, not only its identity.
    m.start = w.in(300);
    m.end = w.in(900);
    w.backend.setEvents({m});
    refresh();
    ASSERT_TRUE(service->nextMeeting());
    const int nextChanges = next.count();
    m.start = w.in(400);
    w.backend.setEvents({m});
    refresh();
    EXPECT_EQ(next.count(), nextChanges + 1);
    EXPECT_EQ(service->nextMeeting()->start, m.start);
}

TEST_F(CalendarServiceTest, MovedMeetingIsAnnouncedAgainAtItsNewTime)
{
    auto m = w.meeting(QStringLiteral("review"), 200);
    w.backend.setEvents({m});
    make();
    refresh();
    refresh();
    ASSERT_EQ(headsUps.objects.size(), 1);

    m.start = w.in(1200);
    m.end = w.in(3000);
    w.backend.setEvents({m});
    refresh();
    EXPECT_EQ(headsUps.objects.size(), 1);
    w.clock.advanceSeconds(900); // the timer for start - 5 min fires
    w.backend.flush();
    EXPECT_EQ(headsUps.objects.size(), 2);
    EXPECT_EQ(service->headsUpStart(), std::optional<QDateTime>(m.start));
}

TEST_F(CalendarServiceTest, FullAnnouncedSetKeepsTheKeyJustAnnounced)
{
    make();
    for (int i = 0; i < 201; ++i) {
        w.backend.setEvents({w.meeting(QStringLiteral("m%1").arg(i), 200)});
        refresh();
    }
    ASSERT_EQ(headsUps.objects.size(), 201);
    refresh();
    EXPECT_EQ(headsUps.objects.size(), 201) << "the 201st meeting was announced twice";
}

TEST_F(CalendarServiceTest, HeadsUpKeyIsIdentifierAndShortestSeconds)
{
    CalendarEvent e;
    e.identifier = QStringLiteral("cal/x");
    e.start = QDateTime::fromSecsSinceEpoch(1717315200);
    EXPECT_EQ(CalendarService::headsUpKey(e), QStringLiteral("cal/x|1717315200.0"));
    e.start = QDateTime::fromMSecsSinceEpoch(1717315200500);
    EXPECT_EQ(CalendarService::headsUpKey(e), QStringLiteral("cal/x|1717315200.5"));
}

TEST_F(CalendarServiceTest, HeadsUpOffStillShowsTheNextMeeting)
{
    w.settings.setMeetingHeadsUp(false);
    w.backend.setEvents({w.meeting(QStringLiteral("m"), 200), w.meeting(QStringLiteral("later"), 3600)});
    make();
    refresh();
    EXPECT_TRUE(service->nextMeeting());
    EXPECT_TRUE(headsUps.objects.isEmpty());
    EXPECT_EQ(w.clock.activeTimerCount(), 0);
}

TEST_F(CalendarServiceTest, PlansWithTheTimeTheAnswerLanded)
{
    w.backend.setEvents({w.meeting(QStringLiteral("short"), -1500, 1560)}); // ends in 60 s
    make();
    service->refreshIfAuthorized();
    w.clock.advanceSeconds(61);
    w.backend.flush();
    EXPECT_TRUE(service->events().isEmpty());
}

TEST_F(CalendarServiceTest, OverlappingRefreshesMerge)
{
    make();
    service->refreshIfAuthorized();
    service->refreshIfAuthorized();
    service->refreshIfAuthorized();
    EXPECT_EQ(w.backend.eventFetches(), 1);
    w.backend.setEvents({w.meeting(QStringLiteral("new"), 3600)});
    w.backend.flush(); // the merged refresh starts now and sees the new event
    EXPECT_EQ(w.backend.eventFetches(), 2);
    w.backend.flush();
    EXPECT_EQ(ids(), QStringList {QStringLiteral("cal/new")});
}

TEST_F(CalendarServiceTest, RefreshesEveryThirtySecondsAndOnSourceChanges)
{
    make();
    service->start();
    w.backend.flush();
    EXPECT_EQ(w.backend.eventFetches(), 1);
    w.clock.advanceSeconds(30);
    w.backend.flush();
    EXPECT_EQ(w.backend.eventFetches(), 2);
    w.backend.emitChanged();
    w.backend.flush();
    EXPECT_EQ(w.backend.eventFetches(), 3);
}

// Over a source that announces its changes, the list is refreshed just when it changes by
// itself, not every 30 s.
TEST_F(CalendarServiceTest, OverASourceThatReportsChangesRefreshesJustWhenTheListCanChange)
{
    w.backend.setReportsChanges(true);
    const QDateTime origin = w.clock.now();
    // Starts in 3650 s (off the ten-minute beat), lasts half an hour.
    w.backend.setEvents({w.meeting(QStringLiteral("sync"), 3650)});
    make();
    service->start();
    w.backend.flush();
    const auto runTo = [&](double seconds) {
        while (origin.msecsTo(w.clock.now()) < qint64(seconds * 1000)) {
            w.clock.advance(500);
            w.backend.flush();
        }
    };
    struct Step
    {
        double at; // seconds after the start
        bool next; // the meeting is the next meeting
        bool listed;
    };
    const Step steps[] = {
        {3049.5, false, true}, {3050.5, true, true}, // ten minutes before its start
        {3769.5, true, true}, {3770.5, false, true}, // two minutes after its start
        {5449.5, false, true}, {5450.5, false, false}, // its end
    };
    for (const Step &step : steps) {
        runTo(step.at);
        EXPECT_EQ(service->nextMeeting().has_value(), step.next) << step.at;
        EXPECT_EQ(meetingActivity().has_value(), step.next) << step.at;
        EXPECT_EQ(ids().size(), step.listed ? 1 : 0) << step.at;
    }
    // One refresh per change and one at least every ten minutes, instead of one every 30 s.
    EXPECT_LE(w.backend.eventFetches(), 15);
    EXPECT_GE(w.backend.eventFetches(), 10);

    // A change the source announces is fetched at once.
    w.backend.setEvents({w.meeting(QStringLiteral("late"), 3600)});
    w.backend.emitChanged();
    w.backend.flush();
    EXPECT_EQ(ids(), QStringList {QStringLiteral("cal/late")});

    // A source that no longer promises to announce its changes is asked every 30 s again.
    w.backend.setReportsChanges(false);
    w.backend.emitChanged();
    w.backend.flush();
    const int fetches = w.backend.eventFetches();
    w.clock.advanceSeconds(30);
    w.backend.flush();
    EXPECT_EQ(w.backend.eventFetches(), fetches + 1);
}

TEST_F(CalendarServiceTest, OverASourceThatReportsChangesTheDaysEndFetchesTheNewDay)
{
    w.backend.setReportsChanges(true);
    w.clock.setWallTime(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 0)));
    make();
    service->start();
    w.backend.flush();
    EXPECT_EQ(w.backend.lastFetchedDay(), QDate(2026, 3, 2));
    w.clock.advanceSeconds(59.5);
    w.backend.flush();
    EXPECT_EQ(w.backend.eventFetches(), 1);
    w.clock.advanceSeconds(1);
    w.backend.flush();
    EXPECT_EQ(w.backend.eventFetches(), 2);
    EXPECT_EQ(w.backend.lastFetchedDay(), QDate(2026, 3, 3));
}

TEST_F(CalendarServiceTest, WithoutAccessKeepsEventsAndClearsTheActivity)
{
    w.backend.setEvents({w.meeting(QStringLiteral("m"), 200)});
    make();
    refresh();
    ASSERT_TRUE(meetingActivity());
    w.backend.setEventAccess(CalendarAccess::denied);
    w.backend.flush();
    EXPECT_EQ(service->status(), CalendarAccess::denied);
    EXPECT_FALSE(meetingActivity());
    EXPECT_EQ(service->events().size(), 1);
}

TEST_F(CalendarServiceTest, AccessStatesAndRequests)
{
    QStringList opened;
    PermissionPrompting::setOpenHandler([&](const QString &anchor) { opened << anchor; });
    int prompts = 0;

    w.backend.setEventAccess(CalendarAccess::notDetermined);
    make();
    service->setAccessPrompt([&] {
        ++prompts;
        return true;
    });
    EXPECT_EQ(service->status(), CalendarAccess::notDetermined);
    refresh();
    EXPECT_EQ(w.backend.eventFetches(), 0);

    // Not determined: the folder chooser, not our settings.
    service->requestAccess();
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(opened.isEmpty());
    // The chooser picked a folder: the source now answers.
    w.backend.setEventAccess(CalendarAccess::fullAccess);
    w.backend.flush();
    EXPECT_EQ(service->status(), CalendarAccess::fullAccess);
    EXPECT_EQ(w.backend.eventFetches(), 1);

    // Denied (the folder vanished) and full access open our settings.
    w.backend.setEventAccess(CalendarAccess::denied);
    service->requestAccess();
    EXPECT_EQ(opened, QStringList {QStringLiteral("Privacy_Calendars")});
    EXPECT_EQ(prompts, 1);
    PermissionPrompting::setOpenHandler(nullptr);
}

TEST_F(CalendarServiceTest, NoChooserFallsBackToSettings)
{
    QStringList opened;
    PermissionPrompting::setOpenHandler([&](const QString &anchor) { opened << anchor; });
    w.backend.setEventAccess(CalendarAccess::notDetermined);
    make();
    service->requestAccess();
    EXPECT_EQ(opened, QStringList {QStringLiteral("Privacy_Calendars")});
    PermissionPrompting::setOpenHandler(nullptr);
}

TEST_F(CalendarServiceTest, SampleDayShowsItsEventsAndNeverAnnounces)
{
    QStringList opened;
    PermissionPrompting::setOpenHandler([&](const QString &anchor) { opened << anchor; });
    w.clock.setWallTime(QDateTime(QDate(2026, 3, 2), QTime(8, 55)));
    const PresetCalendar day = PresetCalendar::sampleDay(w.clock.now());
    make(&day);
    EXPECT_EQ(service->status(), CalendarAccess::fullAccess);
    ASSERT_EQ(service->events().size(), 4);
    service->start();
    ASSERT_TRUE(service->nextMeeting());
    EXPECT_EQ(service->nextMeeting()->title, QStringLiteral("Team standup"));
    EXPECT_TRUE(meetingActivity());
    EXPECT_TRUE(headsUps.objects.isEmpty());
    // Its events stay when they end, as the sample day is shown all day.
    w.clock.advanceSeconds(4 * 3600);
    EXPECT_EQ(service->events().size(), 4);
    EXPECT_TRUE(headsUps.objects.isEmpty());
    EXPECT_EQ(w.backend.eventFetches(), 0);
    EXPECT_EQ(w.clock.activeTimerCount(), 1); // the refresh timer only
    service->requestAccess();
    EXPECT_EQ(opened, QStringList {QStringLiteral("Privacy_Calendars")});
    PermissionPrompting::setOpenHandler(nullptr);
}

TEST_F(CalendarServiceTest, ScriptedMeetingIsAnnouncedAtTheFirstRefreshOrWhenDue)
{
    const PresetCalendar soon = PresetCalendar::oneMeeting(w.clock.now(), 120.0);
    make(&soon);
    ASSERT_EQ(service->events().size(), 1);
    EXPECT_EQ(service->events().first().title, QStringLiteral("Design review"));
    EXPECT_EQ(service->events().first().start, w.clock.now().addMSecs(120000));
    service->start();
    EXPECT_EQ(headsUps.objects.size(), 1);

    headsUps.objects.clear();
    const PresetCalendar later = PresetCalendar::oneMeeting(w.clock.now(), 600.0);
    make(&later);
    service->start();
    EXPECT_TRUE(headsUps.objects.isEmpty());
    w.clock.advanceSeconds(299.999);
    EXPECT_TRUE(headsUps.objects.isEmpty());
    w.clock.advanceSeconds(0.001);
    EXPECT_EQ(headsUps.objects.size(), 1);
    EXPECT_EQ(w.backend.eventFetches(), 0);

    // A fraction counts to the millisecond; a start past any calendar is held a century ahead.
    const QDateTime now = w.clock.now();
    EXPECT_EQ(PresetCalendar::oneMeeting(now, 90.5).events().first().start, now.addMSecs(90500));
    const QDateTime far = PresetCalendar::oneMeeting(now, 1e300).events().first().start;
    EXPECT_TRUE(far.isValid());
    EXPECT_GT(far, now.addYears(99));
    EXPECT_LT(PresetCalendar::oneMeeting(now, -1e300).events().first().start, now.addYears(-99));
}

TEST_F(CalendarServiceTest, HeadsUpIsLogged)
{
    const QString log = testenv::freshDir() + QStringLiteral("/debug.log");
    DebugLog::configureForTesting(log);
    w.backend.setEvents({w.meeting(QStringLiteral("Sync"), 200)});
    make();
    refresh();
    DebugLog::flush();
    DebugLog::configureForTesting(std::nullopt);
    EXPECT_TRUE(testenv::readFile(log).contains("calendar: heads-up for Sync starting 2026-03-02 "));
}

TEST_F(CalendarServiceTest, ExpansionAndAccessRequestsReachBothServices)
{
    make();
    RemindersService reminders(w.backend, w.clock);
    TodaySetup::refreshOnExpansion(*service, reminders);
    EXPECT_EQ(w.backend.eventFetches(), 1);
    EXPECT_EQ(w.backend.reminderFetches(), 1);

    QStringList opened;
    PermissionPrompting::setOpenHandler([&](const QString &anchor) { opened << anchor; });
    service->requestAccess();
    reminders.requestAccess();
    EXPECT_EQ(opened, (QStringList {QStringLiteral("Privacy_Calendars"), QStringLiteral("Privacy_Reminders")}));
    PermissionPrompting::setOpenHandler(nullptr);
}

} // namespace

namespace {

TEST_F(CalendarServiceTest, ASourceThatNeverAnswersIsAskedAgainAfterAMinute)
{
    make();
    service->refreshIfAuthorized();
    w.clock.advanceSeconds(30);
    service->refreshIfAuthorized();
    EXPECT_EQ(w.backend.eventFetches(), 1);
    w.clock.advanceSeconds(31);
    w.backend.setEvents({w.meeting(QStringLiteral("late"), 3600)});
    service->refreshIfAuthorized();
    EXPECT_EQ(w.backend.eventFetches(), 2);
    w.backend.flush(); // the stale answer (no events) is dropped, the new one lands
    EXPECT_EQ(ids(), QStringList {QStringLiteral("cal/late")});
}

} // namespace
