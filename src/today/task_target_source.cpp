/*
 * Offers a TaskStore's open tasks as focus candidates, built afresh from the store on each call,
 * and passes its itemsChanged on as changed.
 */
#include "today/task_target_source.h"

#include "today/task_store.h"

TaskTargetSource::TaskTargetSource(TaskStore &store, QObject *parent)
    : FocusTargetSource(parent)
    , m_store(store)
{
    connect(&m_store, &TaskStore::itemsChanged, this, &FocusTargetSource::changed);
}

QList<FocusCandidate> TaskTargetSource::candidates(const QDateTime &now) const
{
    QList<FocusCandidate> out;
    // The id is spelled as in the tasks' file: upper case, no braces.
    for (const TodoItem &item : m_store.openItems())
        out.append(
            FocusCandidates::task(item.id.toString(QUuid::WithoutBraces).toUpper(), item.title, item.createdAt, now));
    return out;
}
