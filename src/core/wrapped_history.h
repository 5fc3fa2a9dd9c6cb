#pragma once

#include "platform/files/save_queue.h"
#include "platform/files/shared_save.h"
#include "platform/files/whole_file.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class Clock;

// Where the recap history is kept: read once as the history starts, and handed every change.
class WrappedHistoryStore
{
public:
    virtual ~WrappedHistoryStore() = default;
    [[nodiscard]] virtual QString path() const = 0;
    // The kept bytes.
    [[nodiscard]] virtual WholeFile::Read load() = 0;
    // What load gave could not be decoded: it is kept before anything is written over it.
    virtual void noteUndecodable() = 0;
    // Writes what merge makes of the kept bytes (handed in when another copy wrote them since);
    // false when nothing was written. Called on the history's save worker.
    virtual bool save(const SharedSave::Merge &merge, const QDateTime &now) = 0;
    // Where an undecodable file was moved before it could be overwritten, if it was.
    [[nodiscard]] virtual QString keptAsidePath() const = 0;
};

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

    // Loads the store; a history without a start date gets today's and is saved at once.
    WrappedHistory(Clock &clock, std::unique_ptr<WrappedHistoryStore> store, QObject *parent = nullptr);
    // Kept in this file (see WrappedHistoryFile).
    WrappedHistory(Clock &clock, QString filePath, QObject *parent = nullptr);
    ~WrappedHistory() override;
    // $XDG_DATA_HOME/Velmora/wrapped-history.json
    [[nodiscard]] static QString defaultPath();
    // A longer file is not read but kept aside: 400 days take some 40 kB.
    static constexpr qint64 kMaxFileBytes = 2 * 1024 * 1024;

    // "yyyy-MM-dd" of the date's local calendar day.
    [[nodiscard]] static QString key(const QDateTime &date);

    [[nodiscard]] const QMap<QString, Day> &days() const { return m_days; }
    [[nodiscard]] std::optional<QDateTime> trackingSince() const { return m_trackingSince; }
    // Where an unreadable file was moved before it could be overwritten, if it was.
    [[nodiscard]] QString keptAsidePath() const { return m_store->keptAsidePath(); }

    // One finished focus block of the given length today (negative minutes count as 0).
    void recordFocusBlock(qint64 minutes);
    // One meeting joined from the app today.
    void recordMeetingJoined();
    // Per-day token totals; a day keeps the largest total ever reported for it.
    void recordAITokens(const QList<QPair<QDateTime, qint64>> &totals);
    // Writes what is not saved yet before it returns, within a deadline (quitting, tests).
    void flush();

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
    std::unique_ptr<WrappedHistoryStore> m_store;
    QMap<QString, Day> m_days;
    QMap<QString, Day> m_saved; // as last read or written: what this copy counted is measured from it
    std::optional<QDateTime> m_trackingSince;
    QString m_cutoff; // days before it are no longer kept
    SaveQueue m_saves;
};

// The history's file (made with its folder), which other copies of the app may write too.
class WrappedHistoryFile final : public WrappedHistoryStore
{
public:
    explicit WrappedHistoryFile(QString path);
    [[nodiscard]] QString path() const override { return m_shared.path(); }
    [[nodiscard]] WholeFile::Read load() override;
    void noteUndecodable() override { m_undecodableOnDisk = true; }
    bool save(const SharedSave::Merge &merge, const QDateTime &now) override;
    [[nodiscard]] QString keptAsidePath() const override;

private:
    SharedSave m_shared;
    // The file on disk could not be decoded; it is moved aside before the first write.
    bool m_undecodableOnDisk = false;
    mutable std::mutex m_lock;
    QString m_keptAside;
};

// A history file that is read and never written, moved or tidied, nor its folder made: what is
// counted lasts for the run only.
class UnkeptHistoryFile final : public WrappedHistoryStore
{
public:
    explicit UnkeptHistoryFile(QString path);
    [[nodiscard]] QString path() const override { return m_path; }
    [[nodiscard]] WholeFile::Read load() override;
    void noteUndecodable() override { }
    bool save(const SharedSave::Merge &merge, const QDateTime &now) override;
    [[nodiscard]] QString keptAsidePath() const override { return {}; }

private:
    QString m_path;
};
