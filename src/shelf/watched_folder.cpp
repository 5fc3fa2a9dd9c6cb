#include "shelf/watched_folder.h"

#include "core/debug_log.h"
#include "shelf/shelf_text.h"

namespace {

// Past this many names open for writing, new ones are not followed: they are judged as if no
// event had been seen.
constexpr qsizetype kOpenWritesCap = 4096;

} // namespace

WatchedFolder::WatchedFolder(QString area, WatchFactory makeWatch, Lister list, QObject *parent)
    : QObject(parent)
    , m_area(std::move(area))
    , m_makeWatch(std::move(makeWatch))
    , m_list(list ? std::move(list) : Lister(&listFolder))
{
    Q_ASSERT(m_makeWatch);
}

WatchedFolder::~WatchedFolder() = default;

bool WatchedFolder::start(const QString &path)
{
    stop();
    m_path = path;
    // Before the watch: whatever comes after this listing is new.
    if (const auto items = list())
        takeBaseline(*items);
    m_watch = m_makeWatch(this);
    connect(m_watch, &FolderWatch::changed, this, &WatchedFolder::noteEvents);
    connect(m_watch, &FolderWatch::overflowed, this, [this] {
        m_beingWritten.clear();
        emit changed();
    });
    connect(m_watch, &FolderWatch::folderGone, this, [this] {
        DebugLog::write([&] { return QStringLiteral("%1: %2 is gone").arg(m_area, ShelfText::escaped(m_path)); });
        m_beingWritten.clear();
        emit gone();
    });
    connect(m_watch, &FolderWatch::folderBack, this, &WatchedFolder::back);
    connect(m_watch, &FolderWatch::liveChanged, this, &WatchedFolder::setLive);
    return m_watch->start(m_path);
}

void WatchedFolder::stop()
{
    if (m_watch) {
        m_watch->stop();
        delete m_watch;
        m_watch = nullptr;
    }
    m_known.clear();
    m_hasBaseline = false;
    m_listFailing = false;
    m_beingWritten.clear();
}

std::optional<QList<FolderEntry>> WatchedFolder::look()
{
    if (m_path.isEmpty())
        return std::nullopt;
    auto items = list();
    if (!items)
        return std::nullopt;
    if (!m_hasBaseline) {
        takeBaseline(*items);
        return std::nullopt;
    }
    QSet<QString> stillThere;
    for (const FolderEntry &e : *items)
        if (m_known.contains(e.path))
            stillThere.insert(e.path);
    m_known = std::move(stillThere);
    return items;
}

std::optional<QList<FolderEntry>> WatchedFolder::list()
{
    QString error;
    auto items = m_list(m_path, &error);
    if (!items) {
        if (!std::exchange(m_listFailing, true))
            DebugLog::write([&] {
                return QStringLiteral("%1: cannot list %2: %3").arg(m_area, ShelfText::escaped(m_path), error);
            });
        return std::nullopt;
    }
    m_listFailing = false;
    return items;
}

void WatchedFolder::takeBaseline(const QList<FolderEntry> &items)
{
    m_known.clear();
    for (const FolderEntry &e : items)
        m_known.insert(e.path);
    m_hasBaseline = true;
    DebugLog::write([&] {
        return QStringLiteral("%1: watching %2, %3 existing items ignored")
            .arg(m_area, ShelfText::escaped(m_path))
            .arg(m_known.size());
    });
}

void WatchedFolder::noteEvents(const QList<FolderEvent> &events)
{
    for (const FolderEvent &e : events) {
        switch (e.kind) {
        case FolderEvent::Kind::created:
            if (!e.isFolder && m_beingWritten.size() < kOpenWritesCap)
                m_beingWritten.insert(e.name);
            break;
        case FolderEvent::Kind::closedAfterWrite:
        case FolderEvent::Kind::movedIn:
        case FolderEvent::Kind::removed:
        case FolderEvent::Kind::movedOut:
            m_beingWritten.remove(e.name);
            break;
        }
    }
    emit changed();
}

void WatchedFolder::back(bool made)
{
    m_beingWritten.clear();
    if (!made) {
        // Moved into place: what it brought is where we start from.
        DebugLog::write([&] {
            return QStringLiteral("%1: %2 is back; what it holds is known").arg(m_area, ShelfText::escaped(m_path));
        });
        m_hasBaseline = false;
        if (const auto items = list())
            takeBaseline(*items);
        return;
    }
    // Made while awaited (a browser or the desktop makes it for its first file): everything in it
    // is new, and what was written before its watch began has no event: look now.
    DebugLog::write([&] {
        return QStringLiteral("%1: %2 was made; everything in it is new").arg(m_area, ShelfText::escaped(m_path));
    });
    takeBaseline({});
    emit changed();
}

void WatchedFolder::setLive(bool live)
{
    DebugLog::write([&] {
        return QStringLiteral("%1: %2 %3")
            .arg(m_area,
                live ? QStringLiteral("watching by events again:")
                     : QStringLiteral("no folder watch to be had, looking on a timer:"),
                ShelfText::escaped(m_path));
    });
    // A close may have been among the events not had.
    if (!live)
        m_beingWritten.clear();
    emit liveChanged(live);
}
