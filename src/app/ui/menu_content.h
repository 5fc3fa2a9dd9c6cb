#pragma once

#include <QColor>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <optional>

class AppSettings;
class NotchOverlayController;
class TrayIcon;
struct ShellActions;

// The menu of the app's tray item: open the notch, the focus timer, the recap, support,
// updates, settings and quit. Items whose tool is not built in are shown and do nothing.
class MenuContent final : public QMenu
{
    Q_OBJECT
public:
    // The items carry out the shell's actions; "Open notch" opens the overlay, when there is one.
    MenuContent(
        AppSettings &settings, NotchOverlayController *overlay, const ShellActions &actions, QWidget *parent = nullptr);

    [[nodiscard]] QAction *item(const QString &title) const;

protected:
    void showEvent(QShowEvent *event) override;
    // An open menu holds the keyboard: the shortcuts it shows beside its items work while it does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<NotchOverlayController> m_overlay;
};

class TrayPresence;

// What the app knows of the tray its item shows in.
struct TrayLook
{
    // Whether an old-style embedding tray runs now (asked only when the status-notifier host is
    // absent, before Qt is asked, so Qt's own check sees the late host).
    std::function<bool()> embeddingTray;
    // The colour the embedding tray asks its icons to be drawn in, when it names one.
    std::function<std::optional<QColor>()> embeddingTrayColor;
    // Makes the app's own item for a status-notifier host, on the app's session connection,
    // which follows a bus that came back. None: Qt's item for either kind of tray, whose kind
    // Qt decides once per run.
    std::function<TrayIcon *(const QIcon &icon, const QString &toolTip, QMenu *menu, QObject *parent)> notifierItem;
};

// The app's tray item: shown where the desktop has a tray, and as soon as one of either kind
// appears when the app started first (at login the app may start before the panel). A tray
// that is replaced, a status-notifier watcher that starts again (also on a session bus that came
// back), takes the item again. With its own status-notifier item the item goes to the host
// where there is one, else to the embedding tray, and moves when that changes. Its symbol is
// drawn in the tray's colours: an embedding tray's own, else the desktop's text colour, as other
// toolkits draw theirs; a status-notifier host is given the name of a symbolic icon it can
// colour itself.
class TrayItem final : public QObject
{
    Q_OBJECT
public:
    // The symbolic icon's name in the icon theme.
    static constexpr const char *kSymbolicIconName = "com.halvardon.Velmora-symbolic";

    TrayItem(MenuContent *menu, TrayPresence &presence, TrayLook look, QObject *parent = nullptr);

    // Null until a tray exists.
    [[nodiscard]] TrayIcon *icon() const { return m_icon; }
    // The tray, or its colours, changed: the symbol is drawn again in the colours it asks now.
    void refreshLook();
    // An embedding tray came, went or changed its colours: the item shows in the one that came.
    void embeddingTrayChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showAtStart();
    // Shows the item when a tray of either kind is there; whether one is shown now.
    bool showWhereATrayIs();
    void showOnceATrayIsThere();
    void registerAgain();
    // The item moves to the kind of tray there now, when that is another than the one it is in.
    void moveToTheTrayThere();
    void show();
    [[nodiscard]] QIcon currentIcon();

    MenuContent *m_menu;
    TrayPresence &m_presence;
    TrayLook m_look;
    TrayIcon *m_icon = nullptr;
    bool m_viaNotifier = false;
    bool m_embeddingTray = false; // as last asked
    bool m_watcherRestarted = false; // the watcher the item registered with ended since
    QColor m_drawnIn;
};
