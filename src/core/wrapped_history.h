#pragma once

#include "platform/files/quit_saves.h"
#include "platform/files/save_queue.h"
#include "platform/files/store_file.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

class Clock;

// Daily counters the weekly and monthly recaps need and no other store keeps: finished focus
// blocks and their minutes, meetings joined from the app and the day's AI token total.
// Kept in "wrapped-history.json" in the app's data folder. Main thread only; its saves are
// written off it.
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

    struct Options
    {
        Clock &clock;
    };
    // Loads the file; a history without a start date gets today's and is saved at once. quit:
    // the quit that waits for its saves.
    WrappedHistory(std::shared_ptr<StoreFile> file, QuitSaves &quit, Options options, QObject *parent = nullptr);
    // Writes what is not saved yet first.
    ~WrappedHistory() override;
    // $XDG_DATA_HOME/Velmora/wrapped-history.json
    [[nodiscard]] static QString defaultPath();
    // A longer file is not read but kept aside: 400 days take some 40 kB. A file that cannot be
    // used is kept aside only once a save would replace it.
    static constexpr StoreFile::Options kFile {.maxBytes = 2 * 1024 * 1024,
        .asideWhen = StoreFile::AsideWhen::beforeFirstWrite,
        .unreadable = StoreFile::Unreadable::aside};

    // "yyyy-MM-dd" of the date's local calendar day.
    [[nodiscard]] static QString key(const QDateTime &date);

    // What the file holds.
    struct Stored
    {
        QMap<QString, Day> days;
        std::optional<QDateTime> trackingSince;
    };
    [[nodiscard]] static QByteArray encode(const Stored &history);
    // Everything or nothing: one bad value makes the whole file unusable (why in *problem).
    [[nodiscard]] static std::optional<Stored> decode(const QByteArray &bytes, QString *problem = nullptr);

    [[nodiscard]] const QMap<QString, Day> &days() const { return m_days; }
    [[nodiscard]] std::optional<QDateTime> trackingSince() const { return m_trackingSince; }

    // One finished focus block of the given length today (negative minutes count as 0).
    void recordFocusBlock(qint64 minutes);
    // One meeting joined from the app today.
    void recordMeetingJoined();
    // Per-day token totals; a day keeps the largest total ever reported for it.
    void recordAITokens(const QList<QPair<QDateTime, qint64>> &totals);
    // Writes what is not saved yet before it returns, within a deadline (tests); false when a
    // save was still running then.
    bool flush();

signals:
    void changed();

private:
    void load();
    void save();
    [[nodiscard]] SaveQueue::Job saveJob();
    [[nodiscard]] static QMap<QString, Day> addedOnto(const QMap<QString, Day> &base, const QMap<QString, Day> &mine,
        QMap<QString, Day> theirs, const QString &cutoff);
    Day &today();

    Clock &m_clock;
    std::shared_ptr<StoreFile> m_file;
    QMap<QString, Day> m_days;
    QMap<QString, Day> m_saved; // as last read or written: what this copy counted is measured from it
    std::optional<QDateTime> m_trackingSince;
    QString m_cutoff; // days before it are no longer kept
    SaveQueue m_saves;
};
