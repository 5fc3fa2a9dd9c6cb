/*
 * Shows the task store as a page: open tasks on the left, and on the right a count, a progress bar
 * and the latest slice of done tasks the store lists first. The buttons and the add field only
 * call the store; the page redraws when the store emits itemsChanged, which runs rebuild. A
 * single-shot timer also runs rebuild just after midnight, because the subtitle counts what was
 * done today. That timer runs only between showEvent and hideEvent.
 */
#include "today/ui/tasks_view.h"

#include "components/baseline_row.h"
#include "components/buttons.h"
#include "components/gauges.h"
#include "components/static_labels.h"
#include "platform/clock/clock.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace TodayStyle;
using namespace TodayKit;

namespace {
// Limits the done rows, not the counts: with eight tasks done, six rows appear while the line
// beside the bar still counts eight.
constexpr int kDoneShown = 6;
} // namespace

// The check button and title read m_item while they are being initialised, so m_item must stay
// declared before them in the class. The row keeps its own copy of the task and does not update
// itself; the view makes new rows when the store changes.
TaskRow::TaskRow(TaskStore &store, TodoItem item, QWidget *parent)
    : RowBackground(KitStyle::listRow(), parent)
    , m_store(store)
    , m_item(std::move(item))
    , m_check(new SymbolButton(m_item.isDone ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 18,
          m_item.isDone ? color(NotchPalette::positive) : color(NotchPalette::secondaryLabel)))
    , m_title(new TextLine(
          QString(), rowTitle(), m_item.isDone ? color(NotchPalette::tertiaryLabel) : color(NotchPalette::label)))
    , m_trash(new SymbolButton(QStringLiteral("trash"), 11, color(NotchPalette::secondaryLabel)))
{
    m_title->setText(m_item.title);
    m_title->setStrikeThrough(m_item.isDone);
    m_trash->setVisible(false);
    m_check->setAction([this] { m_store.toggle(m_item); });
    m_trash->setAction([this] { m_store.remove(m_item); });
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    layout->addWidget(m_check);
    layout->addWidget(m_title, 1);
    layout->addWidget(m_trash);
    // The trash button starts hidden and follows the hover signal, which passes its flag straight
    // to setVisible.
    connect(this, &RowBackground::hoverChanged, m_trash, &QWidget::setVisible);
}

TasksView::TasksView(TaskStore &store, NotchState &state, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_clock(clock)
    , m_header(new PanelHeaderBinding(this, state, std::nullopt))
    , m_add(new QuickAddField(
          QStringLiteral("Add a task, press Return"), [this](const QString &text) { m_store.add(text); }))
    , m_empty(
          new EmptyState(KitStyle::compactEmptyState(), QStringLiteral("checkmark.circle"), QString(), std::nullopt))
    , m_openList(new RowList)
    , m_openCount(new TextLine(QString(), themeFont(30, QFont::Bold), color(NotchPalette::label)))
    , m_bar(new ThinBar(0, color(NotchPalette::positive), 6))
    , m_doneLine(new TextLine(QString(), caption(), color(NotchPalette::secondaryLabel)))
    , m_doneHeader(new QWidget)
    , m_clear(new ChipButton(ButtonLabel {QStringLiteral("Clear"), QString()}, false, [this] { m_store.clearDone(); }))
    , m_doneList(new RowList)
    , m_midnight(clock.createTimer(this))
{
    auto *taskColumn = new QVBoxLayout;
    taskColumn->setContentsMargins(0, 0, 16, 0);
    taskColumn->setSpacing(10);
    taskColumn->addWidget(m_add);
    taskColumn->addWidget(m_empty, 1);
    taskColumn->addWidget(m_openList, 1);

    auto *countRow = new BaselineRow(6);
    auto *openWord = new TextLine(QString(), body(), color(NotchPalette::secondaryLabel));
    openWord->setText(QStringLiteral("open"));
    countRow->addText(m_openCount);
    countRow->addText(openWord);
    countRow->addStretch(1);

    auto *doneHeaderLayout = new QHBoxLayout(m_doneHeader);
    doneHeaderLayout->setContentsMargins(0, 6, 0, 0);
    doneHeaderLayout->addWidget(new Eyebrow(QStringLiteral("Done")));
    doneHeaderLayout->addStretch(1);
    doneHeaderLayout->addWidget(m_clear);

    auto *summaryBox = new QWidget;
    // The extra 20 is the left margin set just below, which leaves 250 for the contents.
    summaryBox->setFixedWidth(250 + 20);
    auto *summary = new QVBoxLayout(summaryBox);
    summary->setContentsMargins(20, 0, 0, 0);
    summary->setSpacing(12);
    summary->addLayout(countRow);
    summary->addWidget(m_bar);
    summary->addWidget(m_doneLine);
    summary->addWidget(m_doneHeader);
    summary->addWidget(m_doneList, 1);
    summary->addStretch(0);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(taskColumn, 1);
    layout->addWidget(new HairlineV);
    layout->addWidget(summaryBox);

    connect(&m_store, &TaskStore::itemsChanged, this, &TasksView::rebuild);
    // "done today" turns over at midnight.
    m_midnight->setSingleShot(true);
    // The timer fires once per start, so the handler has to set the next midnight itself for a
    // page left open over several days.
    connect(m_midnight, &ClockTimer::timeout, this, [this] {
        rebuild();
        scheduleMidnight();
    });
    // Fills the page at once, so the row and text accessors have content before the first show. It
    // must come last, since it touches the widgets made above.
    rebuild();
}

TasksView::~TasksView() = default;

// Compares calendar dates in local time, not elapsed hours: a task finished at 23:59 stops
// counting at 00:00. Items without a completion time are not counted.
int TasksView::doneToday(const QList<TodoItem> &doneItems, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    int count = 0;
    for (const TodoItem &item : doneItems)
        if (item.completedAt && item.completedAt->toLocalTime().date() == today)
            ++count;
    return count;
}

// Tests all items, so a list with only done tasks still gets counts. With 3 open and 5 done, 2 of
// them today, the result is "3 open · 2 done today".
QString TasksView::subtitle(const TaskStore &store, const QDateTime &now)
{
    if (store.items().isEmpty())
        return QStringLiteral("Nothing on the list");
    return QStringLiteral("%1 open · %2 done today")
        .arg(store.openItems().size())
        .arg(doneToday(store.doneItems(), now));
}

QList<TaskRow *> TasksView::openRows() const
{
    QList<TaskRow *> out;
    for (QWidget *w : m_openList->rows())
        if (auto *row = qobject_cast<TaskRow *>(w))
            out.append(row);
    return out;
}

QList<TaskRow *> TasksView::doneRows() const
{
    QList<TaskRow *> out;
    for (QWidget *w : m_doneList->rows())
        if (auto *row = qobject_cast<TaskRow *>(w))
            out.append(row);
    return out;
}

QString TasksView::openCountText() const
{
    return m_openCount->text();
}

QString TasksView::doneLineText() const
{
    return m_doneLine->text();
}

double TasksView::progress() const
{
    return m_progress;
}

// Asks isHidden and not isVisible, so the answer is right even while the page itself is not on
// screen.
bool TasksView::doneSectionVisible() const
{
    return !m_doneHeader->isHidden();
}

// Reads the store afresh and replaces the rows of both lists, so nothing from an earlier state has
// to be reconciled.
void TasksView::rebuild()
{
    const QList<TodoItem> open = m_store.openItems();
    const QList<TodoItem> done = m_store.doneItems();
    const qsizetype all = m_store.items().size();

    const bool noOpen = open.isEmpty();
    m_empty->setVisible(noOpen);
    m_openList->setVisible(!noOpen);
    // No open tasks can mean two things: the store is empty, or everything in it is done. Each has
    // its own message.
    if (all == 0)
        m_empty->setContent(QStringLiteral("checkmark.circle"), QStringLiteral("No tasks yet"),
            QStringLiteral("Type above to add one."));
    else
        m_empty->setContent(
            QStringLiteral("checkmark.circle"), QStringLiteral("All done"), QStringLiteral("Nothing left for today."));
    QList<QWidget *> openRows;
    for (const TodoItem &item : open)
        openRows.append(new TaskRow(m_store, item));
    m_openList->setRows(openRows);

    m_openCount->setText(QString::number(open.size()));
    // An empty store gives 0 and avoids dividing by zero. The casts prevent integer division, so 3
    // done of 4 gives 0.75.
    m_progress = all == 0 ? 0.0 : double(done.size()) / double(all);
    m_bar->setProgress(m_progress);
    m_doneLine->setText(QStringLiteral("%1 of %2 done").arg(done.size()).arg(all));
    m_doneHeader->setVisible(!done.isEmpty());
    m_doneList->setVisible(!done.isEmpty());
    QList<QWidget *> doneRows;
    for (qsizetype i = 0; i < done.size() && i < kDoneShown; ++i)
        doneRows.append(new TaskRow(m_store, done.at(i)));
    m_doneList->setRows(doneRows);

    m_header->setSubtitle(subtitle(m_store, m_clock.now()));
}

void TasksView::scheduleMidnight()
{
    const QDateTime now = m_clock.now();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    // The added second makes the timer fire after midnight, since a wake just before it would
    // still count the old day. At 23:59:30 the wait is 30000 + 1000 = 31000 ms.
    m_midnight->start(std::max<qint64>(1000, now.msecsTo(midnight) + 1000));
}

// The midnight timer is stopped while the page is hidden, so the day may have changed since; the
// rebuild catches up before the timer is set again.
void TasksView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    rebuild();
    scheduleMidnight();
}

void TasksView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_midnight->stop();
}
