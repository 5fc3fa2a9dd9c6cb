#pragma once

#include "platform/tray/status_item.h"

#include <QObject>
#include <QRectF>

#include <functional>
#include <optional>

class TrayPresence;

// Another application's tray icon as the tray-icons page shows it.
struct MenuBarIcon
{
    QString id; // the item's Id (else its name), "#", its index within its application, "#", label
    qint32 pid = 0; // 0: not known
    QString appName; // the name with the marker suffixes dropped
    QString label;
    QRectF frame; // tray items carry no position: empty
    bool isHidden = false;
    // Where the item lives and what it looks like; no service: nothing stands behind the icon
    // (a demo's), so it never opens.
    QString service;
    QString path;
    QString iconName;
    QString iconThemePath;
    QList<StatusItemPixels> pixmaps;
    // Our own symbol (components' icon table) for a theme that lacks iconName.
    QString fallbackSymbol;
    friend bool operator==(const MenuBarIcon &, const MenuBarIcon &) = default;
};

// Where the tray-icons page's icons come from, and the items behind them. changed() tells that
// the watcher, its host or its items may differ now.
class MenuBarSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // A status-notifier watcher runs: its list can be trusted.
    [[nodiscard]] virtual bool hasWatcher() const = 0;
    // The icons in the watcher's order, as last read.
    [[nodiscard]] virtual QList<MenuBarIcon> icons() const = 0;
    // Counted: the icons are read and followed only while someone follows them.
    virtual void follow(bool on) { Q_UNUSED(on); }
    // Reads the list again.
    virtual void rescan() { }

    // The registered item behind an icon, if it is still there.
    [[nodiscard]] virtual std::optional<StatusItem> item(const MenuBarIcon &icon) const
    {
        Q_UNUSED(icon);
        return std::nullopt;
    }
    using MenuDone = std::function<void(std::optional<StatusMenuEntry> root, const QString &error)>;
    virtual void fetchMenu(const StatusItem &item, int timeoutMs, MenuDone done);
    virtual void clickMenuEntry(const StatusItem &item, int entryId);
    virtual void activate(
        const StatusItem &item, int x, int y, int timeoutMs, std::function<void(const QString &error)> done);

signals:
    void changed();
};

// The desktop's status-notifier watcher's icons.
class TrayMenuBarSource final : public MenuBarSource
{
    Q_OBJECT
public:
    explicit TrayMenuBarSource(TrayPresence &tray, QObject *parent = nullptr);

    [[nodiscard]] bool hasWatcher() const override;
    [[nodiscard]] QList<MenuBarIcon> icons() const override;
    void follow(bool on) override;
    void rescan() override;
    [[nodiscard]] std::optional<StatusItem> item(const MenuBarIcon &icon) const override;
    void fetchMenu(const StatusItem &item, int timeoutMs, MenuDone done) override;
    void clickMenuEntry(const StatusItem &item, int entryId) override;
    void activate(
        const StatusItem &item, int x, int y, int timeoutMs, std::function<void(const QString &error)> done) override;

private:
    TrayPresence &m_tray;
};
