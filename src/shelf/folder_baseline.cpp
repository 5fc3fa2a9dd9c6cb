#include "shelf/folder_baseline.h"

#include "core/debug_log.h"
#include "shelf/shelf_text.h"

std::optional<QList<FolderEntry>> FolderBaseline::list(const Lister &lister, const QString &folder)
{
    QString error;
    auto items = lister(folder, &error);
    if (!items) {
        if (!m_failing)
            DebugLog::write([&] {
                return QStringLiteral("%1: cannot list %2: %3").arg(m_area, ShelfText::escaped(folder), error);
            });
        m_failing = true;
        return std::nullopt;
    }
    m_failing = false;
    return items;
}

bool FolderBaseline::take(const Lister &lister, const QString &folder)
{
    const auto items = list(lister, folder);
    if (!items)
        return false;
    known.clear();
    for (const FolderEntry &e : *items)
        known.insert(e.path);
    taken(folder);
    return true;
}

void FolderBaseline::takeEmpty(const QString &folder)
{
    known.clear();
    taken(folder);
}

void FolderBaseline::taken(const QString &folder)
{
    m_taken = true;
    DebugLog::write([&] {
        return QStringLiteral("%1: watching %2, %3 existing items ignored")
            .arg(m_area, ShelfText::escaped(folder))
            .arg(known.size());
    });
}

void FolderBaseline::reset()
{
    known.clear();
    m_taken = false;
    m_failing = false;
}

void noteOpenWrites(QSet<QString> &beingWritten, const QList<FolderEvent> &events)
{
    constexpr qsizetype kCap = 4096;
    for (const FolderEvent &e : events) {
        switch (e.kind) {
        case FolderEvent::Kind::created:
            if (!e.isFolder && beingWritten.size() < kCap)
                beingWritten.insert(e.name);
            break;
        case FolderEvent::Kind::closedAfterWrite:
        case FolderEvent::Kind::movedIn:
        case FolderEvent::Kind::removed:
        case FolderEvent::Kind::movedOut:
            beingWritten.remove(e.name);
            break;
        }
    }
}
