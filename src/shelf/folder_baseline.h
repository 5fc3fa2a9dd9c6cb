#pragma once

#include "platform/files/folder_listing.h"
#include "platform/files/folder_watch.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// What a folder watcher already knew when it started: the paths present at the baseline are
// never reported as new. A listing error is not an empty folder: it keeps what is known and is
// logged once per failing run, under the watcher's name.
class FolderBaseline
{
public:
    using Lister = std::function<std::optional<QList<FolderEntry>>(const QString &folder, QString *error)>;

    explicit FolderBaseline(QString area)
        : m_area(std::move(area))
    { }

    // Lists the folder through `lister`; nullopt (logged once) when it cannot.
    std::optional<QList<FolderEntry>> list(const Lister &lister, const QString &folder);
    // Lists the folder and makes everything in it known; false when it cannot be listed.
    bool take(const Lister &lister, const QString &folder);
    // For a folder made since watching began: nothing in it is known, all of it is new.
    void takeEmpty(const QString &folder);
    void reset();

    [[nodiscard]] bool isTaken() const { return m_taken; }
    void forget() { m_taken = false; }
    QSet<QString> known;

private:
    void taken(const QString &folder);

    QString m_area;
    bool m_taken = false;
    bool m_failing = false;
};

// Follows, by name, the files a watch saw created and not yet closed after writing: a close, a
// rename or a removal ends the following. Past a few thousand names, new ones are not followed
// and are judged as if no event had been seen.
void noteOpenWrites(QSet<QString> &beingWritten, const QList<FolderEvent> &events);
