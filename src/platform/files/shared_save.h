#pragma once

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
    // A file larger than maxBytes found at a save is not merged with: the store's own content is
    // written, as before.
    SharedSave(QString path, qint64 maxBytes);

    // Call just before the store reads its file at load: what it reads is at least this new.
    void noteLoading();

    // What the store finds at a save: the file's bytes when another process wrote it since this
    // copy last read or wrote it; nothing when it did not (or the file is gone or unreadable).
    // merge returns the bytes to write.
    using Merge = std::function<QByteArray(const std::optional<QByteArray> &fresh)>;
    Result<> save(const Merge &merge);

    // How long a save waits for another copy's save to end before it writes regardless. Saves
    // run off the interface thread (SaveQueue), which never waits for a lock.
    static constexpr int kLockWaitMs = 2000;
    // From now on, for the whole process, a save takes the lock only if it is free at once and
    // otherwise writes without it, still merged: the app is quitting and every store must be
    // written before its deadline. A save waiting for a lock now stops waiting.
    static void stopWaitingForLocks();
    // Undoes stopWaitingForLocks (tests).
    static void waitForLocksAgain();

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
