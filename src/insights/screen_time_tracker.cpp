#include "insights/screen_time_tracker.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "platform/files/save_jobs.h"
#include "platform/files/store_json.h"

#include "core/debug_log.h"
#include "platform/activity/front_app_source.h"
#include "platform/clock/clock.h"
#include "platform/paths/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

} // namespace

ScreenTimeTracker::ScreenTimeTracker(std::shared_ptr<StoreFile> file, QuitSaves &quit, Options options, QObject *parent)
    : ScreenTime(parent)
    , m_src(std::move(options))
    , m_file(std::move(file))
    , m_lastTick(m_src.clock.now())
    , m_saves(QStringLiteral("com.halvardon.velmora.screentime"), [this] { return saveJob(); },
          {.saves = &quit, .startHeldBack = [this] { saveNow(); }})
{ }

ScreenTimeTracker::~ScreenTimeTracker()
{
    // What is counted already, without asking the sources again: they may be gone before it.
    flushIfDue(true);
    m_saves.finish();
}

QString ScreenTimeTracker::defaultDirectory()
{
    return AppPaths::dataDir() + QStringLiteral("/screentime");
}

QString ScreenTimeTracker::key(const QDateTime &date)
{
    return date.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString ScreenTimeTracker::dayFileName(const QString &dayKey)
{
    return dayKey + QStringLiteral(".json");
}

std::shared_ptr<StoreFile> ScreenTimeTracker::dayFileOnDisk(const QString &folder, const QDateTime &at)
{
    return std::make_shared<DiskStoreFile>(folder + u'/' + dayFileName(key(at)), kDayFile);
}

QString ScreenTimeTracker::dayFilePath(const QString &dayKey) const
{
    return QFileInfo(m_file->path()).dir().filePath(dayFileName(dayKey));
}

bool ScreenTimeTracker::isDayFile(QStringView name)
{
    return name.size() == 15 && name.endsWith(QLatin1String(".json"))
        && QDate::fromString(name.left(10).toString(), QStringLiteral("yyyy-MM-dd")).isValid();
}

bool ScreenTimeTracker::isSupported() const
{
    return m_src.front.isSupported();
}

void ScreenTimeTracker::start()
{
    if (m_started)
        return;
    m_started = true;
    const QDateTime now = m_src.clock.now();
    m_dayKey = key(now);
    loadCurrentDay();
    m_front = frontNow();
    DebugLog::write(
        [&] { return QStringLiteral("screen time: front ") + (m_front ? m_front->id : QStringLiteral("-")); });
    m_currentSince = now;
    m_lastTick = now;
    m_displayOff = !m_src.display.displayOn();
    if (m_displayOff) {
        m_front.reset();
        m_currentSince.reset();
    }
    publish();
    connect(&m_src.front, &FrontAppSource::frontChanged, this, &ScreenTimeTracker::frontChanged);
    m_handover = m_src.clock.createTimer(this);
    m_handover->setSingleShot(true);
    connect(m_handover, &ClockTimer::timeout, this, &ScreenTimeTracker::nothingLasted);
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

void ScreenTimeTracker::frontChanged()
{
    if (!m_started)
        return;
    bool ownWindow = false;
    const std::optional<FrontApp> next = frontNow(&ownWindow);
    // While the keyboard moves between a window and our panel, some window managers make no
    // window active for a moment: only a nothing that lasts ends the session. Its time is not
    // credited once it has lasted. One of our other windows ends it at once.
    if (!next && !ownWindow && m_front && !blocked()) {
        if (!m_handover->isActive()) {
            accrue();
            m_handover->start(kHandoverMs);
        }
        return;
    }
    m_handover->stop();
    switchTo(next);
}

void ScreenTimeTracker::nothingLasted()
{
    // The wait is not credited (a step within it may have credited a part of it).
    m_lastTick = m_src.clock.now();
    switchTo(frontNow());
}

std::optional<FrontApp> ScreenTimeTracker::frontNow(bool *ownWindow) const
{
    if (!m_src.front.isSupported())
        return std::nullopt;
    std::optional<FrontApp> front = m_src.front.frontmost();
    // The panel is looked through: it takes the keyboard over the app the user is in, and that
    // app stays the one in front: the one the source names behind it, else the one timed until
    // now (nothing, when we know of none; an unlock or a wake knows of none). Our other windows
    // are this program in front, whose time is not counted.
    if (front && front->ours) {
        if (ownWindow)
            *ownWindow = front->ownWindow;
        if (front->ownWindow)
            return std::nullopt;
        // The panel in front: its time goes to the app the source names behind it, or else to the
        // app in front before it.
        if (!front->id.isEmpty())
            front->ours = false;
        else
            front = m_front;
        DebugLog::write([&] {
            return QStringLiteral("screen time: the panel in front, looked through to ")
                + (front ? front->id : QStringLiteral("-"));
        });
        return front;
    }
    return front;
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
    if (!m_started)
        return;
    const QDateTime now = m_src.clock.now();
    const double dt = secondsBetween(m_lastTick, now);
    // An application the source cannot name yet keeps its time until it is named (within a
    // step's limit), rather than leave it in a row of its window class.
    if (m_front && m_front->pending && dt > 0 && dt < kMaxStep && !blocked())
        return;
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
    if (!m_started)
        return;
    if (m_front && m_front->pending && !blocked()) {
        if (next && !next->pending && next->window != 0 && next->window == m_front->window) {
            // Named now: the time kept for it is its own, and its session goes on.
            m_front = std::move(next);
            DebugLog::write([&] { return QStringLiteral("screen time: front named ") + m_front->id; });
            accrue();
            publish();
            return;
        }
        // Another window came before this one could be named: its time goes to nobody.
        if (!next || next->window != m_front->window)
            m_lastTick = m_src.clock.now();
    }
    accrue();
    if (blocked())
        return; // the wake or unlock reads the front application afresh
    const QString nextId = next ? next->id : QString();
    const QString frontId = m_front ? m_front->id : QString();
    if (nextId == frontId)
        return;
    closeSession();
    m_front = std::move(next);
    DebugLog::write(
        [&] { return QStringLiteral("screen time: front ") + (m_front ? m_front->id : QStringLiteral("-")); });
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
    if (!m_started)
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
    Figures figures;
    figures.today = std::move(rows);
    if (m_front && !blocked())
        figures.current = AppUsage {m_front->id, m_front->name, m_usage.value(m_front->id).seconds, m_front->path};
    figures.currentSince = m_currentSince;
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
    figures.average = all.isEmpty() ? 0 : sum / static_cast<double>(all.size());
    figures.longest = longest;
    show(std::move(figures));
}

void ScreenTimeTracker::saveNow()
{
    if (!m_started)
        return;
    accrue();
    flushIfDue(true);
}

void ScreenTimeTracker::flush()
{
    saveNow();
    m_saves.finish();
}

void ScreenTimeTracker::flushIfDue(bool force)
{
    if (!m_dirty)
        return;
    const QDateTime now = m_src.clock.now();
    if (!force && m_lastFlush && secondsBetween(*m_lastFlush, now) < kFlushInterval
        && secondsBetween(*m_lastFlush, now) >= 0)
        return;
    m_lastFlush = now;
    m_dirty = false;
    m_dayWanted = true;
    m_saves.request();
}

// Another copy of the app may have counted this day too: its seconds stay, and what this copy
// counted since base is added to them.
ScreenTimeTracker::Day ScreenTimeTracker::addedOnto(const Day &base, const Day &mine, Day theirs)
{
    for (auto it = mine.cbegin(); it != mine.cend(); ++it) {
        const double added = std::max(0.0, it->seconds - base.value(it.key()).seconds);
        auto there = theirs.find(it.key());
        if (there == theirs.end())
            theirs.insert(it.key(), Entry {it->name, added, it->path});
        else
            there->seconds += added;
    }
    return theirs;
}

SaveQueue::Job ScreenTimeTracker::saveJob()
{
    // Days that ended while a save ran go first, as they were when they ended.
    const bool current = m_endedDays.isEmpty();
    if (current && !std::exchange(m_dayWanted, false))
        return {};
    DaySave day = current ? DaySave {m_dayFile, m_usage, m_savedUsage} : m_endedDays.takeFirst();
    // Days whose files are only read have nothing to save.
    if (!day.file->writes()) {
        m_endedDays.clear();
        m_dayWanted = false;
        return {};
    }
    return SaveJobs::merged<Day>(day.file, m_src.clock.now(), day.saved, day.usage, {&encodeDay, &decodeDay},
        &addedOnto, [this, file = day.file](const Result<> &outcome, const Day &written, const Day &from) {
            // Still the day in memory: what another copy counted comes in, and what was counted
            // here since the save began goes on top.
            if (file == m_dayFile) {
                if (outcome) {
                    m_savedUsage = written;
                    Day usage = addedOnto(from, m_usage, written);
                    if (usage != m_usage) {
                        m_usage = std::move(usage);
                        publish();
                    }
                } else {
                    m_dirty = true; // tried again at the next flush
                }
            }
            if (!m_endedDays.isEmpty() || m_dayWanted)
                m_saves.request();
        });
}

void ScreenTimeTracker::rolloverIfNeeded(const QDateTime &now)
{
    const QString k = key(now);
    if (k == m_dayKey)
        return;
    flushIfDue(true);
    // A save still running keeps the ended day's counts as they are now for the next one.
    if (std::exchange(m_dayWanted, false))
        m_endedDays.append(DaySave {m_dayFile, m_usage, m_savedUsage});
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

std::optional<ScreenTimeTracker::Day> ScreenTimeTracker::readDay(const QString &dayKey) const
{
    const StoreFile::Read read = m_file->beside(dayFileName(dayKey), StoreFile::Use::onlyRead)->read(m_src.clock.now());
    if (!read || !*read)
        return std::nullopt;
    return decodeDay(**read);
}

std::optional<ScreenTimeTracker::Day> ScreenTimeTracker::decodeDay(const QByteArray &bytes)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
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

QByteArray ScreenTimeTracker::encodeDay(const Day &day)
{
    QJsonObject root;
    for (auto it = day.cbegin(); it != day.cend(); ++it) {
        QJsonObject row {{QStringLiteral("name"), it->name}, {QStringLiteral("seconds"), it->seconds}};
        if (!it->path.isEmpty())
            row.insert(QStringLiteral("bundlePath"), it->path);
        root.insert(it.key(), row);
    }
    return StoreJson::compact(QJsonDocument(root));
}

void ScreenTimeTracker::loadCurrentDay()
{
    m_usage.clear();
    m_savedUsage.clear();
    m_dirty = false;
    const QString name = dayFileName(m_dayKey);
    // The file handed in is the first day's when it is that day's; any other lies beside it.
    m_dayFile = !m_dayFile && QFileInfo(m_file->path()).fileName() == name ? m_file : m_file->beside(name);
    const StoreFile::Read read = m_dayFile->read(m_src.clock.now());
    QString problem = read ? QString() : read.error();
    if (read && *read) {
        if (auto day = decodeDay(**read)) {
            m_usage = std::move(*day);
            m_savedUsage = m_usage;
            return;
        }
        // This day's file is about to be written over: keep what could not be read.
        problem = QStringLiteral("not a day of applications");
        m_dayFile->unusable(m_src.clock.now(), problem);
    }
    if (!problem.isEmpty())
        qWarning("screen time: %s", qPrintable(m_dayFile->unusableLine(problem)));
}

std::vector<std::pair<QString, double>> ScreenTimeTracker::usage(const QDateTime &from, const QDateTime &to) const
{
    std::vector<std::pair<QString, double>> out;
    const QDate first = from.toLocalTime().date();
    const QDate last = to.toLocalTime().date();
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
            for (const AppUsage &a : today())
                add(a.id, a.name, a.seconds);
            continue;
        }
        if (const auto stored = readDay(k))
            for (auto it = stored->cbegin(); it != stored->cend(); ++it)
                add(it.key(), it->name, it->seconds);
    }
    for (const QString &id : std::as_const(order))
        out.push_back(acc.value(id));
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return out;
}
