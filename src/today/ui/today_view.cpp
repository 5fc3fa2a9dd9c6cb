/*
 * Shows today's events as a list beside the details of one selected event, or a prompt when the
 * calendar cannot be read. Data changes from the calendar service run rebuild, which picks the
 * stacked page and makes new rows; changes of time, selection or heads-up run refresh, which keeps
 * the rows and updates what they show. Both end with a new detail pane for the event that
 * selectedEvent picks. While the page is shown, scheduleTick sets a single-shot timer for the next
 * moment its contents change. Join presses from a row or the detail meet in join.
 */
#include "today/ui/today_view.h"

#include "components/buttons.h"
#include "components/static_labels.h"
#include "core/locale_dates.h"
#include "core/permission_prompting.h"
#include "platform/clock/clock.h"
#include "platform/desktop/desktop_opener.h"
#include "today/calendar_service.h"
#include "today/meeting_link.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace TodayStyle;
using namespace TodayKit;

namespace {

// Used by both startsSoon and scheduleTick, so that the timer wakes at the moment the join button
// turns prominent.
constexpr qint64 kSoonSeconds = 600;
const QString kEnDash = QStringLiteral(" \u2013 ");
const QString kDot = QStringLiteral(" \u00B7 ");

// A colour string that Qt cannot parse gives an invalid QColor, which is replaced by blue.
QColor calendarColor(const CalendarEvent &event)
{
    const QColor c = QColor::fromString(event.calendarColor);
    return c.isValid() ? c : color(NotchPalette::blue);
}

// Only a missing title becomes "Untitled"; one that is present but empty is shown as it is.
QString titleOf(const CalendarEvent &event)
{
    return event.title.value_or(QStringLiteral("Untitled"));
}

// A filled shape in the calendar's colour: the row's bar or the detail's dot.
class Swatch final : public QWidget
{
public:
    // A radius of half the side gives a circle, as for the detail's 7 by 7 dot with radius 3.5.
    Swatch(QColor fill, QSize size, double radius, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_fill(std::move(fill))
        , m_radius(radius)
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    QColor m_fill;
    double m_radius;
};

} // namespace

// --- EventRow --------------------------------------------------------------------------------

EventRow::EventRow(const CalendarEvent &event, QWidget *parent)
    : RowBackground(KitStyle::listRow(), parent)
    , m_event(event)
    , m_link(MeetingLink::url(event))
    , m_title(new TextLine(QString(), rowTitle(), color(NotchPalette::label)))
    , m_time(new TextLine(QString(), caption(), color(NotchPalette::secondaryLabel)))
    , m_nowTag(new StatusTag(QStringLiteral("Now"), color(NotchPalette::gold), false))
    , m_join(new JoinButton(m_link ? MeetingLink::serviceName(*m_link) : QString()))
{
    m_title->setText(titleOf(event));
    m_time->setText(timeText(event));
    // The row only reports the press; the view records and opens it. The check keeps an event
    // without a link from dereferencing an empty optional.
    m_join->setAction([this] {
        if (m_link)
            emit joinRequested(*m_link);
    });
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_time);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 10, 8);
    layout->setSpacing(12);
    layout->addWidget(new Swatch(calendarColor(event), QSize(3, 30), 2));
    layout->addLayout(texts, 1);
    layout->addSpacing(8);
    layout->addWidget(m_nowTag);
    layout->addWidget(m_join);
    // Both stay hidden until refresh is called with the current time, which the view does right
    // after handing the rows to the list.
    m_nowTag->hide();
    m_join->hide();
}

// The start counts and the end does not, so of two back-to-back events meeting at 10:00 only the
// second is current at 10:00. All-day events never are.
bool EventRow::isNow(const CalendarEvent &event, const QDateTime &now)
{
    return !event.isAllDay && event.start <= now && event.end > now;
}

// For an event at 10:00 this turns true at 9:50:00 exactly, and false again at 10:00, when isNow
// takes over.
bool EventRow::startsSoon(const CalendarEvent &event, const QDateTime &now)
{
    return !event.isAllDay && event.start > now && now.msecsTo(event.start) <= kSoonSeconds * 1000;
}

QString EventRow::timeText(const CalendarEvent &event)
{
    if (event.isAllDay)
        return QStringLiteral("All day");
    return LocaleDates::shortTime(event.start) + kEnDash + LocaleDates::shortTime(event.end);
}

// The tag and the join button exclude each other: a running event shows "Now", and an event that
// is not running shows the button if it has a link. The detail pane still offers the link of a
// running event.
void EventRow::refresh(bool selected, const QDateTime &now)
{
    setHighlighted(selected);
    const bool current = isNow(m_event, now);
    m_nowTag->setVisible(current);
    m_join->setVisible(!current && m_link.has_value());
    m_join->setProminent(startsSoon(m_event, now));
}

// Uses isHidden, which looks at the widget's own flag, so the text is right even when the page is
// not on screen.
QString EventRow::trailingText() const
{
    if (!m_nowTag->isHidden())
        return static_cast<StatusTag *>(m_nowTag)->shownText();
    if (!m_join->isHidden())
        return m_join->text();
    return {};
}

// --- TodayView -------------------------------------------------------------------------------

TodayView::TodayView(CalendarService &calendar, NotchState &state, Clock &clock, DesktopOpener &opener,
    TodayKit::CalendarFolderAccess folder, JoinActions actions, QWidget *parent)
    : QWidget(parent)
    , m_calendar(calendar)
    , m_clock(clock)
    , m_opener(opener)
    , m_folder(std::move(folder))
    , m_actions(std::move(actions))
    , m_header(new PanelHeaderBinding(this, state, std::nullopt))
    , m_stack(new QStackedLayout(this))
    , m_askPrompt(new PermissionPrompt(QStringLiteral("calendar"),
          QStringLiteral("See today's events without leaving what you're doing."),
          QStringLiteral("Allow Calendar access"), [this] { m_calendar.requestAccess(); }))
    , m_offPrompt(TodayKit::unreadableFolderPrompt(QStringLiteral("calendar.badge.exclamationmark"), m_folder.choose))
    , m_content(new QWidget)
    , m_list(new RowList)
    , m_listEmpty(new EmptyState(KitStyle::compactEmptyState(), QStringLiteral("sun.max"),
          QStringLiteral("Nothing else today"), QStringLiteral("Enjoy the quiet.")))
    , m_detailBox(new QWidget)
    , m_detailEmpty(new EmptyState(
          KitStyle::compactEmptyState(), QStringLiteral("calendar"), QStringLiteral("No event selected"), std::nullopt))
    , m_ticker(clock.createTimer(this))
{
    auto *listColumn = new QVBoxLayout;
    listColumn->setContentsMargins(0, 0, 16, 0);
    listColumn->addWidget(m_listEmpty);
    listColumn->addWidget(m_list);

    // The 20 is the layout's left margin below, leaving 300 for the detail itself.
    m_detailBox->setFixedWidth(300 + 20);
    auto *detailLayout = new QVBoxLayout(m_detailBox);
    detailLayout->setContentsMargins(20, 0, 0, 0);
    detailLayout->addWidget(m_detailEmpty);

    auto *content = new QHBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addLayout(listColumn, 1);
    content->addWidget(new HairlineV);
    content->addWidget(m_detailBox);

    m_stack->addWidget(m_askPrompt);
    m_stack->addWidget(m_offPrompt);
    m_stack->addWidget(m_content);

    // Single-shot because the wait differs from one tick to the next; the handler works out the
    // next one after refreshing.
    m_ticker->setSingleShot(true);
    connect(m_ticker, &ClockTimer::timeout, this, [this] {
        refresh();
        scheduleTick();
    });
    // New events or a new access status need new rows or another stacked page. A heads-up only
    // changes the selection, so refresh is enough for it.
    connect(&m_calendar, &CalendarService::eventsChanged, this, &TodayView::rebuild);
    connect(&m_calendar, &CalendarService::statusChanged, this, &TodayView::rebuild);
    connect(&m_calendar, &CalendarService::headsUpChanged, this, &TodayView::refresh);
    rebuild();
}

TodayView::~TodayView() = default;

// Picks the event to show in detail and returns -1 for an empty list. A tapped event takes
// precedence; the heads-up is looked at only when nothing has been tapped. If the preferred event
// is no longer in the list, the choice falls through to the default at the end.
int TodayView::selectedIndex(const QList<CalendarEvent> &events, const std::optional<Occurrence> &tapped,
    const std::optional<Occurrence> &headsUp)
{
    const std::optional<Occurrence> &preferred = tapped ? tapped : headsUp;
    if (preferred) {
        // Events can share an identifier, so the start time is compared first to find the exact
        // occurrence.
        if (preferred->start) {
            for (int i = 0; i < events.size(); ++i)
                if (events.at(i).identifier == preferred->identifier && events.at(i).start == *preferred->start)
                    return i;
        }
        // The identifier alone decides when no start is known, or when no event has that start any
        // more, for instance after it was moved.
        for (int i = 0; i < events.size(); ++i)
            if (events.at(i).identifier == preferred->identifier)
                return i;
    }
    // By default the first timed event wins over all-day ones; a list of only all-day events gives
    // its first entry.
    for (int i = 0; i < events.size(); ++i)
        if (!events.at(i).isAllDay)
            return i;
    return events.isEmpty() ? -1 : 0;
}

QString TodayView::whenText(const CalendarEvent &event)
{
    if (event.isAllDay)
        return QStringLiteral("All day");
    // Integer division drops a part of a minute. A length of 90 minutes gives 90 / 60 = 1 and 90 %
    // 60 = 30, so "1 hr 30 min"; 120 gives "2 hr", without a zero minute part.
    const qint64 minutes = event.start.msecsTo(event.end) / 1000 / 60;
    QString duration;
    if (minutes < 60) {
        duration = QStringLiteral("%1 min").arg(minutes);
    } else {
        duration = QStringLiteral("%1 hr").arg(minutes / 60);
        if (minutes % 60 != 0)
            duration += QStringLiteral(" %1 min").arg(minutes % 60);
    }
    return EventRow::timeText(event) + kDot + duration;
}

std::optional<QString> TodayView::countdown(const CalendarEvent &event, const QDateTime &now)
{
    if (event.isAllDay)
        return std::nullopt;
    if (EventRow::isNow(event, now))
        return QStringLiteral("Happening now");
    const qint64 ms = now.msecsTo(event.start);
    // The event is not running, so a start that is not in the future means it is over, and there
    // is nothing to count down to.
    if (ms <= 0)
        return std::nullopt;
    // Rounds up, so the text never says 0 min before the start: 61 seconds gives (61000 + 59999) /
    // 60000 = 2. scheduleTick uses the same rounding and has to change with this.
    const qint64 minutes = (ms + 59999) / 60000;
    if (minutes > 59)
        return QStringLiteral("Starts in %1 hr %2 min").arg(minutes / 60).arg(minutes % 60);
    return QStringLiteral("Starts in %1 min").arg(minutes);
}

// The time supplies only the date; the count is the length of the given list, all-day events
// included.
QString TodayView::subtitle(const QList<CalendarEvent> &events, const QDateTime &now)
{
    const QString date = LocaleDates::headerDate(now);
    if (events.isEmpty())
        return date + QStringLiteral(" · nothing more today");
    const qsizetype n = events.size();
    return date + kDot + QStringLiteral("%1 event%2 left").arg(n).arg(n == 1 ? QString() : QStringLiteral("s"));
}

// Null while the event list is showing. The cast relies on every stacked page other than m_content
// being a PermissionPrompt.
PermissionPrompt *TodayView::prompt() const
{
    QWidget *current = m_stack->currentWidget();
    return current == m_content ? nullptr : static_cast<PermissionPrompt *>(current);
}

QList<EventRow *> TodayView::rows() const
{
    QList<EventRow *> out;
    for (QWidget *w : m_list->rows())
        if (auto *row = qobject_cast<EventRow *>(w))
            out.append(row);
    return out;
}

// Returns a copy, so the result does not depend on the service keeping its list unchanged.
std::optional<CalendarEvent> TodayView::selectedEvent() const
{
    std::optional<Occurrence> headsUp;
    if (m_calendar.headsUpEventId())
        headsUp = Occurrence {*m_calendar.headsUpEventId(), m_calendar.headsUpStart()};
    const QList<CalendarEvent> &events = m_calendar.events();
    const int index = selectedIndex(events, m_tapped, headsUp);
    if (index < 0)
        return std::nullopt;
    return events.at(index);
}

// Searches the detail at every depth and skips widgets that were hidden themselves; a page that is
// merely off screen still yields its texts.
QStringList TodayView::detailTexts() const
{
    QStringList out;
    if (!m_detail)
        return out;
    for (QWidget *w : m_detail->findChildren<QWidget *>()) {
        if (w->isHidden())
            continue;
        if (auto *line = dynamic_cast<TextLine *>(w))
            out << line->text();
        else if (auto *tag = qobject_cast<StatusTag *>(w))
            out << tag->shownText();
        else if (auto *chip = qobject_cast<CapsuleButton *>(w))
            out << chip->label().text;
    }
    return out;
}

ProminentChip *TodayView::detailJoinButton() const
{
    return m_detail ? m_detail->findChild<ProminentChip *>() : nullptr;
}

bool TodayView::tickerActive() const
{
    return m_ticker->isActive();
}

// Rows are made whatever the access status, and also while the page is hidden, so the contents are
// ready when it is shown.
void TodayView::rebuild()
{
    switch (m_calendar.status()) {
    case CalendarAccess::notDetermined:
        m_stack->setCurrentWidget(m_askPrompt);
        break;
    case CalendarAccess::fullAccess:
        m_stack->setCurrentWidget(m_content);
        break;
    default:
        // Here access is denied when the chosen calendar folder is missing or unreadable.
        if (const auto &folder = m_folder.folder)
            m_offPrompt->setDetail(folder());
        m_stack->setCurrentWidget(m_offPrompt);
        break;
    }
    QList<QWidget *> rows;
    for (const CalendarEvent &event : m_calendar.events()) {
        auto *row = new EventRow(event);
        // Stored by value in the click handler and then in m_tapped, so the choice survives the
        // replacement of the rows and is looked up again in the new list.
        const Occurrence occurrence {event.identifier, event.start};
        connect(row, &RowBackground::clicked, this, [this, occurrence] {
            m_tapped = occurrence;
            refresh();
        });
        connect(row, &EventRow::joinRequested, this, &TodayView::join);
        rows.append(row);
    }
    m_list->setRows(rows);
    refresh();
    // New data can bring an earlier change, so the wait is worked out again. A hidden page must
    // not restart the timer that hideEvent stopped.
    if (m_shown)
        scheduleTick();
}

// Leaves the row widgets in place, so a row's own click handler can call it.
void TodayView::refresh()
{
    const QDateTime now = m_clock.now();
    const QList<CalendarEvent> &events = m_calendar.events();
    m_listEmpty->setVisible(events.isEmpty());
    m_list->setVisible(!events.isEmpty());
    const std::optional<CalendarEvent> selected = selectedEvent();
    for (EventRow *row : rows()) {
        // Compares the start as well as the identifier, so that two occurrences of one event are
        // not both highlighted.
        const bool isSelected
            = selected && selected->identifier == row->event().identifier && selected->start == row->event().start;
        row->refresh(isSelected, now);
    }
    rebuildDetail(selected);
    m_header->setSubtitle(subtitle(events, now));
}

void TodayView::rebuildDetail(const std::optional<CalendarEvent> &event)
{
    if (m_detail) {
        // Later: a press inside the old detail may still be on the stack.
        m_detailBox->layout()->removeWidget(m_detail);
        // Deletion waits for the event loop, so the old detail is hidden now to keep it from
        // showing beside the new one.
        m_detail->hide();
        m_detail->deleteLater();
        // From here detailTexts and detailJoinButton no longer see the old widget, even if no
        // event follows.
        m_detail = nullptr;
    }
    m_detailEmpty->setVisible(!event);
    if (!event)
        return;
    const QDateTime now = m_clock.now();
    const std::optional<QUrl> link = MeetingLink::url(*event);

    m_detail = new QWidget;
    auto *layout = new QVBoxLayout(m_detail);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(10);

    auto *title = new TextLine(QString(), themeFont(17, QFont::Bold), color(NotchPalette::label));
    title->setMaxLines(2);
    title->setText(titleOf(*event));
    layout->addWidget(title);
    auto *when = new TextLine(QString(), body(), color(NotchPalette::secondaryLabel));
    when->setText(whenText(*event));
    layout->addWidget(when);
    // All-day and finished events have no countdown, and so no tag.
    if (const auto text = countdown(*event, now)) {
        const bool current = EventRow::isNow(*event, now);
        layout->addWidget(
            new StatusTag(*text, current ? color(NotchPalette::gold) : color(NotchPalette::secondaryLabel), false), 0,
            Qt::AlignLeft);
    }
    if (!event->calendarTitle.isEmpty()) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new Swatch(calendarColor(*event), QSize(7, 7), 3.5));
        auto *name = new TextLine(QString(), caption(), color(NotchPalette::secondaryLabel));
        name->setText(event->calendarTitle);
        line->addWidget(name, 1);
        layout->addLayout(line);
    }
    // The place is shown only for an event without a meeting link; with one, the join button is
    // offered instead.
    if (event->location && !event->location->isEmpty() && !link) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        // The pin is as tall as one line of the place, so it sits on the first line when it wraps.
        auto *pin = new SymbolView(QStringLiteral("mappin.and.ellipse"), 12, color(NotchPalette::secondaryLabel));
        // Widget heights are whole pixels, so the font's height is rounded up to leave room for
        // the full line.
        pin->setFixedHeight(int(std::ceil(QFontMetricsF(caption()).height())));
        line->addWidget(pin, 0, Qt::AlignTop);
        auto *place = new TextLine(QString(), caption(), color(NotchPalette::secondaryLabel));
        place->setMaxLines(2);
        place->setText(*event->location);
        line->addWidget(place, 1);
        layout->addLayout(line);
    }
    // Trimmed before the test, so notes of blanks alone add no empty line.
    if (event->notes && !event->notes->trimmed().isEmpty()) {
        auto *notes = new TextLine(QString(), caption(), color(NotchPalette::tertiaryLabel));
        notes->setMaxLines(3);
        notes->setText(event->notes->trimmed());
        layout->addWidget(notes);
    }
    layout->addStretch(1);
    if (link) {
        // Copied for the button's handler, because link is a local that is gone once this function
        // returns.
        const QUrl url = *link;
        auto *button = new ProminentChip(
            ButtonLabel {MeetingLink::joinLabel(*link), QStringLiteral("video.fill")}, [this, url] { join(url); });
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
    m_detailBox->layout()->addWidget(m_detail);
}

void TodayView::scheduleTick()
{
    // Wake exactly when something on the page changes with time: a countdown minute, a row
    // turning "Now" or prominent, an event ending, or the date at midnight.
    const QDateTime now = m_clock.now();
    // Midnight is the latest possible wake, so there is a wait to set even with no events.
    qint64 next = now.msecsTo(QDateTime(now.date().addDays(1), QTime(0, 0)));
    // Moments already reached are ignored, as the page has been drawn with them; the nearest one
    // ahead shortens the wait.
    auto consider = [&](const QDateTime &when) {
        const qint64 ms = now.msecsTo(when);
        if (ms > 0)
            next = std::min(next, ms);
    };
    for (const CalendarEvent &event : m_calendar.events()) {
        if (event.isAllDay)
            continue;
        consider(event.start.addSecs(-kSoonSeconds));
        consider(event.start);
        consider(event.end);
    }
    // Only the selected event shows a countdown, so only its minutes matter here.
    if (const auto selected = selectedEvent(); selected && !selected->isAllDay) {
        const qint64 toStart = now.msecsTo(selected->start);
        if (toStart > 0) {
            const qint64 minutes = (toStart + 59999) / 60000;
            // Waits until the rounded-up minute drops by one. With 150 seconds left the text says
            // 3 min, and 150000 - 2 * 60000 = 30000 ms later exactly two minutes remain and it
            // says 2.
            next = std::min(next, toStart - (minutes - 1) * 60000);
        }
    }
    // The floor keeps changes that lie close together from waking the page in rapid succession; a
    // change 40 ms away is shown after 250 ms.
    m_ticker->start(std::max<qint64>(next, 250));
}

// The join is recorded before the link is opened and regardless of how that goes. The recording
// callback may be left empty.
void TodayView::join(const QUrl &url)
{
    if (m_actions.recordJoined)
        m_actions.recordJoined();
    m_opener.openUrl(url);
}

// The timer stood still while the page was hidden, so tags and countdown are brought up to date
// before the next wake is set.
void TodayView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_shown = true;
    refresh();
    scheduleTick();
}

void TodayView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_shown = false;
    m_ticker->stop();
}
