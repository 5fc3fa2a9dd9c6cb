#pragma once

#include "platform/files/folder_listing.h"
#include "platform/files/folder_watch.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// A folder watched for files that are new in it. It owns the folder's watch, the baseline (the
// paths known not to be new: what was there when watching began, and what its user has judged
// since) and the names still open for writing, and keeps them right as the folder goes and comes
// back, and as events are lost or cannot be had. What is new and what to do with it are its
// user's rules: on changed() it looks, asks isKnown() and remembers what it has judged.
//
// A folder made while awaited holds only new files; one moved into place brings old ones. A
// listing error is not an empty folder: it keeps what is known and is logged once per failing
// run. Lives on the thread that uses it; its log lines start with `area`.
class WatchedFolder final : public QObject
{
    Q_OBJECT
public:
    using Lister = std::function<std::optional<QList<FolderEntry>>(const QString &folder, QString *error)>;
    using WatchFactory = std::function<FolderWatch *(QObject *parent)>;

    // list: how the folder is listed; none: as it is on disk (listFolder).
    WatchedFolder(QString area, WatchFactory makeWatch, Lister list = {}, QObject *parent = nullptr);
    ~WatchedFolder() override;

    // Takes the baseline, then watches `path` from a fresh start. False when the folder cannot be
    // watched now: it is then awaited, or looked at on a timer (see FolderWatch).
    bool start(const QString &path);
    // Drops the watch, the baseline and the open writes.
    void stop();

    // What is in the folder now; known paths no longer there are forgotten. Nothing when it
    // cannot be listed, or when this listing became the baseline (the one at the start could not
    // be taken): then nothing in it is new.
    [[nodiscard]] std::optional<QList<FolderEntry>> look();

    [[nodiscard]] bool isKnown(const QString &path) const { return m_known.contains(path); }
    void remember(const QString &path) { m_known.insert(path); }
    // Seen created and not yet closed after writing, renamed or removed. Forgotten whenever events
    // are lost or cannot be had: a close may have been among them.
    [[nodiscard]] bool isBeingWritten(const QString &name) const { return m_beingWritten.contains(name); }
    [[nodiscard]] const QString &path() const { return m_path; }

signals:
    // Something in the folder changed, or may have unseen (events lost, looked at on a timer, the
    // folder made anew with files in it): look soon.
    void changed();
    // The folder went; it is awaited. What is known stays.
    void gone();
    // Followed by events (true) or looked at on a timer (false).
    void liveChanged(bool live);

private:
    [[nodiscard]] std::optional<QList<FolderEntry>> list();
    void takeBaseline(const QList<FolderEntry> &items);
    void noteEvents(const QList<FolderEvent> &events);
    void back(bool made);
    void setLive(bool live);

    QString m_area;
    WatchFactory m_makeWatch;
    Lister m_list;
    QString m_path;
    FolderWatch *m_watch = nullptr;
    QSet<QString> m_known;
    bool m_hasBaseline = false;
    bool m_listFailing = false;
    QSet<QString> m_beingWritten;
};
