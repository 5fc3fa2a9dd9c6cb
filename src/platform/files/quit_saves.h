#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QString>

#include <utility>

class SaveQueue;

// The stores the app's quit waits on. Each store's queue joins as the store is made (handed this
// where the stores are placed) and leaves as it goes, so a store cannot be left out; either side
// may go first. A quit asks every store at once to write what it holds, then waits for all of
// them against one deadline: the slowest disk costs one save's time, not one per store.
class QuitSaves final
{
public:
    QuitSaves() = default;
    ~QuitSaves();
    QuitSaves(const QuitSaves &) = delete;
    QuitSaves &operator=(const QuitSaves &) = delete;

    // Each store that is not all on disk by the deadline, as its name and why: its save was still
    // running then, or failed (a store whose last save failed tries it once more here). Empty
    // when every store is.
    [[nodiscard]] QList<std::pair<QString, QString>> saveAll(QDeadlineTimer deadline);

private:
    // A store's queue joins as it is made and leaves as it goes.
    friend class SaveQueue;
    void join(SaveQueue *queue);
    void leave(SaveQueue *queue);

    QList<SaveQueue *> m_queues; // in the order the stores were made
};
