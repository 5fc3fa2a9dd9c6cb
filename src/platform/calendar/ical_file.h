#pragma once

#include "platform/calendar/calendar_types.h"
#include "platform/result.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

// One parsed iCalendar file (one item with its moved occurrences, as sync tools keep them, or a
// whole exported calendar). Not thread-safe: use each file, and libical, from one thread.
class IcalFile final
{
public:
    ~IcalFile();
    IcalFile(const IcalFile &) = delete;
    IcalFile &operator=(const IcalFile &) = delete;

    // Parses the text; an error when it holds no calendar component.
    [[nodiscard]] static Result<std::shared_ptr<IcalFile>> parse(const QByteArray &text);

    struct Context
    {
        QString calendarId;
        QString calendarTitle;
        QString calendarColor;
        QStringList ownAddresses; // lower-case, without "mailto:"
    };

    // Occurrences overlapping [from, to): recurrences, exception dates and moved occurrences
    // applied; timed items in their own zones, all-day items as local dates. The work spent on
    // repeat rules is bounded per event and per call; cutEvents, when given, receives how many
    // events' repeats were cut short by it.
    [[nodiscard]] QList<CalendarEvent> occurrences(
        const QDateTime &from, const QDateTime &to, const Context &context, int *cutEvents = nullptr) const;
    // To-dos that are neither completed nor cancelled, in file order.
    [[nodiscard]] QList<CalendarReminder> openTodos(const QString &calendarId) const;
    [[nodiscard]] bool hasEvents() const;
    [[nodiscard]] bool hasTodos() const;
    [[nodiscard]] QStringList todoUids() const;
    // Event descriptions longer than the notes cap, cut at reading (the caller logs it).
    [[nodiscard]] int cutDescriptions() const;
    // Characters of a description that are kept.
    static constexpr qsizetype kMaxNotes = 200 * 1024;
    // X-WR-CALNAME and the calendar colour properties of the file, if any.
    [[nodiscard]] QString calendarName() const;
    [[nodiscard]] QString calendarColor() const;

    // The file's text with the to-do of this UID marked completed at `now`.
    [[nodiscard]] static Result<QByteArray> completeTodo(
        const QByteArray &text, const QString &uid, const QDateTime &now);
    // The text of a new file holding one open to-do.
    [[nodiscard]] static QByteArray newTodo(const QString &uid, const QString &title, const QDateTime &now);

private:
    struct Data;
    explicit IcalFile(std::unique_ptr<Data> data);
    std::unique_ptr<Data> d;
};
