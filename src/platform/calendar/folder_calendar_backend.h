#pragma once

#include "platform/calendar/calendar_backend.h"

#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

// A folder of iCalendar files chosen by the user: each subfolder is a calendar (its name from a
// "displayname" file, its colour from a "color" file, as sync tools keep them), and files
// directly in the folder form one more. Parsing runs on the calendar worker thread with files
// cached by path, size and date; the folder watch plus a date check on every fetch report
// changes (an in-place rewrite gives no folder signal).
class FolderCalendarBackend final : public CalendarBackend
{
    Q_OBJECT
public:
    struct Options
    {
        QString folder;
        QStringList ownAddresses; // the user's mail addresses, for "declined"
        QString taskList; // the subfolder new to-dos go to; empty: the first list
        std::function<void(const QString &)> log; // one line per bad file
    };
    explicit FolderCalendarBackend(Options options, QObject *parent = nullptr);
    ~FolderCalendarBackend() override;

    [[nodiscard]] CalendarAccess eventAccess() const override;
    [[nodiscard]] CalendarAccess reminderAccess() const override { return eventAccess(); }

    void fetchEvents(QDate day, QObject *context, std::function<void(QList<CalendarEvent>)> done) override;
    void fetchReminders(QObject *context, std::function<void(QList<CalendarReminder>)> done) override;
    void completeReminder(const QString &identifier, QObject *context, std::function<void(Result<void>)> done) override;
    void addReminder(const QString &title, QObject *context, std::function<void(Result<void>)> done) override;

    [[nodiscard]] QString folder() const;
    // Waits for the worker (tests, benchmarks).
    void drain();

private:
    void watchFolders();
    template <typename R> void runOnWorker(std::function<R()> job, QObject *context, std::function<void(R)> done);

    struct Private;
    std::unique_ptr<Private> d;
};
