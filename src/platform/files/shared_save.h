#pragma once

#include "platform/files/whole_file.h"
#include "platform/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// A store's file that another copy of the app, or another program, may write as well (one home,
// two displays; a sync tool). A save takes an exclusive lock on the file's folder, reads the file
// again when it is no longer the one this copy last read or wrote, lets the store apply only its
// own changes to what it finds there, and puts the result in the file's place in one step
// (WholeFile::Replacement), so nothing another copy or program wrote is lost to it.
class SharedSave final
{
public:
    // A file larger than maxBytes found at a save is not read: it is unusable, as at the load.
    SharedSave(QString path, qint64 maxBytes);

    // Call just before the store reads its file at load: what it reads is at least this new.
    void noteLoading();

    // How merge is handed a file: the first time in a save; or again, once what merge gave last
    // was in the file's place, if only for a moment, so that what it is handed now may have been
    // made from that.
    enum class Round { first, again };
    // What the store finds at a save: the file's bytes when another process wrote it since this
    // copy last read or wrote it; nothing when it did not (or the file is gone). merge returns
    // the bytes to write, or nothing when the fresh bytes do not decode. Called again (Round::again)
    // it takes what it is handed into what it gave last.
    using Merge = std::function<std::optional<QByteArray>(const std::optional<QByteArray> &fresh, Round round)>;
    // What another process left at the path that the store cannot use (undecodable, too large,
    // not a regular file, unreadable: how it was read and why): true once it has been kept
    // aside, false when it stays where it is, and then nothing is written over it.
    using Unusable = std::function<bool(WholeFile::Outcome outcome, const QString &why)>;
    // Where a save kept another process's file aside itself (named as at): one that replaced
    // what it wrote in the moment it was put back.
    using Kept = std::function<void(const QString &aside)>;
    // A file another program (which takes no lock) changes before the write is read again, and
    // one it changes in the moment of the write is taken in after it, rather than written over, a
    // few times at most.
    Result<> save(const QDateTime &at, const Merge &merge, const Unusable &unusable, const Kept &kept = {});

    // How long a save waits for another copy's save to end before it writes regardless. Saves
    // run off the interface thread (SaveQueue), which never waits for a lock.
    static constexpr int kLockWaitMs = 2000;
    // From now on, for the whole process, a save takes the lock only if it is free at once and
    // otherwise writes without it, still merged: the app is quitting and every store must be
    // written before its deadline. A save waiting for a lock now stops waiting.
    static void stopWaitingForLocks();
    // Undoes stopWaitingForLocks (tests).
    static void waitForLocksAgain();
    // How often a save reads again a file changed under it before it gives up until the next.
    static constexpr int kAttempts = 4;

    [[nodiscard]] const QString &path() const { return m_path; }

private:
    using Stamp = WholeFile::Stamp;
    // What a round of a save does once merge has made its bytes: put them in place.
    enum class Next { done, again, failed };
    struct Taken; // what the save has taken in so far
    [[nodiscard]] Next put(Taken &taken, const QDateTime &at, const Merge &merge, const Kept &kept, QString *why);
    // What next displaced is not what the save looked at: put back, read, and taken in.
    void takeIn(Taken &taken, WholeFile::Replacement &next, const std::optional<Stamp> &displaced, const QDateTime &at,
        const Merge &merge, const Kept &kept);

    QString m_path;
    qint64 m_maxBytes = 0;
    std::optional<Stamp> m_seen; // the file as this copy last read or wrote it
    bool m_known = false; // false until loaded or saved once: the first save always reads
};
