#include "insights/screen_time_tracker.h"
#include "platform/files/whole_file.h"
#include "platform/installed.h"

#include "platform/activity/desktop_entries.h"
#include "platform/activity/x11_activity.h"
#include "platform/clock/clock.h"
#include "platform/paths/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

using Category = ScreenTimeTracker::Category;

struct KeywordList
{
    Category category;
    std::vector<const char *> keywords;
};

// Tested in this order (productivity last); plain substrings of the lower-cased id. The Linux
// entries are whole desktop-entry ids, never bare words, so an unrelated id stays "other".
const std::vector<KeywordList> &keywordLists()
{
    static const std::vector<KeywordList> lists = {
        {Category::utilities,
            {"velmora", "com.apple.finder", "systempreferences", "com.apple.systemsettings", "activitymonitor",
                "com.apple.console", "diskutility", "keychainaccess",
                // Linux
                "org.gnome.nautilus", "org.kde.dolphin", "thunar", "pcmanfm", "org.gnome.settings",
                "org.kde.systemsettings", "gnome-system-monitor", "org.gnome.systemmonitor",
                "org.kde.plasma-systemmonitor", "org.gnome.diskutility", "org.gnome.baobab"}},
        {Category::development,
            {"com.apple.dt.xcode", "terminal", "iterm", "vscode", "com.microsoft.vscode", "cursor", "jetbrains",
                "intellij", "pycharm", "webstorm", "androidstudio", "sublimetext", "github", "warp", "ghostty",
                "docker", "postman", "tableplus",
                // Linux
                "org.gnome.terminal", "org.gnome.console", "org.gnome.ptyxis", "org.kde.konsole", "xfce4-terminal",
                "kitty", "alacritty", "org.wezfurlong.wezterm", "xterm", "org.kde.kate", "org.gnome.texteditor",
                "org.gnome.gedit", "org.gnome.builder", "org.kde.kdevelop", "org.geany.geany", "emacs", "gvim"}},
        {Category::browsing,
            {"com.apple.safari", "chrome", "company.thebrowser.browser", "arc", "firefox", "brave",
                "com.microsoft.edgemac", "opera", "vivaldi", "orion", "zen",
                // Linux
                "chromium", "org.gnome.epiphany", "org.kde.falkon"}},
        {Category::communication,
            {"slack", "discord", "com.microsoft.teams", "zoom", "telegram", "whatsapp", "com.apple.mail",
                "com.apple.mobilesms", "messages", "com.apple.facetime", "signal", "skype", "superhuman", "spark",
                // Linux
                "thunderbird", "org.mozilla.thunderbird", "org.gnome.evolution", "org.gnome.geary", "org.kde.kmail2",
                "org.gnome.fractal", "im.riot.riot"}},
        {Category::entertainment,
            {"com.apple.music", "spotify", "com.apple.tv", "netflix", "youtube", "vlc", "iina", "com.apple.podcasts",
                "plex", "steam", "twitch",
                // Linux
                "org.gnome.totem", "rhythmbox", "org.gnome.rhythmbox3", "org.kde.elisa", "org.gnome.lollypop",
                "org.gnome.music"}},
        {Category::productivity,
            {"com.apple.notes", "com.apple.iwork.pages", "com.apple.iwork.numbers", "com.apple.iwork.keynote", "notion",
                "obsidian", "figma", "sketch", "com.microsoft.word", "com.microsoft.excel", "com.microsoft.powerpoint",
                "craft", "bear", "things", "omnifocus", "todoist", "linear", "com.apple.reminders", "com.apple.ical",
                "com.apple.preview", "affinity", "adobe",
                // Linux
                "libreoffice-writer", "libreoffice-calc", "libreoffice-impress", "libreoffice-startcenter",
                "org.gnome.evince", "org.kde.okular", "org.gnome.calendar", "org.gnome.notes", "org.kde.calligra"}},
    };
    return lists;
}

struct DemoRow
{
    const char *id;
    const char *name;
    double seconds;
};
constexpr DemoRow kDemo[] = {
    {"com.apple.Safari", "Safari", 5520},
    {"com.apple.dt.Xcode", "Xcode", 4440},
    {"com.google.Chrome", "Google Chrome", 2460},
    {"com.apple.Terminal", "Terminal", 1980},
    {"com.apple.MobileSMS", "Messages", 840},
    {"com.apple.Notes", "Notes", 660},
    {"com.spotify.client", "Spotify", 540},
    {"com.apple.mail", "Mail", 420},
    {"com.apple.finder", "Finder", 300},
};
constexpr double kDemoSince = 840;
constexpr double kDemoAverage = 680;
constexpr double kDemoLongest = 2820;
constexpr double kDemoRangeShare = 0.7;

double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

} // namespace

ScreenTimeTracker::ScreenTimeTracker(Sources sources, QObject *parent)
    : QObject(parent)
    , m_src(std::move(sources))
    , m_lastTick(m_src.clock.now())
{ }

ScreenTimeTracker::~ScreenTimeTracker() = default;

ScreenTimeTracker &ScreenTimeTracker::shared()
{
    return Installed<ScreenTimeTracker>::get("ScreenTimeTracker");
}

X11FrontAppSource &ScreenTimeTracker::sharedFrontSource()
{
    return static_cast<X11FrontAppSource &>(shared().m_src.front);
}

QString ScreenTimeTracker::defaultDirectory()
{
    return AppPaths::dataDir() + QStringLiteral("/screentime");
}

QString ScreenTimeTracker::key(const QDateTime &date)
{
    return date.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString ScreenTimeTracker::dayFilePath(const QString &dayKey) const
{
    return m_src.directory + QLatin1Char('/') + dayKey + QStringLiteral(".json");
}

bool ScreenTimeTracker::isSupported() const
{
    return m_demo || m_src.front.isSupported();
}

void ScreenTimeTracker::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_src.samples) {
        m_demo = true;
        applyDemo();
        return;
    }
    const QDateTime now = m_src.clock.now();
    m_dayKey = key(now);
    QDir().mkpath(m_src.directory);
    // Saves cut short on any day, this one or an earlier.
    WholeFile::removeLeftovers(m_src.directory, [](QStringView name) {
        return name.size() == 15 && name.endsWith(QLatin1String(".json"))
            && QDate::fromString(name.left(10).toString(), QStringLiteral("yyyy-MM-dd")).isValid();
    });
    loadCurrentDay();
    m_front = frontNow();
    m_currentSince = now;
    m_lastTick = now;
    m_displayOff = !m_src.display.displayOn();
    if (m_displayOff) {
        m_front.reset();
        m_currentSince.reset();
    }
    publish();
    connect(&m_src.front, &FrontAppSource::frontChanged, this, [this] { switchTo(frontNow()); });
    m_timer = m_src.clock.createTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, &ScreenTimeTracker::tick);
    m_gridOrigin = m_src.clock.monotonicMs();
    planTick();
}

void ScreenTimeTracker::planTick()
{
    if (!m_timer)
        return;
    // Steps fall on one 15 s grid from the start. They are needed while an application is timed,
    // while counts wait to be written, and while the display is off (its power has no event:
    // only a step sees it come back). Otherwise a step would change nothing but the day: then
    // the only step is the one at the day's end, whose rollover empties today's list.
    const auto period = static_cast<qint64>(kTickInterval * 1000);
    if (m_front || m_dirty || m_displayOff) {
        const qint64 into = (m_src.clock.monotonicMs() - m_gridOrigin) % period;
        m_timer->start(period - into);
        return;
    }
    const QDateTime now = m_src.clock.now();
    const QDateTime nextDay = now.date().addDays(1).startOfDay();
    m_timer->start(std::max<qint64>(1000, now.msecsTo(nextDay) + 1000));
}

std::optional<FrontApp> ScreenTimeTracker::frontNow() const
{
    if (!m_src.front.isSupported())
        return std::nullopt;
    return m_src.front.frontmost();
}

void ScreenTimeTracker::tick()
{
    // The display has no event of its own: its power is read at each step, and only a change acts.
    const bool off = !m_src.display.displayOn();
    if (off && !m_displayOff) {
        // When in the step it went off is unknown: the step is dropped.
        const QDateTime now = m_src.clock.now();
        m_lastTick = now;
        rolloverIfNeeded(now);
    }
    if (off != m_displayOff)
        setFlag(m_displayOff, off);
    accrue();
    flushIfDue(false);
    planTick();
}

void ScreenTimeTracker::accrue()
{
    if (m_demo || !m_started)
        return;
    const QDateTime now = m_src.clock.now();
    const double dt = secondsBetween(m_lastTick, now);
    m_lastTick = now;
    rolloverIfNeeded(now);
    if (!(dt > 0) || dt >= kMaxStep || blocked() || !m_front)
        return;
    // The idle time is asked last, and only when everything else allows crediting.
    if (m_src.idle.idleSeconds() >= kIdleThreshold)
        return;
    const Entry old = m_usage.value(m_front->id);
    Entry e;
    e.name = m_front->name;
    e.seconds = old.seconds + dt;
    e.path = !old.path.isEmpty() ? old.path : m_front->path;
    m_usage.insert(m_front->id, e);
    m_dirty = true;
    publish();
}

void ScreenTimeTracker::switchTo(std::optional<FrontApp> next)
{
    if (m_demo || !m_started)
        return;
    accrue();
    if (blocked())
        return; // the wake or unlock reads the front application afresh
    const QString nextId = next ? next->id : QString();
    const QString frontId = m_front ? m_front->id : QString();
    if (nextId == frontId)
        return;
    closeSession();
    m_front = std::move(next);
    if (m_front)
        m_currentSince = m_src.clock.now();
    else
        m_currentSince.reset();
    publish();
    planTick();
}

void ScreenTimeTracker::setAsleep(bool asleep)
{
    setFlag(m_asleep, asleep);
}

void ScreenTimeTracker::setLocked(bool locked)
{
    setFlag(m_locked, locked);
}

void ScreenTimeTracker::setFlag(bool &field, bool value)
{
    if (m_demo || !m_started)
        return;
    accrue(); // before the flag changes: time up to the event counts as usual
    field = value;
    if (value) {
        closeSession();
        m_front.reset();
        m_currentSince.reset();
    } else {
        m_front = blocked() ? std::nullopt : frontNow();
        m_currentSince = m_src.clock.now();
    }
    publish();
    planTick();
}

void ScreenTimeTracker::closeSession()
{
    if (!m_currentSince)
        return;
    const double length = secondsBetween(*m_currentSince, m_src.clock.now());
    if (length >= kMinSession)
        m_sessions.append(length);
    while (m_sessions.size() > kMaxSessions)
        m_sessions.removeFirst();
}

void ScreenTimeTracker::publish()
{
    QList<AppUsage> rows;
    rows.reserve(m_usage.size());
    for (auto it = m_usage.cbegin(); it != m_usage.cend(); ++it)
        rows.append({it.key(), it->name, it->seconds, it->path});
    std::stable_sort(rows.begin(), rows.end(), [](const AppUsage &a, const AppUsage &b) {
        if (a.seconds != b.seconds)
            return a.seconds > b.seconds;
        return a.id < b.id; // a steady order for equal times
    });
    m_today = rows;
    if (m_front && !blocked())
        m_current = AppUsage {m_front->id, m_front->name, m_usage.value(m_front->id).seconds, m_front->path};
    else
        m_current.reset();
    QList<double> all = m_sessions;
    if (m_currentSince) {
        const double live = secondsBetween(*m_currentSince, m_src.clock.now());
        if (live >= kMinSession)
            all.append(live);
    }
    double sum = 0;
    double longest = 0;
    for (double s : std::as_const(all)) {
        sum += s;
        longest = std::max(longest, s);
    }
    m_average = all.isEmpty() ? 0 : sum / static_cast<double>(all.size());
    m_longest = longest;
    emit changed();
}

void ScreenTimeTracker::flush()
{
    if (m_demo || !m_started)
        return;
    accrue();
    flushIfDue(true);
}

void ScreenTimeTracker::flushIfDue(bool force)
{
    if (!m_dirty || m_demo)
        return;
    const QDateTime now = m_src.clock.now();
    if (!force && m_lastFlush && secondsBetween(*m_lastFlush, now) < kFlushInterval
        && secondsBetween(*m_lastFlush, now) >= 0)
        return;
    QJsonObject root;
    for (auto it = m_usage.cbegin(); it != m_usage.cend(); ++it) {
        QJsonObject row {{QStringLiteral("name"), it->name}, {QStringLiteral("seconds"), it->seconds}};
        if (!it->path.isEmpty())
            row.insert(QStringLiteral("bundlePath"), it->path);
        root.insert(it.key(), row);
    }
    QDir().mkpath(m_src.directory);
    (void)WholeFile::replace(dayFilePath(m_dayKey), QJsonDocument(root).toJson(QJsonDocument::Compact));
    m_lastFlush = now;
    m_dirty = false;
}

void ScreenTimeTracker::rolloverIfNeeded(const QDateTime &now)
{
    const QString k = key(now);
    if (k == m_dayKey)
        return;
    flushIfDue(true);
    m_dayKey = k;
    m_sessions.clear();
    // A day that already has a file (the clock or the time zone moved back) goes on from it.
    loadCurrentDay();
    if (m_front)
        m_currentSince = now;
    else
        m_currentSince.reset();
    publish();
}

std::optional<ScreenTimeTracker::Day> ScreenTimeTracker::readDay(const QString &path)
{
    const WholeFile::Read read = WholeFile::read(path, kMaxDayFileBytes);
    if (!read)
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(read.bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    Day day;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (!it->isObject())
            return std::nullopt;
        const QJsonObject row = it->toObject();
        const QJsonValue name = row.value(QStringLiteral("name"));
        const QJsonValue seconds = row.value(QStringLiteral("seconds"));
        const QJsonValue bundlePath = row.value(QStringLiteral("bundlePath"));
        if (!name.isString() || !seconds.isDouble() || !(bundlePath.isUndefined() || bundlePath.isString()))
            return std::nullopt;
        if (!(seconds.toDouble() >= 0) || !std::isfinite(seconds.toDouble()))
            return std::nullopt;
        day.insert(it.key(), Entry {name.toString(), seconds.toDouble(), bundlePath.toString()});
    }
    return day;
}

void ScreenTimeTracker::loadCurrentDay()
{
    m_usage.clear();
    m_dirty = false;
    const QString path = dayFilePath(m_dayKey);
    if (!QFileInfo::exists(path))
        return;
    if (auto day = readDay(path)) {
        m_usage = std::move(*day);
        return;
    }
    // This day's file is about to be written over: keep what could not be read.
    if (const auto aside = WholeFile::keepAside(path, m_src.clock.now()))
        qWarning("screen time: %s could not be read; kept as %s", qPrintable(path), qPrintable(*aside));
    else
        qWarning("screen time: %s could not be read nor moved aside", qPrintable(path));
}

void ScreenTimeTracker::applyDemo()
{
    m_today.clear();
    for (const DemoRow &r : kDemo)
        m_today.append({QString::fromLatin1(r.id), QString::fromLatin1(r.name), r.seconds, {}});
    m_current = m_today.at(1);
    m_currentSince = m_src.clock.now().addMSecs(static_cast<qint64>(-kDemoSince * 1000));
    m_average = kDemoAverage;
    m_longest = kDemoLongest;
    emit changed();
}

double ScreenTimeTracker::totalSeconds() const
{
    double total = 0;
    for (const AppUsage &a : m_today)
        total += a.seconds;
    return total;
}

ScreenTimeTracker::Category ScreenTimeTracker::category(const QString &appId)
{
    const QByteArray s = appId.toLower().toUtf8();
    for (const KeywordList &list : keywordLists())
        for (const char *k : list.keywords)
            if (s.contains(k))
                return list.category;
    return Category::other;
}

QString ScreenTimeTracker::categoryKey(Category category)
{
    switch (category) {
    case Category::utilities:
        return QStringLiteral("utilities");
    case Category::development:
        return QStringLiteral("development");
    case Category::browsing:
        return QStringLiteral("browsing");
    case Category::productivity:
        return QStringLiteral("productivity");
    case Category::communication:
        return QStringLiteral("communication");
    case Category::entertainment:
        return QStringLiteral("entertainment");
    case Category::other:
        break;
    }
    return QStringLiteral("other");
}

std::vector<std::pair<ScreenTimeTracker::Category, double>> ScreenTimeTracker::byCategory() const
{
    QHash<int, double> totals;
    for (const AppUsage &a : m_today)
        totals[static_cast<int>(category(a.id))] += a.seconds;
    std::vector<std::pair<Category, double>> out;
    for (Category c : kAllCategories) {
        const double t = totals.value(static_cast<int>(c));
        if (t > 0)
            out.emplace_back(c, t);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return out;
}

std::vector<std::pair<QString, double>> ScreenTimeTracker::usage(const QDateTime &from, const QDateTime &to) const
{
    std::vector<std::pair<QString, double>> out;
    const QDate first = from.toLocalTime().date();
    const QDate last = to.toLocalTime().date();
    if (m_demo) {
        const qint64 n = std::max<qint64>(first.daysTo(last) + 1, 1);
        for (const AppUsage &a : m_today)
            out.emplace_back(a.name, a.seconds * static_cast<double>(n) * kDemoRangeShare);
        return out;
    }
    QHash<QString, std::pair<QString, double>> acc;
    QStringList order; // first met, for a steady order on ties
    auto add = [&](const QString &id, const QString &name, double seconds) {
        auto it = acc.find(id);
        if (it == acc.end()) {
            it = acc.insert(id, {name, 0});
            order.append(id);
        }
        it->second += seconds;
    };
    for (QDate day = first; day.isValid() && day <= last; day = day.addDays(1)) {
        const QString k = day.toString(QStringLiteral("yyyy-MM-dd"));
        // The rows in memory stand for the tracker's own day only: just after midnight they are
        // still yesterday's, and today has nothing yet.
        if (m_started && k == m_dayKey) {
            for (const AppUsage &a : m_today)
                add(a.id, a.name, a.seconds);
            continue;
        }
        if (const auto stored = readDay(dayFilePath(k)))
            for (auto it = stored->cbegin(); it != stored->cend(); ++it)
                add(it.key(), it->name, it->seconds);
    }
    for (const QString &id : std::as_const(order))
        out.push_back(acc.value(id));
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return out;
}

QString ScreenTimeTracker::iconName(const AppUsage &app) const
{
    if (auto it = m_iconCache.constFind(app.id); it != m_iconCache.cend())
        return *it;
    if (app.path.isEmpty())
        return {};
    const auto entry = DesktopEntries::read(app.path);
    const QString icon = entry ? entry->iconName : QString();
    m_iconCache.insert(app.id, icon);
    return icon;
}
