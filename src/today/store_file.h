#pragma once

#include "platform/files/save_queue.h"
#include "platform/files/shared_save.h"
#include "platform/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class Clock;
class QJsonObject;

// Where a store keeps its one JSON file, read and written whole.
class StoreStorage
{
public:
    enum class LoadState { missing, loaded, undecodable, unreadable };

    virtual ~StoreStorage() = default;

    [[nodiscard]] virtual const QString &path() const = 0;
    // The whole file's bytes for the caller to decode; a caller that finds them undecodable
    // calls keepAside(). Nothing when there is no file or it cannot be read.
    [[nodiscard]] virtual std::optional<QByteArray> read(const QDateTime &now) = 0;
    [[nodiscard]] virtual LoadState state() const = 0;
    // Puts the undecodable file out of the way so a later save cannot destroy it.
    virtual void keepAside(const QDateTime &now, const QString &reason) = 0;
    // merge gives the bytes to write; when another copy of the app wrote the file since this one
    // read or wrote it, merge gets its bytes to apply this copy's changes to.
    [[nodiscard]] virtual Result<> write(const SharedSave::Merge &merge) = 0;
    // When the content last changed, when that is known.
    [[nodiscard]] virtual std::optional<QDateTime> modificationTime() const = 0;
};

// One JSON file a store keeps whole on disk. It guards the user's data: a file that cannot be
// decoded is moved aside before anything is written in its place, and a file that cannot even be
// read is never written over for the rest of the run.
class StoreFile final : public StoreStorage
{
public:
    // A file larger than maxBytes, or not a regular file, is never read but kept aside.
    StoreFile(QString path, qint64 maxBytes);

    [[nodiscard]] const QString &path() const override { return m_path; }

    // Reads the whole file, first removing the temporaries of saves that were cut short. A file
    // refused unread is kept aside here, at `now`.
    [[nodiscard]] std::optional<QByteArray> read(const QDateTime &now) override;
    [[nodiscard]] LoadState state() const override { return m_state; }

    // Moves the undecodable file to "<name>.corrupt-<time>". When that fails the file is treated
    // as unreadable: saves are refused.
    void keepAside(const QDateTime &now, const QString &reason) override;
    // Where the undecodable file now lives, if it was moved.
    [[nodiscard]] const QString &keptAsidePath() const { return m_keptAside; }

    // Writes atomically (written aside, then renamed over the old file) under the lock another
    // copy of the app saves under too.
    [[nodiscard]] Result<> write(const SharedSave::Merge &merge) override;

    // The content-modification time of the file, when it can be read.
    [[nodiscard]] std::optional<QDateTime> modificationTime() const override;

private:
    QString m_path;
    qint64 m_maxBytes = 0;
    LoadState m_state = LoadState::missing;
    QString m_readError;
    QString m_keptAside;
    SharedSave m_shared;
};

// A store's file held in memory for the run and never on disk: it starts with the given content
// (or none), and each write replaces it. A run that must leave the user's files alone keeps its
// stores here.
class MemoryStoreFile final : public StoreStorage
{
public:
    // `path`: the name the store shows for its file; `modified`: when `bytes` were written.
    MemoryStoreFile(QString path, std::optional<QByteArray> bytes, QDateTime modified);

    [[nodiscard]] const QString &path() const override { return m_path; }
    [[nodiscard]] std::optional<QByteArray> read(const QDateTime &now) override;
    [[nodiscard]] LoadState state() const override;
    void keepAside(const QDateTime &now, const QString &reason) override;
    [[nodiscard]] Result<> write(const SharedSave::Merge &merge) override;
    [[nodiscard]] std::optional<QDateTime> modificationTime() const override;

    [[nodiscard]] std::optional<QByteArray> bytes() const;

private:
    QString m_path;
    // Saves write on their worker while the store's thread may read.
    mutable std::mutex m_lock;
    std::optional<QByteArray> m_bytes;
    QDateTime m_modified;
    LoadState m_state = LoadState::missing;
};

// A save of a store's list of records, for its SaveQueue: written through file on the worker,
// merged with what another copy of the app wrote since this one last read or wrote the file.
// done gets, on the store's thread, the outcome, the list written and the list it was made from;
// the store shows SharedSave::mergeRecords(from, its list now, written), so that what another
// copy added comes in and what changed here since the save began stays.
template <typename T, typename IdOf>
[[nodiscard]] SaveQueue::Job recordsSaveJob(std::shared_ptr<StoreStorage> file, const QList<T> &base,
    const QList<T> &mine, QByteArray (*encode)(const QList<T> &),
    std::optional<QList<T>> (*decode)(const QByteArray &, QString *), IdOf idOf,
    std::function<void(const Result<> &, const QList<T> &written, const QList<T> &from)> done)
{
    auto written = std::make_shared<QList<T>>(mine);
    SaveQueue::Job job;
    job.write = [file = std::move(file), base, mine, written, encode, decode, idOf] {
        return file->write([&](const std::optional<QByteArray> &fresh) {
            if (fresh)
                if (const std::optional<QList<T>> theirs = decode(*fresh, nullptr))
                    *written = SharedSave::mergeRecords(base, mine, *theirs, idOf);
            return encode(*written);
        });
    };
    job.done = [written, mine, done = std::move(done)](const Result<> &outcome) { done(outcome, *written, mine); };
    return job;
}

// Dates in the stores' files: seconds since 2001-01-01 00:00:00 UTC, fractional.
namespace StoreDates {
inline constexpr qint64 kReferenceEpochSeconds = 978307200;
[[nodiscard]] double toReference(const QDateTime &date);
// No value for a number that is no date: not finite, or beyond the range of dates.
[[nodiscard]] std::optional<QDateTime> fromReference(double seconds);
} // namespace StoreDates

// Field forms shared by the stores' files.
namespace StoreJson {
// The canonical 36-character hyphenated form, either case; other spellings are refused.
[[nodiscard]] std::optional<QUuid> uuidFrom(const QJsonValue &value);
// Upper-case hexadecimal, hyphenated, no braces.
[[nodiscard]] QString uuidText(const QUuid &id);
// A number of seconds since 2001.
[[nodiscard]] std::optional<QDateTime> dateFrom(const QJsonValue &value);
// Reads a file's list of records, handing each to `record`, which returns why it refuses one
// ("is incomplete") or an empty string. The first refusal fails the whole list, reported in
// *error as "<noun> <index> <why>"; so does a file that is not a JSON list.
[[nodiscard]] bool forEachRecord(const QByteArray &bytes, const QString &noun,
    const std::function<QString(const QJsonObject &)> &record, QString *error);
} // namespace StoreJson
