#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class Clock;
class DefaultsStore;

// One kept calculator result.
struct CalcEntry
{
    QUuid id;
    QString expression; // the typed line, trimmed
    QString display; // the result exactly as shown
    QDateTime at;

    friend bool operator==(const CalcEntry &a, const CalcEntry &b)
    {
        return a.id == b.id && a.expression == b.expression && a.display == b.display && a.at == b.at;
    }
};

// The kept list in the defaults under "calcHistory": a JSON array, newest first, of
// {"id","expression","display","at"} objects, stored as text. A store given samples (demo mode)
// never writes.
class CalcHistoryStore
{
public:
    static inline const QString key = QStringLiteral("calcHistory");
    static constexpr int maxEntries = 50;
    // The sample list, relative to now.
    using Samples = std::function<QList<CalcEntry>(const QDateTime &now)>;

    // clock: when an undecodable list is kept aside (its key says when).
    CalcHistoryStore(DefaultsStore &defaults, Clock &clock, Samples samples = {})
        : m_defaults(defaults)
        , m_clock(clock)
        , m_samples(std::move(samples))
    { }

    // The stored list, or an empty one when there is none or it does not decode. An
    // undecodable value is remembered and kept aside under another key before the next save.
    [[nodiscard]] QList<CalcEntry> load();
    void save(const QList<CalcEntry> &entries);
    // The list the calculator starts with: the stored one, or the samples when nothing is stored.
    [[nodiscard]] QList<CalcEntry> initialList(const QDateTime &now);

    [[nodiscard]] static QByteArray encode(const QList<CalcEntry> &entries);
    [[nodiscard]] static std::optional<QList<CalcEntry>> decode(const QByteArray &json);

private:
    DefaultsStore &m_defaults;
    Clock &m_clock;
    Samples m_samples;
    std::optional<QJsonValue> m_undecodable;
    QList<CalcEntry> m_saved; // as last loaded or saved: what this copy changed is measured from it
};

// The kept list in memory, with the add and clear rules; every change saves the whole list.
class CalcHistory
{
public:
    CalcHistory(CalcHistoryStore &store, Clock &clock);

    [[nodiscard]] const QList<CalcEntry> &entries() const { return m_entries; }
    void add(const QString &expression, const QString &display);
    void clear();

private:
    CalcHistoryStore &m_store;
    Clock &m_clock;
    QList<CalcEntry> m_entries;
};

namespace DemoMode {
// Four sample entries, newest first, timed relative to now.
[[nodiscard]] QList<CalcEntry> calcHistory(const QDateTime &now);
} // namespace DemoMode
