#include "tools/menu_bar_source.h"

#include "platform/tray/tray_presence.h"
#include "tools/menu_bar_icons.h"

void MenuBarSource::fetchMenu(const StatusItem &item, int timeoutMs, MenuDone done)
{
    Q_UNUSED(item);
    Q_UNUSED(timeoutMs);
    done(std::nullopt, QStringLiteral("no item"));
}

void MenuBarSource::clickMenuEntry(const StatusItem &item, int entryId)
{
    Q_UNUSED(item);
    Q_UNUSED(entryId);
}

void MenuBarSource::activate(
    const StatusItem &item, int x, int y, int timeoutMs, std::function<void(const QString &error)> done)
{
    Q_UNUSED(item);
    Q_UNUSED(x);
    Q_UNUSED(y);
    Q_UNUSED(timeoutMs);
    done(QStringLiteral("no item"));
}

TrayMenuBarSource::TrayMenuBarSource(TrayPresence &tray, QObject *parent)
    : MenuBarSource(parent)
    , m_tray(tray)
{
    connect(&m_tray, &TrayPresence::itemsChanged, this, &MenuBarSource::changed);
    connect(&m_tray, &TrayPresence::watcherChanged, this, &MenuBarSource::changed);
    connect(&m_tray, &TrayPresence::availableChanged, this, &MenuBarSource::changed);
}

bool TrayMenuBarSource::hasWatcher() const
{
    return m_tray.hasWatcher();
}

QList<MenuBarIcon> TrayMenuBarSource::icons() const
{
    return MenuBarIcons::fromItems(m_tray.items(), m_tray.isAvailable());
}

void TrayMenuBarSource::follow(bool on)
{
    m_tray.followItems(on);
}

void TrayMenuBarSource::rescan()
{
    m_tray.rescan();
}

std::optional<StatusItem> TrayMenuBarSource::item(const MenuBarIcon &icon) const
{
    std::optional<StatusItem> found;
    for (const StatusItem &candidate : m_tray.items())
        if (candidate.service == icon.service && candidate.path == icon.path)
            found = candidate;
    return found;
}

void TrayMenuBarSource::fetchMenu(const StatusItem &item, int timeoutMs, MenuDone done)
{
    m_tray.fetchMenu(item, timeoutMs, std::move(done));
}

void TrayMenuBarSource::clickMenuEntry(const StatusItem &item, int entryId)
{
    m_tray.clickMenuEntry(item, entryId);
}

void TrayMenuBarSource::activate(
    const StatusItem &item, int x, int y, int timeoutMs, std::function<void(const QString &error)> done)
{
    m_tray.activate(item, x, y, timeoutMs, std::move(done));
}
