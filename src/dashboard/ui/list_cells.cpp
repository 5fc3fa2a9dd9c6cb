#include "dashboard/ui/cells.h"

#include "components/buttons.h"
#include "components/notch_theme.h"
#include "components/prompts.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "core/locale_dates.h"
#include "core/notch_state.h"
#include "dashboard/ui/cell_kit.h"
#include "platform/calendar/calendar_types.h"
#include "platform/clock/clock.h"
#include "today/notes_store.h"
#include "today/reminders_service.h"
#include "today/task_store.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Dashboard {
namespace {

QWidget *listRow(const QString &symbol, const QString &title, std::optional<QString> subtitle, QWidget *check)
{
    auto *line = new QWidget;
    glyphRow(line, symbol, title, std::move(subtitle), check);
    return line;
}

// A note's row: its whole rectangle is the tap area.
class NoteRow final : public TapArea
{
public:
    NoteRow(const Note &note, const QString &when, std::function<void()> open)
        : TapArea(std::move(open))
    {
        glyphRow(this, QStringLiteral("doc.text"), note.title(), when)->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

} // namespace

// --- Tasks

TasksCell::TasksCell(const DashboardModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
{
    auto *c = cellColumn(this, 10);
    m_count = countLine(this);
    c->addWidget(new SectionTitle(QStringLiteral("Tasks"), QStringLiteral("checkmark.circle"), m_count, this));
    m_empty = new MiniEmpty(QStringLiteral("No tasks"), QStringLiteral("Add one in Tasks"), this);
    m_rows = new RowList(10, this);
    addList(c, m_empty, m_rows);
    if (models.tasks)
        connect(models.tasks, &TaskStore::itemsChanged, this, &TasksCell::refresh);
    refresh();
}

void TasksCell::refresh()
{
    const QList<TodoItem> open = m_models.tasks ? m_models.tasks->openItems() : QList<TodoItem>();
    m_count->setText(QString::number(open.size()) + QStringLiteral(" open"));
    m_count->setVisible(!open.isEmpty());
    m_rows->clear();
    TaskStore *store = m_models.tasks;
    for (const TodoItem &task : open.mid(0, 2)) {
        auto *check = new CheckCircle(false, [store, task] { store->toggle(task); });
        m_rows->add(listRow(QStringLiteral("checkmark.circle"), task.title,
            QStringLiteral("Added ") + LocaleDates::dayMonthTime(task.createdAt), check));
    }
    showList(m_empty, m_rows);
}

// --- Notes

NotesCell::NotesCell(const DashboardModels &models, NotchState &state, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
    , m_state(&state)
{
    auto *c = cellColumn(this, 8);
    m_new = symbolButton(
        QStringLiteral("square.and.pencil"), NotchTheme::font(12, QFont::DemiBold), NotchTheme::secondaryLabel(),
        QStringLiteral("New note"),
        [this] {
            if (!m_models.notes)
                return;
            // The store reuses a blank note it already holds, so this never piles up empties.
            const Note note = m_models.notes->newNote(QString());
            Q_UNUSED(note);
            showNotes();
        },
        this);
    c->addWidget(new SectionTitle(QStringLiteral("Notes"), QStringLiteral("note.text"), m_new, this));
    m_empty = new MiniEmpty(QStringLiteral("No notes yet"), QStringLiteral("Jot something in Notes"), this);
    m_rows = new RowList(8, this);
    addList(c, m_empty, m_rows);
    if (models.notes)
        connect(models.notes, &NotesStore::notesChanged, this, &NotesCell::refresh);
    refresh();
}

void NotesCell::open(const QUuid &id)
{
    if (m_models.notes)
        m_models.notes->select(id);
    showNotes();
}

void NotesCell::showNotes()
{
    // The switch removes this view; it runs once the tap that asked for it has returned.
    QPointer<NotchState> state = m_state;
    if (!state)
        return;
    QMetaObject::invokeMethod(
        state,
        [state] {
            if (state)
                state->setTab(Tab::notes);
        },
        Qt::QueuedConnection);
}

void NotesCell::refresh()
{
    const QList<Note> notes = m_models.notes ? m_models.notes->nonEmpty() : QList<Note>();
    m_rows->clear();
    const QDateTime now = m_models.clock.now();
    for (const Note &note : notes.mid(0, 2)) {
        const QUuid id = note.id;
        m_rows->add(new NoteRow(
            note, QStringLiteral("Updated ") + LocaleDates::relative(note.updatedAt, now), [this, id] { open(id); }));
    }
    showList(m_empty, m_rows);
}

// --- Reminders

RemindersCell::RemindersCell(const DashboardModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
{
    auto *c = cellColumn(this, 10);
    m_title = new SectionTitle(QStringLiteral("Reminders"), QStringLiteral("bell"), nullptr, this);
    c->addWidget(m_title);
    m_caughtUp = new EmptyState(KitStyle::compactEmptyState(), QStringLiteral("checklist"),
        QStringLiteral("No reminders"), QStringLiteral("All caught up for today!"), this);
    RemindersService *service = models.reminders;
    m_allow = new ChipButton(
        {QStringLiteral("Allow Reminders"), QString()}, false,
        [service] {
            if (service)
                service->requestAccess();
        },
        this);
    m_off = new MiniEmpty(QStringLiteral("Reminders off"), QStringLiteral("Choose a folder in Velmora"), this);
    m_rows = new RowList(10, this);
    c->addWidget(m_caughtUp, 1);
    c->addWidget(m_allow, 0, Qt::AlignLeft);
    c->addWidget(m_off, 1);
    c->addWidget(m_rows);
    c->addStretch(0);
    if (service) {
        connect(service, &RemindersService::remindersChanged, this, &RemindersCell::refresh);
        connect(service, &RemindersService::statusChanged, this, &RemindersCell::refresh);
    }
    refresh();
}

std::optional<QString> RemindersCell::due(const CalendarReminder &reminder, const QDateTime &now)
{
    if (!reminder.due || !reminder.due->isValid())
        return std::nullopt;
    const QDateTime when = reminder.due->toLocalTime();
    const bool today = when.date() == now.toLocalTime().date();
    // A whole-day due date has no time worth showing.
    if (!reminder.dueHasTime)
        return today ? QStringLiteral("Today") : LocaleDates::format(when, "dMMM");
    if (today)
        return QStringLiteral("Today ") + LocaleDates::shortTime(when);
    return LocaleDates::dayMonthTime(when);
}

void RemindersCell::refresh()
{
    RemindersService *service = m_models.reminders;
    const CalendarAccess status = service ? service->status() : CalendarAccess::fullAccess;
    m_rows->clear();
    m_title->setVisible(true);
    if (status == CalendarAccess::notDetermined) {
        showOnly(m_allow, {m_caughtUp, m_off, m_rows});
        return;
    }
    if (status != CalendarAccess::fullAccess) {
        showOnly(m_off, {m_caughtUp, m_allow, m_rows});
        return;
    }
    const QList<CalendarReminder> items = service ? service->reminders().mid(0, 2) : QList<CalendarReminder>();
    if (items.isEmpty()) {
        m_title->setVisible(false);
        showOnly(m_caughtUp, {m_allow, m_off, m_rows});
        return;
    }
    const QDateTime now = m_models.clock.now();
    for (const CalendarReminder &r : items) {
        auto *check = new CheckCircle(false, [service, r] { service->complete(r); });
        m_rows->add(listRow(QStringLiteral("bell"), r.title.value_or(QStringLiteral("Untitled")), due(r, now), check));
    }
    showOnly(m_rows, {m_caughtUp, m_allow, m_off});
}

} // namespace Dashboard
