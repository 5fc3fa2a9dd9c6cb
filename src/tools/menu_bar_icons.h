#pragma once

#include "tools/menu_bar_source.h"
#include "tools/viewer_timer.h"

#include <QObject>

#include <functional>
#include <optional>

class Clock;

// The other applications' tray icons, read from the desktop's status-notifier watcher. Hidden
// are the icons the desktop does not show: all of them when the watcher has no host (no tray
// on the panel), else those whose status is "Passive". Icons keep the watcher's order. The list
// is read and followed only while a view shows it (counted viewers), with a rescan every 2 s.
// Opening an icon closes the panel and 0.35 s later shows its menu (or activates it); when the
// item does not answer within 2 s the status says so.
class MenuBarIcons final : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kIntervalMs = 2000;
    static constexpr qint64 kOpenDelayMs = 350;
    static constexpr int kAnswerTimeoutMs = 2000;

    struct Dependencies
    {
        MenuBarSource &source;
        Clock &clock;
    };
    explicit MenuBarIcons(Dependencies deps, QObject *parent = nullptr);
    ~MenuBarIcons() override;

    [[nodiscard]] const QList<MenuBarIcon> &icons() const { return m_icons; }
    // A status-notifier watcher runs.
    [[nodiscard]] bool trusted() const { return m_trusted; }
    [[nodiscard]] const std::optional<QString> &status() const { return m_status; }
    [[nodiscard]] QList<MenuBarIcon> hidden() const;
    [[nodiscard]] QList<MenuBarIcon> visible() const;

    void setActive(bool active);
    [[nodiscard]] int watchers() const { return m_viewers.watchers(); }
    [[nodiscard]] bool isPolling() const { return m_viewers.isRunning(); }

    void refresh();
    // "Look again": asks the watcher for its items again.
    void requestAccess();
    // An icon with nothing behind it (no service) is left alone: the panel stays.
    void open(const MenuBarIcon &icon, const std::function<void()> &collapse);

    // Shows an item's menu (the UI: a menu under the notch) and reports the chosen entry's id,
    // or nothing when it was dismissed.
    std::function<void(const StatusMenuEntry &root, std::function<void(std::optional<int> chosen)> done)> showMenu;
    // Where an activated item may show its window, in screen pixels.
    std::function<std::pair<int, int>()> anchor;

    // The rules, as pure functions.
    [[nodiscard]] static QString displayName(const QString &name);
    [[nodiscard]] static QList<MenuBarIcon> fromItems(const QList<StatusItem> &items, bool hostRegistered);

signals:
    void changed();

private:
    void performOpen(const MenuBarIcon &icon);
    void failOpen(const MenuBarIcon &icon, quint64 attempt);
    void setStatus(std::optional<QString> status);

    Dependencies m_deps;
    QList<MenuBarIcon> m_icons;
    bool m_trusted = false;
    std::optional<QString> m_status;
    ViewerTimer m_viewers;
    quint64 m_openAttempt = 0;
};
