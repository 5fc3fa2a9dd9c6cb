#pragma once

#include "platform/calendar/calendar_types.h"
#include "platform/result.h"

#include <QObject>

#include <functional>

// Where today's events and the open to-dos come from. Every answer is delivered later on the
// thread the back-end lives on (the GUI thread), never from inside the call, and only while
// `context` lives. Overlapping calls are allowed; answers arrive in call order.
class CalendarBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~CalendarBackend() override = default;

    [[nodiscard]] virtual CalendarAccess eventAccess() const = 0;
    [[nodiscard]] virtual CalendarAccess reminderAccess() const = 0;
    // True while every change of the events is announced by changed() or accessChanged(): no
    // one needs to ask again to see one. A source that cannot promise it is asked on a timer.
    [[nodiscard]] virtual bool reportsChanges() const { return false; }

    // Occurrences overlapping the local day, in no particular order. A source that cannot be
    // read answers with what it could read.
    virtual void fetchEvents(QDate day, QObject *context, std::function<void(QList<CalendarEvent>)> done) = 0;
    // Incomplete to-dos of every list, in the source's order.
    virtual void fetchReminders(QObject *context, std::function<void(QList<CalendarReminder>)> done) = 0;
    // Marks the to-do completed and saves it.
    virtual void completeReminder(const QString &identifier, QObject *context, std::function<void(Result<void>)> done)
        = 0;
    // Creates a to-do with this title in the default list.
    virtual void addReminder(const QString &title, QObject *context, std::function<void(Result<void>)> done) = 0;

    // The session bus came back after it went: a source read through it connects again, and
    // says by changed() that its answers may differ. Nothing for other sources.
    virtual void reconnect() { }

Q_SIGNALS:
    // Something in the source changed (another program, a file, a sync).
    void changed();
    // eventAccess() or reminderAccess() may have changed.
    void accessChanged();
};
