#pragma once

#include "platform/files/shared_save.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <optional>

class Clock;

// Daily counters the weekly and monthly recaps need and no other store keeps: finished focus
// blocks and their minutes, meetings joined from the app and the day's AI token total.
// Kept in "wrapped-history.json" in the app's data folder. Main thread only.
class WrappedHistory final : public QObject
{
    Q_OBJECT
public:
    struct Day
    {
        qint64 focusBlocks = 0;
        qint64 focusMinutes = 0;
        qint64 meetingsJoined = 0;
        qint64 aiTokens = 0;
        friend bool operator==(const Day &, const Day &) = default;
    };

    // Loads filePath (creating its folder); a history without a start date gets today's and is
    // saved at once. A read-only history (demo mode) is read and never changed or saved.
    WrappedHistory(Clock &clock, QString filePath, bool readOnly = false, QObject *parent = nullptr);
    // $XDG_DATA_HOME/Velmora/wrapped-history.json
    [[nodiscard]] static QString defaultPath();
    // A longer file is not read but kept aside: 400 days take some 40 kB.
    static constexpr qint64 kMaxFileBytes = 2 * 1024 * 1024;

    // "yyyy-MM-dd" of the date's local calendar day.
    [[nodiscard]] static QString key(const QDateTime &date);

    [[nodiscard]] const QMap<QString, Day> &days() const { return m_days; }
    [[nodiscard]] std::optional<QDateTime> trackingSince() const { return m_trackingSince; }
    [[nodiscard]] QString filePath() const { return m_filePath; }
    // Where an unreadable file was moved before it could be overwritten, if it was.
    [[nodiscard]] QString keptAsidePath() const { return m_keptAside; }

    // One finished focus block of the given length today (negative minutes count as 0).
    void recordFocusBlock(qint64 minutes);
    // One meeting joined from the app today.
    void recordMeetingJoined();
    // Per-day token totals; a day keeps the largest total ever reported for it.
    void recordAITokens(const QList<QPair<QDateTime, qint64>> &totals);

signals:
    void changed();

private:
    void load();
    void save();
    Day &today();

    Clock &m_clock;
    QString m_filePath;
    const bool m_readOnly;
    QMap<QString, Day> m_days;
    QMap<QString, Day> m_saved; // as last read or written: what this copy counted is measured from it
    SharedSave m_shared;
    std::optional<QDateTime> m_trackingSince;
    // The file on disk could not be decoded; it is moved aside before the first write.
    bool m_undecodableOnDisk = false;
    QString m_keptAside;
};
