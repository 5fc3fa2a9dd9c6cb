#pragma once

#include "platform/tray/tray_presence.h"

#include <QStringList>

// A tray that comes and goes, and items that open, when a test says so.
class FakeTrayPresence final : public TrayPresence
{
    Q_OBJECT
public:
    using TrayPresence::TrayPresence;

    [[nodiscard]] bool isAvailable() const override { return m_available; }
    void setAvailable(bool available)
    {
        if (available == m_available)
            return;
        m_available = available;
        Q_EMIT availableChanged(available);
    }
    [[nodiscard]] bool hasWatcher() const override { return m_watcher; }
    [[nodiscard]] bool isSettled() const override { return m_settled; }
    // Not settled until settle(): the first answer has not come.
    void unsettle() { m_settled = false; }
    void settle()
    {
        m_settled = true;
        Q_EMIT settled();
    }
    void setWatcher(bool present)
    {
        m_watcher = present;
        Q_EMIT watcherChanged(present);
    }

    [[nodiscard]] QList<StatusItem> items() const override { return m_items; }
    void setItems(QList<StatusItem> items)
    {
        m_items = std::move(items);
        Q_EMIT itemsChanged();
    }
    void followItems(bool follow) override { followers += follow ? 1 : -1; }
    void rescan() override { ++rescans; }

    // What fetchMenu answers; nothing: it never answers (a hung item).
    std::optional<StatusMenuEntry> menu;
    QString menuError;
    bool menuAnswers = true;
    QString activateError;
    // "menu <service>", "click <service> <id>", "activate <service>", in order.
    QStringList calls;
    int followers = 0;
    int rescans = 0;

    void fetchMenu(const StatusItem &item, int, MenuDone done) override
    {
        calls << QStringLiteral("menu ") + item.service;
        if (menuAnswers)
            done(menu, menuError);
    }
    void clickMenuEntry(const StatusItem &item, int entryId) override
    {
        calls << QStringLiteral("click %1 %2").arg(item.service).arg(entryId);
    }
    void activate(const StatusItem &item, int, int, int, std::function<void(const QString &)> done) override
    {
        calls << QStringLiteral("activate ") + item.service;
        done(activateError);
    }

private:
    bool m_available = false;
    bool m_watcher = false;
    bool m_settled = true;
    QList<StatusItem> m_items;
};
