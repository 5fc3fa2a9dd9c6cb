#pragma once

#include "core/dash_tile.h"
#include "core/quick_toggle.h"
#include "core/tab.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QVariant>

class DefaultsStore;
class LoginItem;

// Every setting, declared once: property, setter, type, key, default, where it is kept, and what an
// assignment announces to the shell. Loading, saving, the change signals, the announcement and the
// generic table below all come from this list, so adding a setting is adding one line here (a type
// not yet in the list also needs its reader and writer in app_settings.cpp).
// Kept: `defaults` (under its key in the defaults store), `runOnly` (this run only), `loginItem`.
// A missing or mistyped stored value yields the default. Every line ends in a backslash; the list
// ends at the blank line.
#define VELMORA_SETTINGS(X)                                                                                            \
    X(settingsTab, setSettingsTab, SettingsTab, "settingsTab", SettingsTab::general, runOnly, nothing)                 \
    X(hoverDelay, setHoverDelay, double, "hoverDelay", 0.2, defaults, nothing)                                         \
    X(simulateNotch, setSimulateNotch, bool, "simulateNotch", true, defaults, geometry)                                \
    X(hideInFullScreen, setHideInFullScreen, bool, "hideInFullScreen", false, defaults, geometry)                      \
    X(quietDuringCalls, setQuietDuringCalls, bool, "quietDuringCalls", true, defaults, nothing)                        \
    X(appearance, setAppearance, Appearance, "appearance", Appearance::system, defaults, appearance)                   \
    X(glassPanel, setGlassPanel, bool, "glassPanel", false, defaults, nothing)                                         \
    X(showDock, setShowDock, bool, "showDock", true, defaults, nothing)                                                \
    X(addDownloadsToShelf, setAddDownloadsToShelf, bool, "addDownloadsToShelf", true, defaults, nothing)               \
    X(wrappedReminders, setWrappedReminders, bool, "wrappedReminders", true, defaults, nothing)                        \
    X(dashboardTiles, setDashboardTiles, QList<DashTile>, "dashboardTiles", DashTiles::defaultLayout(), defaults,      \
        nothing)                                                                                                       \
    X(meetingHeadsUp, setMeetingHeadsUp, bool, "meetingHeadsUp", true, defaults, nothing)                              \
    X(meetingHeadsUpMinutes, setMeetingHeadsUpMinutes, int, "meetingHeadsUpMinutes", 5, defaults, nothing)             \
    X(addScreenshotsToShelf, setAddScreenshotsToShelf, bool, "addScreenshotsToShelf", true, defaults,                  \
        screenshotWatcher)                                                                                             \
    X(aiBlockTokenBudget, setAiBlockTokenBudget, qint64, "aiBlockTokenBudget", 0, defaults, nothing)                   \
    X(aiLiveActivity, setAiLiveActivity, bool, "aiLiveActivity", true, defaults, nothing)                              \
    X(focusMinutes, setFocusMinutes, int, "focusMinutes", 25, defaults, nothing)                                       \
    X(breakMinutes, setBreakMinutes, int, "breakMinutes", 5, defaults, nothing)                                        \
    X(longBreakMinutes, setLongBreakMinutes, int, "longBreakMinutes", 15, defaults, nothing)                           \
    X(quickTimerMinutes, setQuickTimerMinutes, int, "quickTimerMinutes", 5, defaults, nothing)                         \
    X(customTimerMinutes, setCustomTimerMinutes, int, "customTimerMinutes", 5, defaults, nothing)                      \
    X(workdayStartMinutes, setWorkdayStartMinutes, int, "workdayStart", 540, defaults, nothing)                        \
    X(workdayEndMinutes, setWorkdayEndMinutes, int, "workdayEnd", 1080, defaults, nothing)                             \
    X(playSounds, setPlaySounds, bool, "playSounds", true, defaults, nothing)                                          \
    X(sessionNotifications, setSessionNotifications, bool, "sessionNotifications", true, defaults, nothing)            \
    X(launchAtLogin, setLaunchAtLogin, bool, "launchAtLogin", false, loginItem, nothing)                               \
    X(visibleToggles, setVisibleToggles, QList<QuickToggle>, "visibleToggles", QuickToggleNames::defaultVisible(),     \
        defaults, nothing)                                                                                             \
    X(enabledTabs, setEnabledTabs, QSet<Tab>, "enabledTabs", allTabs(), defaults, nothing)

// One property per setting: a getter, a setter and a change signal, emitted only on a real change.
#define VELMORA_DECLARE_SETTING(name, Setter, Type, ...)                                                               \
    Q_PROPERTY(Type name READ name WRITE Setter NOTIFY name##Changed)                                                  \
public:                                                                                                                \
    [[nodiscard]] Type name() const                                                                                    \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    void Setter(Type value);                                                                                           \
    Q_SIGNAL void name##Changed();                                                                                     \
                                                                                                                       \
private:                                                                                                               \
    Type m_##name {};

// The one settings store. Each setting is kept under its own key in the defaults store and
// written on every assignment.
class AppSettings final : public QObject
{
    Q_OBJECT
public:
    enum class Appearance { system, dark, light };
    Q_ENUM(Appearance)
    enum class SettingsTab { general, tools, shortcuts, dashboard, toggles, focus };
    Q_ENUM(SettingsTab)

    enum class Kept { defaults, runOnly, loginItem };
    // What an assignment announces, changed or not.
    enum class Announce { nothing, geometry, appearance, screenshotWatcher };

    // One row of the table, for code that walks every setting (the settings window, tests).
    struct Setting
    {
        const char *name; // the property
        QString key; // the key in the defaults store; also names the setting in value() and setValue()
        QMetaType type;
        QVariant fallback;
        Kept kept;
        Announce announce;
    };

    AppSettings(DefaultsStore &defaults, LoginItem &loginItem, QObject *parent = nullptr);

    // The store behind the settings; other subsystems keep their own keys in it too.
    [[nodiscard]] DefaultsStore &defaults() const { return m_defaults; }

    // The values a number setting can take, as its control offers them: a range, optionally a
    // step the value snaps to (a slider) or a short list of choices (a picker). A stored value
    // outside them loads as the nearest one inside, so the control shows what the app uses.
    struct Limits
    {
        double minimum;
        double maximum;
        double step = 1;
        bool snapsToStep = false;
        QList<double> choices = {};
    };

    // Every setting, in declaration order.
    [[nodiscard]] static const QList<Setting> &settings();
    // The limits of a number setting by key; null for settings that take any value of their type.
    [[nodiscard]] static const Limits *limits(const QString &key);
    [[nodiscard]] static const Setting *setting(const QString &key);
    // The current value; invalid for an unknown key.
    [[nodiscard]] QVariant value(const QString &key) const;
    // Assigns like the typed setter. False for an unknown key or a value that is not of the
    // setting's type (a number of another type is taken when it converts without loss).
    bool setValue(const QString &key, const QVariant &value);

signals:
    // After any setting's own change signal.
    void settingChanged(const QString &key);
    // After each assignment of launchAtLogin: empty when the login item took the change, else
    // why it did not.
    void loginItemApplied(const QString &error);
    // After each assignment of a setting that shapes the notch (the drawn notch, full-screen hiding).
    void notchGeometryChanged();
    // After each assignment of a setting the panel's look follows.
    void panelAppearanceChanged();
    // After each assignment of a screenshot setting, once the assignment has returned.
    void screenshotSettingsChanged();

private:
    enum class Key {
#define VELMORA_SETTING_KEY(name, ...) name,
        VELMORA_SETTINGS(VELMORA_SETTING_KEY)
#undef VELMORA_SETTING_KEY
    };

    [[nodiscard]] static QSet<Tab> allTabs();

    template <Kept kept, typename T> void assign(Key key, T &member, T value, void (AppSettings::*changed)());
    template <Kept kept, typename T> void load(Key key, T &member, const T &fallback);
    // The value within the setting's limits.
    template <typename T> static T fitted(Key key, T value);

    VELMORA_SETTINGS(VELMORA_DECLARE_SETTING)

public:
    // Enabled tools in rail order.
    [[nodiscard]] QList<Tab> orderedEnabledTabs() const;
    // Switches one tool on or off: the dashboard and the last enabled tool stay on.
    void setEnabled(Tab tab, bool on);

    [[nodiscard]] static QString appearanceRawValue(Appearance appearance);

private:
    void load();
    void migrateEnabledTabs();
    void applyLoginItem(bool wanted);
    void announce(Announce what);

    DefaultsStore &m_defaults;
    LoginItem &m_loginItem;
};
