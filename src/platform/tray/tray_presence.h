#pragma once

#include "platform/tray/status_item.h"

#include <QObject>

#include <functional>
#include <optional>

// The desktop's status-notifier watcher: whether it has a host for tray items (at login the app
// may start before the panel), and the items other applications registered with it. We never
// own the watcher's name and never register as a host ourselves: either would pull every later
// icon, ours included, out of the desktop's own tray.
class TrayPresence : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // A watcher runs and says a host is registered (the desktop shows a tray).
    [[nodiscard]] virtual bool isAvailable() const = 0;
    // A watcher runs at all.
    [[nodiscard]] virtual bool hasWatcher() const { return false; }
    // Whether the watcher has been asked once (or there is no bus to ask on): before, the two
    // above say nothing yet.
    [[nodiscard]] virtual bool isSettled() const { return true; }

    // The registered items in the watcher's order, as last read. Items are read and followed
    // only while something follows them (followItems); otherwise the list may be stale.
    [[nodiscard]] virtual QList<StatusItem> items() const { return {}; }
    // Counted: the first follower reads the list and starts following the items' signals, the
    // last one stops that.
    virtual void followItems(bool follow) { Q_UNUSED(follow); }
    // Reads the watcher's list and every item again.
    virtual void rescan() { }

    using MenuDone = std::function<void(std::optional<StatusMenuEntry> root, const QString &error)>;
    // AboutToShow, then GetLayout of the item's menu; an error or no answer within timeoutMs
    // gives no root.
    virtual void fetchMenu(const StatusItem &item, int timeoutMs, MenuDone done)
    {
        Q_UNUSED(item);
        Q_UNUSED(timeoutMs);
        done(std::nullopt, QStringLiteral("no watcher"));
    }
    // The user chose a menu entry: its "clicked" event.
    virtual void clickMenuEntry(const StatusItem &item, int entryId)
    {
        Q_UNUSED(item);
        Q_UNUSED(entryId);
    }
    // Activate, or ContextMenu for an item that is only a menu; done gets the error, if any.
    virtual void activate(
        const StatusItem &item, int x, int y, int timeoutMs, std::function<void(const QString &error)> done)
    {
        Q_UNUSED(item);
        Q_UNUSED(x);
        Q_UNUSED(y);
        Q_UNUSED(timeoutMs);
        done(QStringLiteral("no watcher"));
    }

signals:
    // The first answer came: isSettled() holds from now on.
    void settled();
    void availableChanged(bool available);
    void watcherChanged(bool present);
    void itemsChanged();
};
