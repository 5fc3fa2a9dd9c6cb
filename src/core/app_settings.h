#pragma once

#include "core/dash_tile.h"
#include "core/quick_toggle.h"
#include "core/tab.h"

#include <QList>
#include <QObject>
#include <QSet>

class DefaultsStore;
class LoginItem;

// The one settings store. Each setting is kept under its own key in the defaults store and
// written on every assignment; a missing or mistyped stored value yields the default.
class AppSettings final : public QObject
{
    Q_OBJECT
public:
    enum class Appearance { system, dark, light };
    enum class SettingsTab { general, tools, shortcuts, dashboard, toggles, focus };

    AppSettings(DefaultsStore &defaults, LoginItem &loginItem, QObject *parent = nullptr);
    [[nodiscard]] static AppSettings &shared();

    // The store behind the settings; other subsystems keep their own keys in it too.
    [[nodiscard]] DefaultsStore &defaults() const { return m_defaults; }

#define VELMORA_SETTING(Type, name, Setter)                                                                            \
public:                                                                                                                \
    [[nodiscard]] Type name() const { return m_##name; }                                                              \
    void Setter(Type value);                                                                                           \
                                                                                                                       \
private:                                                                                                               \
    Type m_##name;

    VELMORA_SETTING(double, hoverDelay, setHoverDelay)
    VELMORA_SETTING(bool, simulateNotch, setSimulateNotch)
    VELMORA_SETTING(bool, hideInFullScreen, setHideInFullScreen)
    VELMORA_SETTING(bool, quietDuringCalls, setQuietDuringCalls)
    VELMORA_SETTING(bool, glassPanel, setGlassPanel)
    VELMORA_SETTING(bool, showDock, setShowDock)
    VELMORA_SETTING(bool, addDownloadsToShelf, setAddDownloadsToShelf)
    VELMORA_SETTING(bool, wrappedReminders, setWrappedReminders)
    VELMORA_SETTING(bool, meetingHeadsUp, setMeetingHeadsUp)
    VELMORA_SETTING(int, meetingHeadsUpMinutes, setMeetingHeadsUpMinutes)
    VELMORA_SETTING(bool, addScreenshotsToShelf, setAddScreenshotsToShelf)
    VELMORA_SETTING(qint64, aiBlockTokenBudget, setAiBlockTokenBudget)
    VELMORA_SETTING(bool, aiLiveActivity, setAiLiveActivity)
    VELMORA_SETTING(int, focusMinutes, setFocusMinutes)
    VELMORA_SETTING(int, breakMinutes, setBreakMinutes)
    VELMORA_SETTING(int, longBreakMinutes, setLongBreakMinutes)
    VELMORA_SETTING(int, quickTimerMinutes, setQuickTimerMinutes)
    VELMORA_SETTING(int, customTimerMinutes, setCustomTimerMinutes)
    VELMORA_SETTING(int, workdayStartMinutes, setWorkdayStartMinutes)
    VELMORA_SETTING(int, workdayEndMinutes, setWorkdayEndMinutes)
    VELMORA_SETTING(bool, playSounds, setPlaySounds)
    VELMORA_SETTING(bool, sessionNotifications, setSessionNotifications)
    VELMORA_SETTING(Appearance, appearance, setAppearance)
    VELMORA_SETTING(SettingsTab, settingsTab, setSettingsTab)
    VELMORA_SETTING(QList<DashTile>, dashboardTiles, setDashboardTiles)
    VELMORA_SETTING(QList<QuickToggle>, visibleToggles, setVisibleToggles)
    VELMORA_SETTING(QSet<Tab>, enabledTabs, setEnabledTabs)
    VELMORA_SETTING(bool, launchAtLogin, setLaunchAtLogin)
#undef VELMORA_SETTING

signals:
    void hoverDelayChanged();
    void simulateNotchChanged();
    void hideInFullScreenChanged();
    void quietDuringCallsChanged();
    void glassPanelChanged();
    void showDockChanged();
    void addDownloadsToShelfChanged();
    void wrappedRemindersChanged();
    void meetingHeadsUpChanged();
    void meetingHeadsUpMinutesChanged();
    void addScreenshotsToShelfChanged();
    void aiBlockTokenBudgetChanged();
    void aiLiveActivityChanged();
    void focusMinutesChanged();
    void breakMinutesChanged();
    void longBreakMinutesChanged();
    void quickTimerMinutesChanged();
    void customTimerMinutesChanged();
    void workdayStartMinutesChanged();
    void workdayEndMinutesChanged();
    void playSoundsChanged();
    void sessionNotificationsChanged();
    void appearanceChanged();
    void settingsTabChanged();
    void dashboardTilesChanged();
    void visibleTogglesChanged();
    void enabledTabsChanged();
    void launchAtLoginChanged();

public:
    // Enabled tools in rail order.
    [[nodiscard]] QList<Tab> orderedEnabledTabs() const;
    // Switches one tool on or off: the dashboard and the last enabled tool stay on.
    void setEnabled(Tab tab, bool on);

    [[nodiscard]] static QString appearanceRawValue(Appearance appearance);

private:
    void load();
    void loadEnabledTabs();
    void writeEnabledTabs();

    DefaultsStore &m_defaults;
    LoginItem &m_loginItem;
};
