#pragma once

#include "platform/files/whole_file.h"
#include "platform/result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// A store's file that another copy of the app may write as well (one home, two displays). A save
// takes an exclusive lock on the file's folder, reads the file again when it is no longer the one
// this copy last read or wrote, lets the store apply only its own changes to what it finds there,
// and writes the result whole (WholeFile::replace), so neither copy drops what the other saved.
class SharedSave final
{
public:
    // A file larger than maxBytes found at a save is not read: it is unusable, as at the load.
    SharedSave(QString path, qint64 maxBytes);

    // Call just before the store reads its file at load: what it reads is at least this new.
    void noteLoading();

    // What the store finds at a save: the file's bytes when another process wrote it since this
    // copy last read or wrote it; nothing when it did not (or the file is gone). merge returns
    // the bytes to write, or nothing when the fresh bytes do not decode.
    using Merge = std::function<std::optional<QByteArray>(const std::optional<QByteArray> &fresh)>;
    // What another process left at the path that the store cannot use (undecodable, too large,
    // not a regular file, unreadable: how it was read and why): true once it has been moved out
    // of the way, false when it stays where it is, and then nothing is written over it.
    using Unusable = std::function<bool(WholeFile::Outcome outcome, const QString &why)>;
    // A file another program (which takes no lock) changes between the read and the write is
    // read again rather than written over, a few times at most.
    Result<> save(const Merge &merge, const Unusable &unusable);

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
    struct Stamp
    {
        qint64 device = -1;
        qint64 inode = -1;
        qint64 size = -1;
        qint64 modifiedNs = -1;
        bool operator==(const Stamp &) const = default;
    };
    // The file at the path now; nothing when there is none.
    [[nodiscard]] std::optional<Stamp> stamp() const;

    QString m_path;
    qint64 m_maxBytes = 0;
    std::optional<Stamp> m_seen; // the file as this copy last read or wrote it
    bool m_known = false; // false until loaded or saved once: the first save always reads
};
