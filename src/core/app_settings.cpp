#include "core/app_settings.h"

#include "core/debug_log.h"
#include "core/enum_table.h"
#include "platform/autostart/login_item.h"
#include "platform/defaults/defaults_store.h"

#include <QHash>
#include <QJsonArray>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

namespace {

const QStringList kIntroductions = {
    QStringLiteral("introduced.game"), QStringLiteral("introduced.menuBar"), QStringLiteral("introduced.devServers")};
const QList<Tab> kIntroducedTabs = {Tab::game, Tab::menuBar, Tab::devServers};

QJsonArray toArray(const QStringList &strings)
{
    QJsonArray array;
    for (const QString &s : strings)
        array.append(s);
    return array;
}

struct AppearanceInfo
{
    AppSettings::Appearance value;
    const char *raw;
};

constexpr EnumTable kAppearances {std::to_array<AppearanceInfo>({
    {AppSettings::Appearance::system, "system"},
    {AppSettings::Appearance::dark, "dark"},
    {AppSettings::Appearance::light, "light"},
})};
static_assert(kAppearances.inDeclarationOrder());

// How each type is read from and written to the defaults store. A reader never fails: a missing
// or mistyped value gives the fallback. A type without a specialisation here does not compile.
template <typename T> struct Stored;

template <> struct Stored<bool>
{
    static bool read(const DefaultsStore &d, const QString &key, bool fallback) { return d.boolValue(key, fallback); }
    static QJsonValue write(bool value) { return value; }
};

template <> struct Stored<double>
{
    static double read(const DefaultsStore &d, const QString &key, double fallback)
    {
        return d.doubleValue(key, fallback);
    }
    static QJsonValue write(double value) { return value; }
};

template <> struct Stored<qint64>
{
    static qint64 read(const DefaultsStore &d, const QString &key, qint64 fallback)
    {
        return d.intValue(key, fallback);
    }
    static QJsonValue write(qint64 value) { return value; }
};

template <> struct Stored<int>
{
    static int read(const DefaultsStore &d, const QString &key, int fallback)
    {
        // A number beyond int's range is no int: the fallback, not a wrapped value.
        const qint64 v = d.intValue(key, fallback);
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? int(v) : fallback;
    }
    static QJsonValue write(int value) { return value; }
};

template <> struct Stored<QString>
{
    static QString read(const DefaultsStore &d, const QString &key, const QString &fallback)
    {
        return d.stringValue(key, fallback);
    }
    static QJsonValue write(const QString &value) { return value; }
};

template <> struct Stored<AppSettings::Appearance>
{
    static AppSettings::Appearance read(const DefaultsStore &d, const QString &key, AppSettings::Appearance fallback)
    {
        return kAppearances.fromRawValue(d.stringValue(key)).value_or(fallback);
    }
    static QJsonValue write(AppSettings::Appearance value) { return AppSettings::appearanceRawValue(value); }
};

// Vocabulary lists are stored as their raw strings; unknown strings are dropped on reading.
template <typename Item, typename FromRaw> QList<Item> known(const QStringList &raws, FromRaw fromRaw)
{
    QList<Item> items;
    for (const QString &raw : raws)
        if (auto item = fromRaw(raw))
            items << *item;
    return items;
}

template <typename Items, typename ToRaw> QStringList rawStrings(const Items &items, ToRaw toRaw)
{
    QStringList raws;
    for (auto item : items)
        raws << toRaw(item);
    return raws;
}

template <> struct Stored<QList<DashTile>>
{
    static QList<DashTile> read(const DefaultsStore &d, const QString &key, const QList<DashTile> &)
    {
        // Normalising an empty list gives the default layout.
        return DashTiles::normalized(
            known<DashTile>(d.stringList(key).value_or(QStringList {}), DashTiles::fromRawValue));
    }
    static QJsonValue write(const QList<DashTile> &value) { return toArray(rawStrings(value, DashTiles::rawValue)); }
};

template <> struct Stored<QList<QuickToggle>>
{
    // A stored empty list is the user's choice of none; a missing list, or one of names this
    // version does not know, gives the defaults.
    static QList<QuickToggle> read(const DefaultsStore &d, const QString &key, const QList<QuickToggle> &fallback)
    {
        const std::optional<QStringList> stored = d.stringList(key);
        if (!stored)
            return fallback;
        if (stored->isEmpty())
            return {};
        const QList<QuickToggle> toggles = known<QuickToggle>(*stored, QuickToggleNames::fromRawValue);
        return toggles.isEmpty() ? fallback : toggles;
    }
    static QJsonValue write(const QList<QuickToggle> &value)
    {
        return toArray(rawStrings(value, QuickToggleNames::rawValue));
    }
};

template <> struct Stored<QSet<Tab>>
{
    static QSet<Tab> read(const DefaultsStore &d, const QString &key, const QSet<Tab> &fallback)
    {
        const auto stored = d.stringList(key);
        if (!stored)
            return fallback;
        const QList<Tab> tabs = known<Tab>(*stored, Tabs::fromRawValue);
        return QSet<Tab>(tabs.begin(), tabs.end());
    }
    // Sorted, so the stored array does not depend on the set's order.
    static QJsonValue write(const QSet<Tab> &value)
    {
        QStringList raws = rawStrings(value, Tabs::rawValue);
        std::sort(raws.begin(), raws.end());
        return toArray(raws);
    }
};

// The value a setting really takes on assignment.
template <typename T> T normalized(T value)
{
    return value;
}
template <> QList<DashTile> normalized(QList<DashTile> value)
{
    return DashTiles::normalized(value);
}

bool isNumber(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

AppSettings::AppSettings(DefaultsStore &defaults, LoginItem &loginItem, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_loginItem(loginItem)
{
    load();
}

QString AppSettings::appearanceRawValue(Appearance appearance)
{
    return kAppearances.rawValue(appearance);
}

const QList<AppSettings::Setting> &AppSettings::settings()
{
#define VELMORA_SETTING_ROW(name, Setter, Type, key, fallback, kept, announce)                                         \
    Setting {#name, QStringLiteral(key), QMetaType::fromType<Type>(), QVariant::fromValue(Type(fallback)), Kept::kept, \
        Announce::announce},
    static const QList<Setting> table = {VELMORA_SETTINGS(VELMORA_SETTING_ROW)};
#undef VELMORA_SETTING_ROW
    return table;
}

const AppSettings::Limits *AppSettings::limits(const QString &key)
{
    static const QHash<QString, Limits> table = {
        {QStringLiteral("hoverDelay"), {0, 0.8, 0.05, true}},
        {QStringLiteral("focusMinutes"), {5, 120, 5}},
        {QStringLiteral("breakMinutes"), {1, 60, 1}},
        {QStringLiteral("longBreakMinutes"), {5, 60, 5}},
        {QStringLiteral("quickTimerMinutes"), {1, 180, 1}},
        {QStringLiteral("customTimerMinutes"), {1, 240, 1}},
        {QStringLiteral("aiBlockTokenBudget"), {0, 20'000'000, 250'000}},
        {QStringLiteral("meetingHeadsUpMinutes"), {1, 10, 1, false, {1, 2, 5, 10}}},
        {QStringLiteral("workdayStart"), {0, 1380, 30}},
        {QStringLiteral("workdayEnd"), {60, 1440, 30}},
    };
    const auto it = table.constFind(key);
    return it == table.constEnd() ? nullptr : &*it;
}

template <typename T> T AppSettings::fitted(Key key, T value)
{
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
        const Limits *l = limits(settings().at(int(key)).key);
        if (!l)
            return value;
        double v = double(value);
        if (!l->choices.isEmpty()) {
            // The nearest choice; the smaller one of two as near.
            double best = l->choices.first();
            for (double choice : l->choices)
                if (std::abs(choice - v) < std::abs(best - v))
                    best = choice;
            v = best;
        } else {
            v = std::clamp(v, l->minimum, l->maximum);
            if (l->snapsToStep)
                v = std::round(std::round((v - l->minimum) / l->step) * l->step * 1e6) / 1e6 + l->minimum;
        }
        if constexpr (std::is_integral_v<T>)
            return T(std::llround(v));
        else
            return T(v);
    } else {
        (void)key;
        return value;
    }
}

const AppSettings::Setting *AppSettings::setting(const QString &key)
{
    for (const Setting &s : settings())
        if (s.key == key)
            return &s;
    return nullptr;
}

QVariant AppSettings::value(const QString &key) const
{
    const Setting *s = setting(key);
    return s ? property(s->name) : QVariant();
}

bool AppSettings::setValue(const QString &key, const QVariant &value)
{
    const Setting *s = setting(key);
    if (!s)
        return false;
    QVariant v = value;
    if (v.metaType() != s->type) {
        if (!isNumber(v.metaType()) || !isNumber(s->type) || !v.convert(s->type))
            return false;
        QVariant back = v;
        if (!back.convert(value.metaType()) || back != value)
            return false;
    }
    return setProperty(s->name, v);
}

QSet<Tab> AppSettings::allTabs()
{
    const QList<Tab> &tabs = Tabs::all();
    return QSet<Tab>(tabs.begin(), tabs.end());
}

template <AppSettings::Kept kept, typename T> void AppSettings::load(Key key, T &member, const T &fallback)
{
    if constexpr (kept == Kept::defaults) {
        const QString &name = settings().at(int(key)).key;
        const T stored = Stored<T>::read(m_defaults, name, fallback);
        member = fitted(key, stored);
        if constexpr (std::is_arithmetic_v<T>) {
            if (member != stored)
                DebugLog::write([&] {
                    return QStringLiteral("settings: the stored %1 %2 is outside what it can be; using %3")
                        .arg(name)
                        .arg(stored)
                        .arg(member);
                });
        }
    } else if constexpr (kept == Kept::loginItem)
        member = m_loginItem.isEnabled();
    else
        member = fallback;
}

void AppSettings::load()
{
#define VELMORA_LOAD_SETTING(name, Setter, Type, key, fallback, kept, announce)                                        \
    load<Kept::kept>(Key::name, m_##name, Type(fallback));
    VELMORA_SETTINGS(VELMORA_LOAD_SETTING)
#undef VELMORA_LOAD_SETTING
    migrateEnabledTabs();
}

void AppSettings::migrateEnabledTabs()
{
    const QString &key = settings().at(int(Key::enabledTabs)).key;
    // Nothing usable stored: all tools, and no tool is forced or introduced.
    if (!m_defaults.stringList(key))
        return;
    for (Tab forced : {Tab::dashboard, Tab::support, Tab::aiUsage, Tab::calc})
        m_enabledTabs.insert(forced);
    for (int i = 0; i < kIntroductions.size(); ++i) {
        if (m_defaults.boolValue(kIntroductions.at(i), false))
            continue;
        m_enabledTabs.insert(kIntroducedTabs.at(i));
        m_defaults.setValue(key, Stored<QSet<Tab>>::write(m_enabledTabs));
        m_defaults.setValue(kIntroductions.at(i), true);
    }
    if (m_enabledTabs.isEmpty())
        m_enabledTabs = allTabs();
}

// Publishes a real change, then writes on every assignment, then announces.
template <AppSettings::Kept kept, typename T>
void AppSettings::assign(Key key, T &member, T value, void (AppSettings::*changed)())
{
    value = fitted(key, normalized(std::move(value)));
    const bool isChange = !(member == value);
    member = std::move(value);
    const Setting &row = settings().at(int(key));
    if (isChange) {
        emit(this->*changed)();
        emit settingChanged(row.key);
    }
    if constexpr (kept == Kept::defaults)
        m_defaults.setValue(row.key, Stored<T>::write(member));
    else if constexpr (kept == Kept::loginItem)
        applyLoginItem(member);
    announce(row.announce);
}

#define VELMORA_DEFINE_SETTER(name, Setter, Type, key, fallback, kept, announce)                                       \
    void AppSettings::Setter(Type value)                                                                               \
    {                                                                                                                  \
        assign<Kept::kept>(Key::name, m_##name, std::move(value), &AppSettings::name##Changed);                        \
    }
VELMORA_SETTINGS(VELMORA_DEFINE_SETTER)
#undef VELMORA_DEFINE_SETTER

void AppSettings::announce(Announce what)
{
    switch (what) {
    case Announce::nothing:
        return;
    case Announce::geometry:
        emit notchGeometryChanged();
        return;
    case Announce::appearance:
        emit panelAppearanceChanged();
        return;
    case Announce::screenshotWatcher:
        // The watcher re-reads the setting after the assignment has returned.
        QMetaObject::invokeMethod(
            this, [this] { emit screenshotSettingsChanged(); }, Qt::QueuedConnection);
        return;
    }
}

void AppSettings::applyLoginItem(bool wanted)
{
    const Result<> result = m_loginItem.setEnabled(wanted);
    if (result) {
        emit loginItemApplied(QString());
        return;
    }
    const QString message = QStringLiteral("Launch at login change failed: ") + result.error();
    std::fprintf(stderr, "warning: %s\n", qPrintable(message));
    DebugLog::write(QStringLiteral("settings: ") + message);
    // Show what really is the case, without trying the change again.
    const bool actual = m_loginItem.isEnabled();
    if (actual != m_launchAtLogin) {
        m_launchAtLogin = actual;
        emit launchAtLoginChanged();
        emit settingChanged(settings().at(int(Key::launchAtLogin)).key);
    }
    emit loginItemApplied(result.error());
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
