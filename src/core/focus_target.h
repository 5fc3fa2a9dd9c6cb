#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The event, reminder or task a focus block is attached to: a copy of its texts, so it stays
// attached after its source has gone. Two targets are equal when all four fields are.
struct FocusTarget
{
    enum class Kind { event, reminder, task };
    Kind kind = Kind::task;
    QString title;
    QString subtitle;
    QString icon;
    friend bool operator==(const FocusTarget &, const FocusTarget &) = default;
};

struct FocusCandidate
{
    QString id; // unique within one list
    FocusTarget target;
    friend bool operator==(const FocusCandidate &, const FocusCandidate &) = default;
};

// One list of candidates (today's events, open reminders, open tasks). Sources keep their own
// order and limits; candidates() holds relative times, so callers rebuild on a timer too.
class FocusTargetSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual QList<FocusCandidate> candidates(const QDateTime &now) const = 0;
    // Asks the source to re-read its service, if it has one (the column's "Refresh").
    virtual void refresh() { }

signals:
    void changed();
};

// Candidate texts, shared by every source so the column reads the same whatever feeds it.
namespace FocusCandidates {

// "event-<id>@<occurrence start>": occurrences of one recurring event stay distinct.
[[nodiscard]] FocusCandidate event(const QString &identifier, const QString &title, const QDateTime &start,
    const QDateTime &end, bool allDay, bool hasJoinLink);
[[nodiscard]] FocusCandidate reminder(
    const QString &identifier, const QString &title, const std::optional<QDate> &due, const QDate &today);
[[nodiscard]] FocusCandidate task(
    const QString &uuid, const QString &title, const QDateTime &createdAt, const QDateTime &now);

} // namespace FocusCandidates
