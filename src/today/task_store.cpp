/*
 * Holds the to-do list in memory and keeps its file in step. A change edits m_items, emits
 * itemsChanged and requests a save; the queue then calls saveJob(), which snapshots the list and
 * has it merged with what another copy wrote. When the save is done, the merged result flows back
 * into m_items, with m_saved as the new base for telling this copy's changes apart. Encoding and
 * decoding are static and touch none of this state.
 */
#include "today/task_store.h"

#include "core/debug_log.h"
#include "platform/clock/clock.h"
#include "platform/clock/reference_date.h"
#include "platform/files/quit_saves.h"
#include "platform/files/save_jobs.h"
#include "platform/files/store_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kId = QStringLiteral("id");
const QString kTitle = QStringLiteral("title");
const QString kIsDone = QStringLiteral("isDone");
const QString kCreatedAt = QStringLiteral("createdAt");
const QString kCompletedAt = QStringLiteral("completedAt");

} // namespace

// load() runs in the constructor, before anyone can connect, so it emits no itemsChanged; users
// read items() after construction.
TaskStore::TaskStore(std::shared_ptr<StoreFile> file, QuitSaves &quit, Options options, QObject *parent)
    : QObject(parent)
    , m_clock(options.clock)
    , m_file(std::move(file))
    , m_saves(QStringLiteral("com.halvardon.velmora.tasks"), [this] { return saveJob(); }, {.saves = &quit})
{
    load();
}

TaskStore::~TaskStore()
{
    // The save callbacks capture `this`, so outstanding work is finished while the members still
    // exist.
    flush();
}

QList<TodoItem> TaskStore::openItems() const
{
    QList<TodoItem> out;
    for (const TodoItem &item : m_items)
        if (!item.isDone)
            out.append(item);
    return out;
}

QList<TodoItem> TaskStore::doneItems() const
{
    QList<TodoItem> out;
    for (const TodoItem &item : m_items)
        if (item.isDone)
            out.append(item);
    return out;
}

void TaskStore::add(const QString &title)
{
    TodoItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    item.createdAt = m_clock.now();
    // New tasks go to the front, and the file keeps this order.
    m_items.prepend(item);
    DebugLog::write([&] { return QStringLiteral("tasks: added, %1 in all").arg(m_items.size()); });
    emit itemsChanged();
    save();
}

// Only the id of `item` counts. The stored flag is flipped, so a stale copy held by a view cannot
// bring back an older state. An unknown id changes nothing and requests no save.
void TaskStore::toggle(const TodoItem &item)
{
    for (TodoItem &stored : m_items) {
        if (stored.id != item.id)
            continue;
        stored.isDone = !stored.isDone;
        if (stored.isDone)
            stored.completedAt = m_clock.now();
        else
            stored.completedAt.reset();
        // Nothing uses `stored` after this signal, and the loop ends: a slot that changes the list
        // would leave the reference and the iterators dangling.
        emit itemsChanged();
        save();
        return;
    }
}

void TaskStore::remove(const TodoItem &item)
{
    if (m_items.removeIf([&](const TodoItem &stored) { return stored.id == item.id; }) > 0)
        emit itemsChanged();
    // Requested even when no task matched; only the signal depends on a real change.
    save();
}

void TaskStore::clearDone()
{
    if (m_items.removeIf([](const TodoItem &stored) { return stored.isDone; }) > 0)
        emit itemsChanged();
    save();
}

QByteArray TaskStore::encode(const QList<TodoItem> &items)
{
    QJsonArray array;
    for (const TodoItem &item : items) {
        QJsonObject object {
            {kId, StoreJson::uuidText(item.id)},
            {kTitle, item.title},
            {kIsDone, item.isDone},
            {kCreatedAt, ReferenceDate::secondsSince(item.createdAt)},
        };
        // An open task has no completedAt key at all, which decode() reads back as no date.
        if (item.completedAt)
            object.insert(kCompletedAt, ReferenceDate::secondsSince(*item.completedAt));
        array.append(object);
    }
    return StoreJson::compact(QJsonDocument(array));
}

std::optional<QList<TodoItem>> TaskStore::decode(const QByteArray &bytes, QString *error)
{
    QList<TodoItem> items;
    auto record = [&](const QJsonObject &object) {
        const auto id = StoreJson::uuidFrom(object.value(kId));
        const QJsonValue title = object.value(kTitle);
        const QJsonValue isDone = object.value(kIsDone);
        const auto createdAt = StoreJson::dateFrom(object.value(kCreatedAt));
        // One bad record fails the whole list, so a damaged file is not taken for a shorter one
        // and saved back without the lost tasks.
        if (!id || !title.isString() || !isDone.isBool() || !createdAt)
            return QStringLiteral("is incomplete");
        TodoItem item {*id, title.toString(), isDone.toBool(), *createdAt, std::nullopt};
        const QJsonValue completedAt = object.value(kCompletedAt);
        // A missing key and an explicit null both mean no completion date; any other value must be
        // a valid date.
        if (!completedAt.isUndefined() && !completedAt.isNull()) {
            const auto date = StoreJson::dateFrom(completedAt);
            if (!date)
                return QStringLiteral("has a bad completion date");
            item.completedAt = date;
        }
        items.append(item);
        return QString();
    };
    if (!StoreJson::forEachRecord(bytes, QStringLiteral("task"), record, error))
        return std::nullopt;
    return items;
}

QList<TodoItem> TaskStore::sampleItems(const QDateTime &now)
{
    // The ages are in seconds before `now`: 18000 and 2400 make a task created five hours ago and
    // done 40 minutes ago. For an open task completedAgo is ignored.
    auto item = [&](const char *title, bool done, int createdAgo, int completedAgo) {
        TodoItem t {QUuid::createUuid(), QString::fromUtf8(title), done, now.addSecs(-createdAgo), std::nullopt};
        if (done)
            t.completedAt = now.addSecs(-completedAgo);
        return t;
    };
    return {
        item("Ship Velmora 0.1 to the first 50", false, 10800, 0),
        item("Reply to Product Hunt comments", false, 7200, 0),
        item("Record the 60-second tour", false, 3000, 0),
        item("Fix rail overflow", true, 18000, 2400),
    };
}

void TaskStore::load()
{
    const StoreFile::Read read = m_file->read(m_clock.now());
    QString error = read ? QString() : read.error();
    // Two checks, as there are three outcomes: a failed read carries an error, a successful one
    // may hold no bytes, and otherwise there is something to decode. Without bytes and without an
    // error the list simply starts empty, with no warning.
    if (read && *read) {
        if (auto items = decode(**read, &error)) {
            m_items = std::move(*items);
            // The base must equal what was read, or the first save would take loaded tasks for
            // changes made here.
            m_saved = m_items;
            return;
        }
        m_file->unusable(m_clock.now(), error);
    }
    if (!error.isEmpty())
        qWarning("tasks: %s", qPrintable(m_file->unusableLine(error)));
}

void TaskStore::save()
{
    m_saves.request();
}

bool TaskStore::flush()
{
    return m_saves.finish();
}

SaveQueue::Job TaskStore::saveJob()
{
    // Another copy of the app may have saved tasks of its own since: they stay.
    const auto idOf = [](const TodoItem &t) { return t.id; };
    // m_saved and m_items are passed as they stand now. Later edits are not part of this job; each
    // has made its own save request.
    return SaveJobs::records<TodoItem>(m_file, m_clock.now(), m_saved, m_items,
        {&TaskStore::encode, [](const QByteArray &bytes) { return decode(bytes); }}, idOf,
        [this, idOf](const Result<> &outcome, const QList<TodoItem> &written, const QList<TodoItem> &from) {
            // After a failure m_saved keeps the last known file content, so the next save still
            // counts these changes as unsaved.
            if (!outcome) {
                DebugLog::write([&] { return QStringLiteral("tasks: save failed: ") + outcome.error(); });
                return;
            }
            m_saved = written;
            // Three lists meet here: what the save started from, what the list is now and what was
            // written. With {A} at the start, {A, B} now and {A, C} written, B was added during
            // the save and C came from another copy, and both stay.
            QList<TodoItem> items = StoreMerge::records(from, m_items, written, idOf);
            // Compared first, so an ordinary save with nothing merged in does not make the views
            // rebuild.
            if (items != m_items) {
                m_items = std::move(items);
                emit itemsChanged();
            }
        });
}
