#pragma once

#include "platform/linux_backend.h"

#include "platform/toggles/toggle_backend.h"

#include <QStringList>

#include <functional>
#include <memory>

class AreaWorker;

// Empties the Trash by the freedesktop rules: the home trash and every mounted volume's
// $top/.Trash/$uid (only under a sticky, real .Trash) and $top/.Trash-$uid, each only when it is
// a real folder owned by the user, as checked on the folder once opened. Entries are deleted
// relative to folders already open; no symbolic link is followed out of a trash, and a trash
// folder that is itself a link is left alone. The deleting runs on the "trash" worker.
class TrashEmptier final : public ToggleBackend
{
    Q_OBJECT
public:
    struct Places
    {
        QString homeTrash; // $XDG_DATA_HOME/Trash
        std::function<QStringList()> volumeTops; // mount points, asked at each run
        uint uid = 0;
    };
    explicit TrashEmptier(Places places, QObject *parent = nullptr);
    ~TrashEmptier() override;
    [[nodiscard]] static Places systemPlaces();

    [[nodiscard]] bool isAvailable() const override { return true; }
    void trigger(const QString &target, Done done) override;

    // The trash folders that exist and may be emptied, on the calling thread.
    [[nodiscard]] static QStringList trashFolders(const Places &places);
    // Empties them on the calling thread; the failures, one line each.
    [[nodiscard]] static QStringList emptyNow(const Places &places);

private:
    Places m_places;
    std::unique_ptr<AreaWorker> m_worker;
};
