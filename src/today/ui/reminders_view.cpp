/*
 * Shows the reminders as a list with a quick-add field and a summary of counts, or a prompt in
 * their place while the calendar folder is not accessible. User actions go to the service, and its
 * change signals lead back to one rebuild that reads everything afresh, so no widget edits the
 * list itself. The same rebuild runs when the view appears and just after midnight, because the
 * grouping depends on the current day. The midnight timer runs only between show and hide.
 */
#include "today/ui/reminders_view.h"

#include "components/buttons.h"
#include "components/static_labels.h"
#include "core/locale_dates.h"
#include "core/permission_prompting.h"
#include "platform/clock/clock.h"
#include "platform/desktop/desktop_entries.h"
#include "platform/desktop/desktop_opener.h"
#include "today/reminders_service.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace TodayStyle;
using namespace TodayKit;

namespace {

QDateTime startOfToday(const QDateTime &now)
{
    // startOfDay finds the first valid moment of the date, which matters in time zones where a
    // clock change skips midnight.
    return now.toLocalTime().date().startOfDay();
}

// Compares local calendar dates, not times, so a reminder due at 09:00 still counts as today at
// 15:00. Without a due date the answer is false.
bool dueToday(const CalendarReminder &reminder, const QDateTime &now)
{
    return reminder.due && reminder.due->toLocalTime().date() == now.toLocalTime().date();
}

// One line of the summary: a coloured dot, the label and the count.
class StatLine final : public QWidget
{
public:
    // The caller creates the count label and keeps its pointer to update the number later; adding
    // it to the layout makes this line its parent.
    StatLine(QString label, QColor dot, TextLine *count, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_dot(std::move(dot))
    {
        auto *name = new TextLine(QString(), body(), color(NotchPalette::secondaryLabel));
        name->setText(std::move(label));
        auto *layout = new QHBoxLayout(this);
        // The left margin reserves room for the dot, which is painted rather than laid out: 8
        // pixels of dot and 10 of gap.
        layout->setContentsMargins(18, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(name, 1);
        layout->addWidget(count);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_dot);
        p.drawEllipse(QRectF(0, height() / 2.0 - 4, 8, 8));
    }

private:
    QColor m_dot;
};

// Desktop-entry ids of task applications, most specific first.
const char *const kTaskApplications[]
    = {"org.gnome.Todo", "org.gnome.Endeavour", "org.kde.korganizer", "org.gnome.Evolution", "evolution"};

} // namespace

// --- ReminderRow -----------------------------------------------------------------------------

ReminderRow::ReminderRow(
    RemindersService &service, const CalendarReminder &reminder, const QDateTime &now, QWidget *parent)
    : RowBackground(KitStyle::listRow(), parent)
    , m_reminder(reminder)
    , m_tick(new SymbolButton(QStringLiteral("circle"), 18, color(NotchPalette::secondaryLabel)))
    , m_due(new TextLine(QString(), caption(), color(NotchPalette::secondaryLabel)))
{
    auto *title = new TextLine(QString(), rowTitle(), color(NotchPalette::label));
    // Only a missing title gets the fallback; one that is present but empty is shown as it is.
    title->setText(reminder.title.value_or(QStringLiteral("Untitled")));
    const auto due = dueText(reminder, now);
    m_due->setVisible(due.has_value());
    m_due->setText(due.value_or(QString()));
    if (isOverdue(reminder, now))
        m_due->setColor(color(NotchPalette::negative));
    // The service is captured by reference and has to outlive the row. Completing a reminder may
    // rebuild the list during this call, which works because RowList defers deleting its old rows.
    m_tick->setAction([&service, this] { service.complete(m_reminder); });

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(m_due);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    layout->addWidget(m_tick);
    layout->addLayout(texts, 1);
}

// Gives the text under the title, or nothing when there is no due date, in which case the row
// hides that line. With now at 10 March 15:00, a reminder due that day at 09:00 reads "Today",
// while one due on 9 March reads "Overdue" with its date.
std::optional<QString> ReminderRow::dueText(const CalendarReminder &reminder, const QDateTime &now)
{
    if (!reminder.due)
        return std::nullopt;
    if (dueToday(reminder, now))
        return QStringLiteral("Today");
    const QString date = LocaleDates::abbreviatedDate(*reminder.due);
    // Today is already ruled out above, so being before now means an earlier day, in agreement
    // with isOverdue.
    if (*reminder.due < now)
        return QStringLiteral("Overdue \u00B7 ") + date;
    return date;
}

bool ReminderRow::isOverdue(const CalendarReminder &reminder, const QDateTime &now)
{
    // Measured against the start of the day, so a reminder whose time passed earlier today is not
    // overdue yet.
    return reminder.due && *reminder.due < startOfToday(now);
}

// --- RemindersView ---------------------------------------------------------------------------

RemindersView::RemindersView(RemindersService &service, NotchState &state, Clock &clock, DesktopOpener &opener,
    TodayKit::CalendarFolderAccess folder, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
    , m_clock(clock)
    , m_opener(opener)
    , m_folder(std::move(folder))
    , m_header(new PanelHeaderBinding(this, state, std::nullopt))
    , m_stack(new QStackedLayout(this))
    , m_askPrompt(
          new PermissionPrompt(QStringLiteral("bell"), QStringLiteral("Tick off your task lists from the notch."),
              QStringLiteral("Allow Reminders access"), [this] { m_service.requestAccess(); }))
    , m_offPrompt(TodayKit::unreadableFolderPrompt(QStringLiteral("bell.slash"), m_folder.choose))
    , m_content(new QWidget)
    , m_add(new QuickAddField(
          QStringLiteral("New reminder, press Return"), [this](const QString &text) { m_service.add(text); }))
    , m_error(new TextLine(QString(), caption(), color(NotchPalette::negative)))
    , m_empty(new EmptyState(KitStyle::compactEmptyState(), QStringLiteral("checklist.checked"),
          QStringLiteral("No reminders"), QStringLiteral("All caught up for today!")))
    , m_list(new RowList)
    , m_open(new ChipButton(
          ButtonLabel {QStringLiteral("Open Reminders"), QString()}, false, [this] { openTaskApplication(m_opener); }))
    , m_midnight(clock.createTimer(this))
{
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 16, 0);
    column->setSpacing(10);
    column->addWidget(m_add);
    column->addWidget(m_error);
    column->addWidget(m_empty, 1);
    column->addWidget(m_list, 1);
    m_error->hide();

    auto *summaryBox = new QWidget;
    // The 20 matches the left margin set just below, which leaves 220 for the lines themselves.
    summaryBox->setFixedWidth(220 + 20);
    auto *summary = new QVBoxLayout(summaryBox);
    summary->setContentsMargins(20, 4, 0, 0);
    summary->setSpacing(14);
    // The order is a contract: rebuild writes overdue, due today and later to m_stats by index,
    // and statValues returns them in this order.
    const struct
    {
        const char *label;
        Rgba dot;
    } stats[] = {{"Overdue", NotchPalette::negative}, {"Due today", NotchPalette::gold},
        {"Later or no date", NotchPalette::secondaryLabel}};
    for (const auto &stat : stats) {
        QFont countFont = themeFont(15, QFont::DemiBold);
        auto *count = new TextLine(QString(), countFont, color(NotchPalette::label));
        m_stats.append(count);
        summary->addWidget(new StatLine(QString::fromLatin1(stat.label), color(stat.dot), count));
    }
    summary->addStretch(1);
    summary->addWidget(m_open, 0, Qt::AlignLeft);

    auto *content = new QHBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addLayout(column, 1);
    content->addWidget(new HairlineV);
    content->addWidget(summaryBox);

    m_stack->addWidget(m_askPrompt);
    m_stack->addWidget(m_offPrompt);
    m_stack->addWidget(m_content);

    connect(&m_service, &RemindersService::remindersChanged, this, &RemindersView::rebuild);
    connect(&m_service, &RemindersService::statusChanged, this, &RemindersView::rebuild);
    connect(&m_service, &RemindersService::errorChanged, this, &RemindersView::rebuild);
    // "Today" and "Overdue" move at midnight.
    m_midnight->setSingleShot(true);
    connect(m_midnight, &ClockTimer::timeout, this, [this] {
        rebuild();
        scheduleMidnight();
    });
    rebuild();
}

RemindersView::~RemindersView() = default;

// Sorts each reminder into one group. Five reminders with one overdue and two due today leave two
// for later, which also takes in those without a date.
RemindersView::Counts RemindersView::counts(const QList<CalendarReminder> &reminders, const QDateTime &now)
{
    Counts c;
    for (const CalendarReminder &reminder : reminders) {
        if (ReminderRow::isOverdue(reminder, now))
            ++c.overdue;
        else if (dueToday(reminder, now))
            ++c.dueToday;
    }
    c.later = std::max(0, int(reminders.size()) - c.overdue - c.dueToday);
    return c;
}

QString RemindersView::subtitle(CalendarAccess status, const QList<CalendarReminder> &reminders, const QDateTime &now)
{
    // Access is checked before the list, so an empty list without access is not reported as all
    // caught up.
    if (status != CalendarAccess::fullAccess)
        return QStringLiteral("Task lists");
    if (reminders.isEmpty())
        return QStringLiteral("All caught up for today!");
    // Four reminders with one overdue read "4 to do" followed by "1 overdue"; the second part is
    // dropped at zero.
    QString text = QStringLiteral("%1 to do").arg(reminders.size());
    const int overdue = counts(reminders, now).overdue;
    if (overdue > 0)
        text += QStringLiteral(" \u00B7 %1 overdue").arg(overdue);
    return text;
}

// Launches the first application in the table whose desktop entry is found. True means an entry
// was handed to the opener, not that the application started.
bool RemindersView::openTaskApplication(DesktopOpener &opener)
{
    for (const char *id : kTaskApplications) {
        const QString path = DesktopEntries::locate(QString::fromLatin1(id));
        if (path.isEmpty())
            continue;
        opener.launchDesktopEntry(path);
        return true;
    }
    return false;
}

PermissionPrompt *RemindersView::prompt() const
{
    QWidget *current = m_stack->currentWidget();
    // The cast holds because the two pages besides m_content are both PermissionPrompts. Another
    // kind of page in the stack would need its own case here.
    return current == m_content ? nullptr : static_cast<PermissionPrompt *>(current);
}

QList<ReminderRow *> RemindersView::rows() const
{
    QList<ReminderRow *> out;
    for (QWidget *w : m_list->rows())
        if (auto *row = qobject_cast<ReminderRow *>(w))
            out.append(row);
    return out;
}

QList<int> RemindersView::statValues() const
{
    QList<int> out;
    // Reads the numbers back from the labels, so the result is what the summary shows rather than
    // a new count.
    for (TextLine *line : m_stats)
        out.append(line->text().toInt());
    return out;
}

QString RemindersView::errorText() const
{
    // isHidden reflects the label's own hidden flag, so an error is still returned while the whole
    // view is off screen; isVisible would be false then.
    return m_error->isHidden() ? QString() : m_error->text();
}

void RemindersView::rebuild()
{
    const CalendarAccess status = m_service.status();
    // Any status other than undecided or full access ends up on the folder prompt. Its detail is
    // fetched on each rebuild, so a newly chosen folder is named correctly.
    if (status != CalendarAccess::notDetermined && status != CalendarAccess::fullAccess) {
        if (const auto &folder = m_folder.folder)
            m_offPrompt->setDetail(folder());
    }
    m_stack->setCurrentWidget(status == CalendarAccess::notDetermined ? m_askPrompt
            : status == CalendarAccess::fullAccess                    ? m_content
                                                                      : m_offPrompt);
    // One reading of the clock serves the rows, the counts and the subtitle, so they can't
    // disagree about the day when midnight falls during a rebuild.
    const QDateTime now = m_clock.now();
    const QList<CalendarReminder> &reminders = m_service.reminders();
    m_empty->setVisible(reminders.isEmpty());
    m_list->setVisible(!reminders.isEmpty());
    QList<QWidget *> rows;
    // Rows are made new each time and not updated in place; setRows takes ownership and disposes
    // of the old ones.
    for (const CalendarReminder &reminder : reminders)
        rows.append(new ReminderRow(m_service, reminder, now));
    m_list->setRows(rows);

    const Counts c = counts(reminders, now);
    m_stats.at(0)->setText(QString::number(c.overdue));
    m_stats.at(1)->setText(QString::number(c.dueToday));
    m_stats.at(2)->setText(QString::number(c.later));
    m_error->setText(m_service.lastError());
    m_error->setVisible(!m_service.lastError().isEmpty());
    m_header->setSubtitle(subtitle(status, reminders, now));
}

void RemindersView::scheduleMidnight()
{
    const QDateTime now = m_clock.now();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    // The added second makes the timer fire once the new day has begun, and the lower bound
    // prevents rapid repeats. At 23:59:50 the wait is 11 seconds.
    m_midnight->start(std::max<qint64>(1000, now.msecsTo(midnight) + 1000));
}

void RemindersView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The timer was stopped while the view was hidden, so the day may have changed since the last
    // rebuild.
    rebuild();
    scheduleMidnight();
}

void RemindersView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_midnight->stop();
    // A failure note belongs to the visit that saw it.
    m_service.clearError();
}
