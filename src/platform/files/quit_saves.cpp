/*
 * Keeps plain pointers to the joined queues and, at quit, goes over them twice: first to start
 * their saves, then to wait for each against the one deadline.
 */
#include "platform/files/quit_saves.h"

#include "platform/files/save_queue.h"

QuitSaves::~QuitSaves()
{
    // A queue that outlives this object would otherwise call leave() on it from its own
    // destructor.
    for (SaveQueue *queue : std::as_const(m_queues))
        queue->m_quit.saves = nullptr;
}

void QuitSaves::join(SaveQueue *queue)
{
    m_queues.append(queue);
}

void QuitSaves::leave(SaveQueue *queue)
{
    m_queues.removeOne(queue);
}

QList<std::pair<QString, QString>> QuitSaves::saveAll(QDeadlineTimer deadline)
{
    // A store's done may make or end another store's save: each is asked from a copy of the list.
    const QList<SaveQueue *> queues = m_queues;
    for (SaveQueue *queue : queues)
        if (m_queues.contains(queue))
            queue->startNow();
    QList<std::pair<QString, QString>> unsaved;
    for (SaveQueue *queue : queues) {
        if (!m_queues.contains(queue))
            continue;
        // Once an earlier queue has used up the deadline, this waits zero milliseconds but still
        // takes in an outcome that has arrived.
        if (!queue->finish(deadline))
            unsaved.append({queue->name(), QStringLiteral("still writing at the deadline")});
        else if (!queue->lastFailure().isEmpty())
            unsaved.append({queue->name(), queue->lastFailure()});
    }
    return unsaved;
}
