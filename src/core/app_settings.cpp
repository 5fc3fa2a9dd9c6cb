#include "core/app_settings.h"

#include "core/debug_log.h"
#include "core/demo_mode.h"
#include "core/notification_names.h"
#include "platform/autostart/login_item.h"
#include "platform/bus/app_bus.h"
#include "platform/defaults/json_file_defaults_store.h"

#include <QJsonArray>
#include <QMetaObject>

#include <algorithm>
#include <cstdio>

namespace {

const QStringList kIntroductions = {QStringLiteral("introduced.game"), QStringLiteral("introduced.menuBar"),
                                    QStringLiteral("introduced.devServers")};
const QList<Tab> kIntroducedTabs = {Tab::game, Tab::menuBar, Tab::devServers};

QSet<Tab> allTabs()
{
    const QList<Tab> &tabs = Tabs::all();
    return QSet<Tab>(tabs.begin(), tabs.end());
}

QJsonArray toArray(const QStringList &strings)
{
    QJsonArray array;
    for (const QString &s : strings)
        array.append(s);
    return array;
}

std::optional<AppSettings::Appearance> appearanceFrom(const QString &raw)
{
    if (raw == QLatin1String("system"))
        return AppSettings::Appearance::system;
    if (raw == QLatin1String("dark"))
        return AppSettings::Appearance::dark;
    if (raw == QLatin1String("light"))
        return AppSettings::Appearance::light;
    return std::nullopt;
}

} // namespace

AppSettings::AppSettings(DefaultsStore &defaults, LoginItem &loginItem, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_loginItem(loginItem)
{
    load();
}

AppSettings &AppSettings::shared()
{
    static auto *instance = [] {
        auto *store = new JsonFileDefaultsStore(JsonFileDefaultsStore::defaultPath());
        if (!store->loadWarning().isEmpty())
            DebugLog::write(store->loadWarning());
        store->setReadOnly(store->isReadOnly() || DemoMode::isOn());
        static XdgAutostartLoginItem loginItem;
        return new AppSettings(*store, loginItem);
    }();
    return *instance;
}

QString AppSettings::appearanceRawValue(Appearance appearance)
{
    switch (appearance) {
    case Appearance::system:
        return QStringLiteral("system");
    case Appearance::dark:
        return QStringLiteral("dark");
    case Appearance::light:
        return QStringLiteral("light");
    }
    return QStringLiteral("system");
}

void AppSettings::load()
{
    const DefaultsStore &d = m_defaults;
    m_settingsTab = SettingsTab::general;
    m_hoverDelay = d.doubleValue(QStringLiteral("hoverDelay"), 0.2);
    m_simulateNotch = d.boolValue(QStringLiteral("simulateNotch"), true);
    m_hideInFullScreen = d.boolValue(QStringLiteral("hideInFullScreen"), false);
    m_quietDuringCalls = d.boolValue(QStringLiteral("quietDuringCalls"), true);
    m_glassPanel = d.boolValue(QStringLiteral("glassPanel"), false);
    m_showDock = d.boolValue(QStringLiteral("showDock"), true);
    m_addDownloadsToShelf = d.boolValue(QStringLiteral("addDownloadsToShelf"), true);
    m_wrappedReminders = d.boolValue(QStringLiteral("wrappedReminders"), true);
    m_meetingHeadsUp = d.boolValue(QStringLiteral("meetingHeadsUp"), true);
    m_meetingHeadsUpMinutes = int(d.intValue(QStringLiteral("meetingHeadsUpMinutes"), 5));
    m_addScreenshotsToShelf = d.boolValue(QStringLiteral("addScreenshotsToShelf"), true);
    m_aiBlockTokenBudget = d.intValue(QStringLiteral("aiBlockTokenBudget"), 0);
    m_aiLiveActivity = d.boolValue(QStringLiteral("aiLiveActivity"), true);
    m_focusMinutes = int(d.intValue(QStringLiteral("focusMinutes"), 25));
    m_breakMinutes = int(d.intValue(QStringLiteral("breakMinutes"), 5));
    m_longBreakMinutes = int(d.intValue(QStringLiteral("longBreakMinutes"), 15));
    m_quickTimerMinutes = int(d.intValue(QStringLiteral("quickTimerMinutes"), 5));
    m_customTimerMinutes = int(d.intValue(QStringLiteral("customTimerMinutes"), 5));
    m_workdayStartMinutes = int(d.intValue(QStringLiteral("workdayStart"), 540));
    m_workdayEndMinutes = int(d.intValue(QStringLiteral("workdayEnd"), 1080));
    m_playSounds = d.boolValue(QStringLiteral("playSounds"), true);
    m_sessionNotifications = d.boolValue(QStringLiteral("sessionNotifications"), true);

    m_appearance = appearanceFrom(d.stringValue(QStringLiteral("appearance"))).value_or(Appearance::system);

    QList<DashTile> tiles;
    for (const QString &raw : d.stringList(QStringLiteral("dashboardTiles")).value_or(QStringList{}))
        if (auto tile = DashTiles::fromRawValue(raw))
            tiles << *tile;
    m_dashboardTiles = DashTiles::normalized(tiles);

    m_visibleToggles.clear();
    for (const QString &raw : d.stringList(QStringLiteral("visibleToggles")).value_or(QStringList{}))
        if (auto toggle = QuickToggleNames::fromRawValue(raw))
            m_visibleToggles << *toggle;
    if (m_visibleToggles.isEmpty())
        m_visibleToggles = QuickToggleNames::defaultVisible();

    m_launchAtLogin = m_loginItem.isEnabled();
    loadEnabledTabs();
}

void AppSettings::loadEnabledTabs()
{
    const auto stored = m_defaults.stringList(QStringLiteral("enabledTabs"));
    if (!stored) {
        m_enabledTabs = allTabs();
        return;
    }
    m_enabledTabs.clear();
    for (const QString &raw : *stored)
        if (auto tab = Tabs::fromRawValue(raw))
            m_enabledTabs.insert(*tab);
    for (Tab forced : {Tab::dashboard, Tab::support, Tab::aiUsage, Tab::calc})
        m_enabledTabs.insert(forced);
    for (int i = 0; i < kIntroductions.size(); ++i) {
        if (m_defaults.boolValue(kIntroductions.at(i), false))
            continue;
        m_enabledTabs.insert(kIntroducedTabs.at(i));
        writeEnabledTabs();
        m_defaults.setValue(kIntroductions.at(i), true);
    }
    if (m_enabledTabs.isEmpty())
        m_enabledTabs = allTabs();
}

void AppSettings::writeEnabledTabs()
{
    QStringList raw;
    for (Tab tab : m_enabledTabs)
        raw << Tabs::rawValue(tab);
    std::sort(raw.begin(), raw.end());
    m_defaults.setValue(QStringLiteral("enabledTabs"), toArray(raw));
}

#define VELMORA_SIMPLE_SETTER(Type, name, Setter, key, JsonType)                                                       \
    void AppSettings::Setter(Type value)                                                                               \
    {                                                                                                                  \
        const bool changed = !(m_##name == value);                                                                     \
        m_##name = value;                                                                                              \
        if (changed)                                                                                                   \
            emit name##Changed();                                                                                      \
        m_defaults.setValue(QStringLiteral(key), JsonType(value));                                                     \
    }

VELMORA_SIMPLE_SETTER(double, hoverDelay, setHoverDelay, "hoverDelay", double)
VELMORA_SIMPLE_SETTER(bool, quietDuringCalls, setQuietDuringCalls, "quietDuringCalls", bool)
VELMORA_SIMPLE_SETTER(bool, glassPanel, setGlassPanel, "glassPanel", bool)
VELMORA_SIMPLE_SETTER(bool, showDock, setShowDock, "showDock", bool)
VELMORA_SIMPLE_SETTER(bool, addDownloadsToShelf, setAddDownloadsToShelf, "addDownloadsToShelf", bool)
VELMORA_SIMPLE_SETTER(bool, wrappedReminders, setWrappedReminders, "wrappedReminders", bool)
VELMORA_SIMPLE_SETTER(bool, meetingHeadsUp, setMeetingHeadsUp, "meetingHeadsUp", bool)
VELMORA_SIMPLE_SETTER(int, meetingHeadsUpMinutes, setMeetingHeadsUpMinutes, "meetingHeadsUpMinutes", double)
VELMORA_SIMPLE_SETTER(qint64, aiBlockTokenBudget, setAiBlockTokenBudget, "aiBlockTokenBudget", double)
VELMORA_SIMPLE_SETTER(bool, aiLiveActivity, setAiLiveActivity, "aiLiveActivity", bool)
VELMORA_SIMPLE_SETTER(int, focusMinutes, setFocusMinutes, "focusMinutes", double)
VELMORA_SIMPLE_SETTER(int, breakMinutes, setBreakMinutes, "breakMinutes", double)
VELMORA_SIMPLE_SETTER(int, longBreakMinutes, setLongBreakMinutes, "longBreakMinutes", double)
VELMORA_SIMPLE_SETTER(int, quickTimerMinutes, setQuickTimerMinutes, "quickTimerMinutes", double)
VELMORA_SIMPLE_SETTER(int, customTimerMinutes, setCustomTimerMinutes, "customTimerMinutes", double)
VELMORA_SIMPLE_SETTER(int, workdayStartMinutes, setWorkdayStartMinutes, "workdayStart", double)
VELMORA_SIMPLE_SETTER(int, workdayEndMinutes, setWorkdayEndMinutes, "workdayEnd", double)
VELMORA_SIMPLE_SETTER(bool, playSounds, setPlaySounds, "playSounds", bool)
VELMORA_SIMPLE_SETTER(bool, sessionNotifications, setSessionNotifications, "sessionNotifications", bool)
#undef VELMORA_SIMPLE_SETTER

void AppSettings::setSimulateNotch(bool value)
{
    const bool changed = m_simulateNotch != value;
    m_simulateNotch = value;
    if (changed)
        emit simulateNotchChanged();
    m_defaults.setValue(QStringLiteral("simulateNotch"), value);
    AppBus::instance().post(NotificationNames::notchGeometrySettingsChanged);
}

void AppSettings::setHideInFullScreen(bool value)
{
    const bool changed = m_hideInFullScreen != value;
    m_hideInFullScreen = value;
    if (changed)
        emit hideInFullScreenChanged();
    m_defaults.setValue(QStringLiteral("hideInFullScreen"), value);
    AppBus::instance().post(NotificationNames::notchGeometrySettingsChanged);
}

void AppSettings::setAppearance(Appearance value)
{
    const bool changed = m_appearance != value;
    m_appearance = value;
    if (changed)
        emit appearanceChanged();
    m_defaults.setValue(QStringLiteral("appearance"), appearanceRawValue(value));
    AppBus::instance().post(NotificationNames::appearanceChanged);
}

void AppSettings::setAddScreenshotsToShelf(bool value)
{
    const bool changed = m_addScreenshotsToShelf != value;
    m_addScreenshotsToShelf = value;
    if (changed)
        emit addScreenshotsToShelfChanged();
    m_defaults.setValue(QStringLiteral("addScreenshotsToShelf"), value);
    // The watcher re-reads the setting after the assignment has returned.
    QMetaObject::invokeMethod(
        this, [] { AppBus::instance().post(NotificationNames::screenshotWatcherApply); }, Qt::QueuedConnection);
}

void AppSettings::setSettingsTab(SettingsTab value)
{
    if (m_settingsTab == value)
        return;
    m_settingsTab = value;
    emit settingsTabChanged();
}

void AppSettings::setDashboardTiles(QList<DashTile> value)
{
    const QList<DashTile> normalized = DashTiles::normalized(value);
    const bool changed = m_dashboardTiles != normalized;
    m_dashboardTiles = normalized;
    if (changed)
        emit dashboardTilesChanged();
    QStringList raw;
    for (DashTile t : normalized)
        raw << DashTiles::rawValue(t);
    m_defaults.setValue(QStringLiteral("dashboardTiles"), toArray(raw));
}

void AppSettings::setVisibleToggles(QList<QuickToggle> value)
{
    const bool changed = m_visibleToggles != value;
    m_visibleToggles = value;
    if (changed)
        emit visibleTogglesChanged();
    QStringList raw;
    for (QuickToggle t : value)
        raw << QuickToggleNames::rawValue(t);
    m_defaults.setValue(QStringLiteral("visibleToggles"), toArray(raw));
}

void AppSettings::setEnabledTabs(QSet<Tab> value)
{
    const bool changed = m_enabledTabs != value;
    m_enabledTabs = std::move(value);
    if (changed)
        emit enabledTabsChanged();
    writeEnabledTabs();
}

void AppSettings::setLaunchAtLogin(bool value)
{
    const bool changed = m_launchAtLogin != value;
    m_launchAtLogin = value;
    if (changed)
        emit launchAtLoginChanged();
    const Result<> result = m_loginItem.setEnabled(value);
    if (result)
        return;
    const QString message = QStringLiteral("Launch at login change failed: ") + result.error();
    std::fprintf(stderr, "warning: %s\n", qPrintable(message));
    DebugLog::write(QStringLiteral("settings: ") + message);
    // Show what really is the case, without trying the change again.
    const bool actual = m_loginItem.isEnabled();
    if (actual != m_launchAtLogin) {
        m_launchAtLogin = actual;
        emit launchAtLoginChanged();
    }
}

QList<Tab> AppSettings::orderedEnabledTabs() const
{
    QList<Tab> out;
    for (Tab tab : Tabs::all())
        if (m_enabledTabs.contains(tab))
            out << tab;
    return out;
}

void AppSettings::setEnabled(Tab tab, bool on)
{
    if (tab == Tab::dashboard && !on)
        return;
    if (!on && m_enabledTabs.size() < 2)
        return;
    QSet<Tab> next = m_enabledTabs;
    if (on)
        next.insert(tab);
    else
        next.remove(tab);
    setEnabledTabs(next);
}
