/*
 * Exercises the calendar page: access prompts, the event list, the detail pane beside it and the
 * join buttons. Events go into a fake backend and reach the view through the calendar service
 * after a refresh and a flush; the header subtitle is read from the shared NotchState. Rules that
 * need no widget, such as selection order, countdowns and the subtitle, are checked through static
 * functions with an explicit time. The tests of wrapped text measure real fonts and painted
 * pixels, and the time test moves the manual clock under a live page.
 */
#include "components/static_labels.h"
#include "components/text_line.h"
#include "today/ui/today_view.h"

#include "calendar_test_support.h"
#include "components/buttons.h"
#include "components/notch_theme.h"
#include "core/locale_dates.h"
#include "core/notch_state.h"
#include "page_shots.h"
#include "platform/desktop/fake_desktop_opener.h"
#include "today/calendar_service.h"
#include "today/today_demo.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace TodayKit;

using Occurrence = TodayView::Occurrence;

struct TodayPageTest : ::testing::Test
{
    CalendarWorld w;
    // Takes its backend, clock, settings and notification center from the world, which therefore
    // has to be declared first.
    CalendarService service {w.backend, w.clock, w.settings, w.center, {}};
    NotchState state;
    FakeDesktopOpener desktop;
    TodayKit::CalendarFolderAccess folderAccess;
    // Log of the join callback; show() wires it up.
    QStringList calls;
    std::unique_ptr<TodayView> view;

    TodayPageTest() { LocaleDates::setLocaleForTesting(QStringLiteral("en_US")); }
    ~TodayPageTest() override { LocaleDates::setLocaleForTesting(QString()); }

    // The refresh queues a request and the flush answers it, so the service is up to date on
    // return. Calling it on a shown page replaces the list under the current selection.
    void publish(QList<CalendarEvent> events)
    {
        w.backend.setEvents(std::move(events));
        service.refreshIfAuthorized();
        w.backend.flush();
    }
    void show()
    {
        // The callback notes how many desktop calls exist at the moment it runs. "recorded after 0
        // opened" therefore proves that the meeting was recorded before its link was opened.
        JoinActions actions {
            [this] { calls << QStringLiteral("recorded after %1 opened").arg(desktop.calls().size()); }};
        view = std::make_unique<TodayView>(service, state, w.clock, desktop, folderAccess, actions);
        view->resize(860, 260);
        QCursor::setPos(5000, 5000);
        view->show();
        QApplication::processEvents();
    }
    // Puts a meeting link in the notes, behind some other text, or makes it the whole location.
    // Works on a copy, so the caller's event stays without a link.
    CalendarEvent withLink(CalendarEvent e, const QString &field = QStringLiteral("notes"))
    {
        const QString link = QStringLiteral("https://us02web.zoom.us/j/123456789");
        if (field == QLatin1String("location"))
            e.location = link;
        else
            e.notes = QStringLiteral("Join: ") + link;
        return e;
    }
};

TEST_F(TodayPageTest, AccessPrompts)
{
    const struct
    {
        CalendarAccess access;
        const char *text;
        const char *button;
    } cases[] = {
        {CalendarAccess::notDetermined, "See today's events without leaving what you're doing.",
            "Allow Calendar access"},
        {CalendarAccess::denied, "Velmora can't read the calendar folder.", "Choose Calendar Folder…"},
        {CalendarAccess::restricted, "Velmora can't read the calendar folder.", "Choose Calendar Folder…"},
        {CalendarAccess::writeOnly, "Velmora can't read the calendar folder.", "Choose Calendar Folder…"},
    };
    int chosen = 0;
    // Far wider than the page.
    const QString folder
        = QStringLiteral("/home/u/Calendars/") + QStringLiteral("nested/").repeated(80) + QStringLiteral("Work");
    // The first callback supplies the path to show and the second stands for opening the chooser;
    // here it only counts presses.
    folderAccess = {[&] { return folder; }, [&] { ++chosen; }};
    show();
    // One page lives through all the cases, so every prompt after the first is also a change on a
    // visible view.
    for (const auto &c : cases) {
        w.backend.setEventAccess(c.access);
        service.refreshIfAuthorized();
        w.backend.flush();
        ASSERT_NE(view->prompt(), nullptr) << int(c.access);
        EXPECT_EQ(view->prompt()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(view->prompt()->button()->label().text, QString::fromUtf8(c.button));
        // Without access the header still shows the date and treats the day as empty.
        EXPECT_TRUE(state.headerSubtitle().endsWith(QStringLiteral(" · nothing more today")));
        // The first prompt asks for permission and has no folder line to check; skipping it also
        // keeps its button out of the count below.
        if (c.access == CalendarAccess::notDetermined)
            continue;
        // The folder's path under the message, cut in the middle to the prompt's width.
        EXPECT_EQ(view->prompt()->detail(), folder);
        // detail() is the whole path, while shownDetail() is what fits. The 80 repeated folders
        // force a cut, and the start of the path has to survive it.
        const QString shown = view->prompt()->shownDetail();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/u/Calendars/")) && shown.contains(QChar(0x2026)))
            << shown.toStdString();
        // Measured in the caption font, because a cut at the right place in another font could
        // still overflow the prompt.
        EXPECT_LE(QFontMetricsF(NotchTheme::caption()).horizontalAdvance(shown), view->prompt()->width());
        QTest::mouseClick(view->prompt()->button(), Qt::LeftButton, {}, view->prompt()->button()->rect().center());
    }
    // One press for each of the denied, restricted and write-only cases.
    EXPECT_EQ(chosen, 3) << "the button opens the folder chooser";
    // Granting access has to remove the prompt from the page already on screen.
    w.backend.setEventAccess(CalendarAccess::fullAccess);
    service.refreshIfAuthorized();
    w.backend.flush();
    EXPECT_EQ(view->prompt(), nullptr);
}

TEST_F(TodayPageTest, EmptyDay)
{
    publish({});
    show();
    // List and detail have separate empty states, and on a day without events both have to show.
    EXPECT_FALSE(view->listEmptyState()->isHidden());
    EXPECT_EQ(view->listEmptyState()->text(), QStringLiteral("Nothing else today"));
    EXPECT_EQ(view->listEmptyState()->subtitle(), QStringLiteral("Enjoy the quiet."));
    EXPECT_FALSE(view->detailEmptyState()->isHidden());
    EXPECT_EQ(view->detailEmptyState()->text(), QStringLiteral("No event selected"));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("Monday, Mar 2 · nothing more today"));
}

TEST_F(TodayPageTest, SubtitleCountsEveryEvent)
{
    // The noun follows the number: one event is "1 event left".
    EXPECT_EQ(TodayView::subtitle({w.meeting("a", 60)}, w.clock.now()), QStringLiteral("Monday, Mar 2 · 1 event left"));
    // An all-day event and a meeting that began a minute ago count as well, so the result is 3
    // rather than 1.
    EXPECT_EQ(TodayView::subtitle({w.allDay("x"), w.meeting("a", -60), w.meeting("b", 60)}, w.clock.now()),
        QStringLiteral("Monday, Mar 2 · 3 events left"));
}

TEST_F(TodayPageTest, SelectionOrder)
{
    CalendarEvent first = w.meeting("standup", 3600);
    // Shares its identifier with the first occurrence and differs in time, so the identifier alone
    // cannot tell the two apart.
    CalendarEvent second = first; // a second occurrence of the same event
    second.start = first.start.addSecs(3 * 3600);
    second.end = second.start.addSecs(1800);
    // The indexes expected below refer to this order: holiday 0, standup 1, review 2, and the
    // later standup 3.
    const QList<CalendarEvent> events {w.allDay("holiday"), first, w.meeting("review", 7200), second};
    const Occurrence secondOcc {first.identifier, second.start};
    // An occurrence is an identifier with an optional start. With a start, an exact match is tried
    // first: the later standup gives 3. A start that is 60 s off matches neither standup, so the
    // identifier decides and gives the first one, 1. A tap on an event that has gone leads to the
    // first timed event, not to the announced one.
    const struct
    {
        std::optional<Occurrence> tapped, headsUp;
        int expected;
    } cases[] = {
        {std::nullopt, std::nullopt, 1}, // first timed event
        {std::nullopt, Occurrence {"cal/review", std::nullopt}, 2}, // the announced meeting
        {std::nullopt, secondOcc, 3}, // identifier and start first
        {Occurrence {"cal/holiday", std::nullopt}, Occurrence {"cal/review", std::nullopt}, 0}, // a tap wins
        {Occurrence {"cal/gone", std::nullopt}, Occurrence {"cal/review", std::nullopt}, 1}, // no heads-up fallback
        {Occurrence {first.identifier, first.start.addSecs(60)}, std::nullopt, 1}, // moved: identifier alone
    };
    for (const auto &c : cases)
        EXPECT_EQ(TodayView::selectedIndex(events, c.tapped, c.headsUp), c.expected);
    // With no timed event to prefer, the first all-day event is selected.
    EXPECT_EQ(TodayView::selectedIndex({w.allDay("a"), w.allDay("b")}, std::nullopt, std::nullopt), 0);
    // An empty list yields -1, which a caller has to check before using it as an index.
    EXPECT_EQ(TodayView::selectedIndex({}, std::nullopt, std::nullopt), -1);
}

TEST_F(TodayPageTest, TappingARowSelectsIt)
{
    publish({w.allDay("holiday"), w.meeting("standup", 600), w.meeting("review", 7200)});
    show();
    ASSERT_EQ(view->rows().size(), 3);
    // Nothing is tapped or announced yet, so the first timed event is selected although the
    // holiday stands above it.
    EXPECT_EQ(view->selectedEvent()->identifier, QStringLiteral("cal/standup"));
    QTest::mouseClick(view->rows().at(2), Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(view->selectedEvent()->identifier, QStringLiteral("cal/review"));
    EXPECT_TRUE(view->detailTexts().contains(QStringLiteral("review")));
    // Removes the tapped event from under the selection, which then falls back to the first timed
    // event.
    publish({w.allDay("holiday"), w.meeting("standup", 600)});
    EXPECT_EQ(view->selectedEvent()->identifier, QStringLiteral("cal/standup")) << "the tapped event left the list";
}

TEST_F(TodayPageTest, TheAnnouncedMeetingIsSelectedUntilARowIsTapped)
{
    // The service announces the review (200 s ahead, inside the 5-minute lead) at this refresh.
    publish({w.meeting("standup", -600), w.meeting("review", 200)});
    // Checks the premise first: without an announcement the page would select the standup, and the
    // next check would fail for another reason.
    ASSERT_EQ(service.headsUpEventId(), QStringLiteral("cal/review"));
    show();
    EXPECT_EQ(view->selectedEvent()->identifier, QStringLiteral("cal/review"));
    // A tap outranks the announcement from here on, though the review is still the announced
    // meeting.
    QTest::mouseClick(view->rows().at(0), Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(view->selectedEvent()->identifier, QStringLiteral("cal/standup"));
}

TEST_F(TodayPageTest, DurationsAndCountdowns)
{
    const QDateTime now = w.clock.now();
    // Start offset and length are in seconds. Countdowns round up to the minute: 90 s reads "2
    // min", and 3601 s reads "1 hr 1 min". Lengths round down: 59.9 minutes reads "59 min". A full
    // hour keeps its "0 min" in a countdown, but a length of 7200 s is plain "2 hr".
    const struct
    {
        double startsIn, length;
        const char *duration;
        const char *countdown;
    } cases[] = {
        {90, 1800, "30 min", "Starts in 2 min"},
        {3600, 7200, "2 hr", "Starts in 1 hr 0 min"},
        {3601, 4500, "1 hr 15 min", "Starts in 1 hr 1 min"},
        {60, 59.9 * 60, "59 min", "Starts in 1 min"},
        {-60, 1800, "30 min", "Happening now"},
    };
    for (const auto &c : cases) {
        const CalendarEvent e = w.meeting("m", c.startsIn, c.length);
        EXPECT_TRUE(TodayView::whenText(e).endsWith(QStringLiteral(" · ") + QString::fromUtf8(c.duration)))
            << qPrintable(TodayView::whenText(e));
        EXPECT_EQ(TodayView::countdown(e, now), QString::fromUtf8(c.countdown));
    }
    // It began an hour ago and lasted 30 minutes, so it is over and has no countdown at all,
    // unlike the running meeting in the table.
    EXPECT_FALSE(TodayView::countdown(w.meeting("ended", -3600, 1800), now));
    EXPECT_FALSE(TodayView::countdown(w.allDay("day"), now));
    EXPECT_EQ(TodayView::whenText(w.allDay("day")), QStringLiteral("All day"));
    const CalendarEvent morning = w.meeting("m", 1800, 1800);
    // The locale puts a narrow no-break space before AM, and an en dash joins the two times; an
    // ordinary space or hyphen would not match.
    EXPECT_EQ(EventRow::timeText(morning), QStringLiteral("10:30\u202fAM \u2013 11:00\u202fAM"));
}

TEST_F(TodayPageTest, NowTagJoinProminenceAndTheDetail)
{
    // The four meetings cover the row variants: in progress with a link, starting in exactly 600
    // s, starting one second later, and without a link.
    CalendarEvent current = withLink(w.meeting("current", -300));
    current.location = QStringLiteral("Room 4");
    CalendarEvent soon = withLink(w.meeting("soon", 600), QStringLiteral("location"));
    soon.calendarTitle = QStringLiteral("Work");
    soon.calendarColor = QStringLiteral("#ff9500");
    const CalendarEvent later = withLink(w.meeting("later", 601));
    CalendarEvent lunch = w.meeting("lunch", 7200);
    lunch.location = QStringLiteral("Cafe on the corner");
    // Only whitespace, so the detail has to treat these notes as absent.
    lunch.notes = QStringLiteral("  \n ");
    publish({current, soon, later, lunch});
    show();
    const QList<EventRow *> rows = view->rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(0)->trailingText(), QStringLiteral("Now"));
    // Before the start the row's trailing text names the service found in the link; once the
    // meeting runs, "Now" takes its place.
    EXPECT_EQ(rows.at(1)->trailingText(), QStringLiteral("Zoom"));
    EXPECT_TRUE(rows.at(1)->joinButton()->isProminent()) << "exactly 600 s ahead";
    // At 601 s the button is still plain, so the limit of 600 s is inclusive.
    EXPECT_FALSE(rows.at(2)->joinButton()->isProminent());
    EXPECT_EQ(rows.at(3)->trailingText(), QString());

    // The event in progress is selected: "Happening now", and the detail still offers to join.
    QStringList texts = view->detailTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Happening now")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Join Zoom")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Room 4"))) << "a join link hides the location";

    // Emits the row's signal directly, which selects it without depending on where a click would
    // land.
    emit rows.at(3)->clicked();
    texts = view->detailTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Cafe on the corner")));
    // There is no link in this event, so the detail has no join button and the location is shown
    // instead.
    EXPECT_EQ(view->detailJoinButton(), nullptr);
    EXPECT_EQ(texts.size(), 4) << qPrintable(texts.join('|')) << " (blank notes leave no line)";

    emit view->rows().at(1)->clicked();
    EXPECT_TRUE(view->detailTexts().contains(QStringLiteral("Work")));
}

TEST_F(TodayPageTest, DetailOfAServiceNamedJoinShowsTheVerbOnce)
{
    CalendarEvent call = w.meeting("retro", -300);
    // The link is the location here. For Zoom the button reads verb and service name, "Join Zoom";
    // for this one the verb has to stand alone.
    call.location = QStringLiteral("https://meet.jit.si/team-retro");
    publish({call});
    show();
    const QStringList texts = view->detailTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Join"))) << qPrintable(texts.join('|'));
    EXPECT_FALSE(texts.contains(QStringLiteral("Join Join"))) << qPrintable(texts.join('|'));
}

// Rows of the widget's own image that hold any ink, as runs of consecutive rows.
int inkedRows(QWidget *w, int top, int bottom)
{
    // Returns one total, not separate runs. The bounds are in widget units and the image is in
    // device pixels, hence the scaling: at a ratio of 2, rows 20 to 40 become 40 to 80.
    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const double ratio = img.devicePixelRatio();
    int rows = 0;
    for (int y = int(top * ratio); y < int(bottom * ratio) && y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // Ignores faint pixels, with an alpha of 60 or less out of 255. The break after the
            // first hit makes a row count once however much of it is inked.
            if (qAlpha(img.pixel(x, y)) > 60) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

TEST_F(TodayPageTest, TheDetailWrapsTitlePlaceAndNotesAndCutsEachWithAnEllipsis)
{
    CalendarEvent meeting = w.meeting("q3", 900, 3 * 3600);
    meeting.title = QStringLiteral("Quarterly planning review with the product, design and engineering leads of "
                                   "every team in the building");
    meeting.location = QStringLiteral("Main building, third floor, the large conference room at the end of the "
                                      "corridor past the kitchen and the library");
    meeting.notes = QStringLiteral("Agenda:\n- last quarter\n- hiring\n- roadmap\n- questions");
    CalendarEvent shortNotes = w.meeting("sync", 7200);
    shortNotes.notes = QStringLiteral("Bring\nlaptop");
    publish({meeting, shortNotes});
    show();
    // Taller than in the other tests, and laid out again before anything is measured.
    view->resize(860, 300);
    QApplication::processEvents();

    // Matches the full text, not the cut one. The height-for-width condition picks the wrapping
    // label and passes over a single-line label with the same text.
    const auto lineNamed = [this](const QString &text) -> TextLine * {
        for (TextLine *line : view->findChildren<TextLine *>()) {
            if (line->text() == text && line->isVisible() && line->hasHeightForWidth())
                return line;
        }
        return nullptr;
    };
    // Rounded up to whole pixels, because widget heights are whole numbers and a fraction less
    // would clip the line.
    const auto lineHeight = [](const TextLine *l) { return int(std::ceil(QFontMetricsF(l->textFont()).height())); };

    // Title and place may take two lines and notes three. The notes have five lines, so "- hiring"
    // is the last one shown and carries the ellipsis for the two that are left out.
    const struct
    {
        QString text;
        int lines;
        QString first;
        QString last; // a prefix, for the cut ones
        bool cut;
    } cases[] = {
        {*meeting.title, 2, QString(), QString(), true},
        {*meeting.location, 2, QString(), QString(), true},
        {*meeting.notes, 3, QStringLiteral("Agenda:"), QStringLiteral("- hiring"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TextLine *line = lineNamed(c.text);
        ASSERT_NE(line, nullptr);
        const QStringList shown = line->shownLines();
        ASSERT_EQ(shown.size(), c.lines) << qPrintable(shown.join('|'));
        // A label could report the right lines and still be squeezed by its layout, so the height
        // is checked separately from the text.
        EXPECT_EQ(line->height(), c.lines * lineHeight(line)) << "every line gets its room";
        EXPECT_EQ(shown.last().endsWith(QChar(0x2026)), c.cut) << qPrintable(shown.last());
        if (!c.first.isEmpty()) {
            EXPECT_EQ(shown.first(), c.first) << "line breaks are kept";
        }
        if (!c.last.isEmpty()) {
            EXPECT_TRUE(shown.last().startsWith(c.last)) << qPrintable(shown.last());
        }
        // Ink on the last line, not only on the first.
        EXPECT_GT(inkedRows(line, (c.lines - 1) * lineHeight(line), line->height()), 3);
        // Each shown line, with its ellipsis if it has one, has to fit the width; half a pixel is
        // allowed for fractional text metrics.
        for (const QString &l : shown) {
            EXPECT_LE(QFontMetricsF(line->textFont()).horizontalAdvance(l), line->width() + 0.5) << qPrintable(l);
        }
    }

    // The pin sits on the first line of the place.
    TextLine *place = lineNamed(*meeting.location);
    ASSERT_NE(place, nullptr);
    // The pin has no name to look up, so it is found through the parent it shares with the place
    // label.
    const auto *pin = place->parentWidget()->findChild<SymbolView *>();
    ASSERT_NE(pin, nullptr);
    // Both rectangles are mapped to the page, so their positions can be compared directly.
    const QRect pinRect(pin->mapTo(view.get(), QPoint()), pin->size());
    const QRect placeRect(place->mapTo(view.get(), QPoint()), place->size());
    EXPECT_EQ(pinRect.top(), placeRect.top());
    // The pin is as tall as one text line rather than the whole two-line label, which keeps it
    // beside the first line.
    EXPECT_EQ(pinRect.height(), lineHeight(place));
    savePageShot(view.get(), QStringLiteral("today-long-meeting"));

    // Notes that fit keep their breaks and end in no ellipsis.
    emit view->rows().at(1)->clicked();
    // Selecting another event changes the detail, and its layout has to settle before line heights
    // are read.
    QApplication::processEvents();
    TextLine *notes = lineNamed(QStringLiteral("Bring\nlaptop"));
    ASSERT_NE(notes, nullptr);
    // Two lines are within the limit of three, so neither is cut or joined.
    EXPECT_EQ(notes->shownLines(), (QStringList {"Bring", "laptop"}));
    EXPECT_EQ(notes->height(), 2 * lineHeight(notes));
}

TEST_F(TodayPageTest, JoiningRecordsTheMeetingBeforeOpeningTheLink)
{
    publish({withLink(w.meeting("standup", 120))});
    show();
    view->rows().first()->joinButton()->trigger();
    // The callback ran while no link had been opened yet.
    EXPECT_EQ(calls, QStringList {"recorded after 0 opened"});
    EXPECT_EQ(desktop.lines(), QStringList {"openUrl https://us02web.zoom.us/j/123456789"});
    calls.clear();
    // The only event is the selected one, so the detail offers the same link. The row's press
    // already opened it once, hence "1 opened" here; a second record after opening would read 2.
    view->detailJoinButton()->trigger();
    EXPECT_EQ(calls, QStringList {"recorded after 1 opened"});
    EXPECT_EQ(desktop.calls().size(), 2);
}

TEST_F(TodayPageTest, TimeMovesThePageOnlyWhileShown)
{
    publish({withLink(w.meeting("standup", 900))});
    show();
    // The ticker is what makes the page follow the clock, so it has to run while the page is
    // visible.
    EXPECT_TRUE(view->tickerActive());
    EXPECT_TRUE(view->detailTexts().contains(QStringLiteral("Starts in 15 min")));
    EXPECT_FALSE(view->rows().first()->joinButton()->isProminent());
    // Leaves 600 s of the original 900, exactly the limit at which the join button becomes
    // prominent.
    w.clock.advanceSeconds(300);
    EXPECT_TRUE(view->rows().first()->joinButton()->isProminent());
    EXPECT_TRUE(view->detailTexts().contains(QStringLiteral("Starts in 10 min")));
    // 541 s are left, which still rounds up to 10 minutes; one more second gives 540 s, an even 9
    // minutes.
    w.clock.advanceSeconds(59);
    EXPECT_TRUE(view->detailTexts().contains(QStringLiteral("Starts in 10 min")));
    w.clock.advanceSeconds(1);
    EXPECT_TRUE(view->detailTexts().contains(QStringLiteral("Starts in 9 min")));
    // Uses up the remaining 540 s, so the meeting starts at this very instant and already counts
    // as running.
    w.clock.advanceSeconds(540);
    EXPECT_EQ(view->rows().first()->trailingText(), QStringLiteral("Now"));
    // A hidden page needs no updates, so the ticker has to stop with it.
    view->hide();
    EXPECT_FALSE(view->tickerActive());
}

TEST(TodayPageDemo, SampleDay)
{
    LocaleDates::setLocaleForTesting(QStringLiteral("en_US"));
    CalendarWorld w;
    // Set before the sample events are made, because they are generated from the clock's current
    // time.
    w.clock.setWallTime(QDateTime(QDate(2026, 3, 2), QTime(9, 20)));
    w.backend.setEvents(TodayDemo::calendarEvents(w.clock.now()));
    CalendarService service(w.backend, w.clock, w.settings, w.center);
    service.refreshIfAuthorized();
    w.backend.flush();
    NotchState state;
    FakeDesktopOpener opener;
    // No link is opened in this test, so the folder access and the join actions stay empty.
    TodayView view(service, state, w.clock, opener, {}, JoinActions {});
    view.resize(860, 260);
    QCursor::setPos(5000, 5000);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.rows().size(), 4);
    savePageShot(&view, QStringLiteral("today-demo"));
    LocaleDates::setLocaleForTesting(QString());
}

} // namespace
