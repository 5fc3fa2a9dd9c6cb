#pragma once

#include <QMenu>

#include <functional>

class AppSettings;
class NotchOverlayController;
class TrayIcon;

// The menu of the app's tray item: open the notch, the focus timer, the recap, support,
// updates, settings and quit. Items whose tool is not built in are shown and do nothing.
class MenuContent final : public QMenu
{
    Q_OBJECT
public:
    MenuContent(AppSettings &settings, std::function<NotchOverlayController *()> overlay, QWidget *parent = nullptr);

    [[nodiscard]] QAction *item(const QString &title) const;

private:
    std::function<NotchOverlayController *()> m_overlay;
};

class TrayPresence;

// The app's tray item: shown where the desktop has a tray, and as soon as one appears when the
// app started first (at login the app may start before the panel).
class TrayItem final : public QObject
{
    Q_OBJECT
public:
    // embeddingTray: whether an old-style embedding tray runs now (asked only when the
    // status-notifier host is absent, before Qt is asked, so Qt's own check sees the late host).
    TrayItem(MenuContent *menu, TrayPresence &presence, std::function<bool()> embeddingTray, QObject *parent = nullptr);

    // Null until a tray exists.
    [[nodiscard]] TrayIcon *icon() const { return m_icon; }

private:
    void show();

    MenuContent *m_menu;
    TrayIcon *m_icon = nullptr;
};
