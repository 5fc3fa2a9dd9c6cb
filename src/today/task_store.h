#pragma once

#include "platform/files/quit_saves.h"
#include "platform/files/save_queue.h"
#include "platform/files/store_file.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class Clock;

// One task of the local to-do list.
struct TodoItem
{
    QUuid id;
    QString title;
    bool isDone = false;
    QDateTime createdAt;
    std::optional<QDateTime> completedAt;

    friend bool operator==(const TodoItem &, const TodoItem &) = default;
};

// The task list kept in "tasks.json". Every change is written shortly after, off the interface
// thread.
class TaskStore final : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        Clock &clock;
    };
    // file: where the tasks are kept (on disk, only read, or in memory: a run that keeps
    // nothing); quit: the quit that waits for the store's saves.
    TaskStore(std::shared_ptr<StoreFile> file, QuitSaves &quit, Options options, QObject *parent = nullptr);
    // Writes what is not saved yet first.
    ~TaskStore() override;

    // A longer file is kept aside unread: tens of thousands of tasks fit. An unreadable one is
    // never written over.
    static constexpr StoreFile::Options kFile {.maxBytes = 4 * 1024 * 1024,
        .asideWhen = StoreFile::AsideWhen::atLoad,
        .unreadable = StoreFile::Unreadable::left};

    [[nodiscard]] const QList<TodoItem> &items() const { return m_items; }
    [[nodiscard]] QList<TodoItem> openItems() const;
    [[nodiscard]] QList<TodoItem> doneItems() const;

    void add(const QString &title);
    void toggle(const TodoItem &item);
    void remove(const TodoItem &item); // "delete"
    void clearDone();
    // Writes what is not saved yet before it returns, within a deadline (tests); false when a
    // save was still running then.
    bool flush();

    // The file format, shared with the tests' fixtures.
    [[nodiscard]] static QByteArray encode(const QList<TodoItem> &items);
    [[nodiscard]] static std::optional<QList<TodoItem>> decode(const QByteArray &bytes, QString *error = nullptr);
    // The sample list, relative to now.
    [[nodiscard]] static QList<TodoItem> sampleItems(const QDateTime &now);

signals:
    void itemsChanged();

private:
    void load();
    void save();
    [[nodiscard]] SaveQueue::Job saveJob();

    Clock &m_clock;
    std::shared_ptr<StoreFile> m_file;
    QList<TodoItem> m_items;
    QList<TodoItem> m_saved; // as last read or written: what this copy changed is measured from it
    SaveQueue m_saves;
};
