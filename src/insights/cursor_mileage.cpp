/*
 * Turns pointer movement into metres per local day and keeps the totals in a JSON file. record()
 * and recordTravel() both end in add(), which converts device pixels to points and points to
 * metres, raises today's total and the day map together, and starts a one-shot timer. That timer,
 * saveNow() or flush() then requests a save, whose job merges this copy's gains with what the file
 * holds. m_dayKey names the day m_metersToday belongs to, so rolloverIfNeeded() has to run before
 * anything is added.
 */
#include "insights/cursor_mileage.h"

#include "platform/clock/clock.h"
#include "platform/files/quit_saves.h"
#include "platform/files/save_jobs.h"
#include "platform/files/store_json.h"
#include "platform/paths/app_paths.h"
#include "platform/pointer/screen_sizes.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

CursorMileage::CursorMileage(std::shared_ptr<StoreFile> file, QuitSaves &quit, Options options, QObject *parent)
    : Mileage(parent)
    , m_clock(options.clock)
    , m_screens(options.screens)
    , m_file(std::move(file))
    , m_saves(QStringLiteral("com.halvardon.velmora.mileage"), [this] { return saveJob(); },
          {.saves = &quit, .startHeldBack = [this] { saveNow(); }})
{
    m_dayKey = key(m_clock.now().date());
    m_saveTimer = m_clock.createTimer(this);
    // add() starts the timer only when it is idle, so steady movement cannot keep pushing the save
    // back.
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(kSaveDelayMs);
    connect(m_saveTimer, &ClockTimer::timeout, this, &CursorMileage::save);
    load();
    // Has to follow load(): from an empty map today would restart at 0, and the next add() would
    // put that figure over the stored one.
    m_metersToday = m_days.value(m_dayKey, 0);
}

CursorMileage::~CursorMileage()
{
    // Done while the members still exist, since the save job's callback writes to them through
    // this.
    flush();
}

QString CursorMileage::defaultPath()
{
    return AppPaths::dataDir() + QStringLiteral("/cursor-mileage.json");
}

QString CursorMileage::key(const QDate &date)
{
    // Zero-padded, so the map's string order is also date order. load() parses the same pattern to
    // drop old days; change both together.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QByteArray CursorMileage::encode(const QMap<QString, double> &days)
{
    QJsonObject root;
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        root.insert(it.key(), it.value());
    return StoreJson::compact(QJsonDocument(root));
}

std::optional<QMap<QString, double>> CursorMileage::decode(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    // An array is valid JSON too and parses without an error, so the shape needs its own test and
    // message.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("not an object");
        return std::nullopt;
    }
    QMap<QString, double> days;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        // A distance is a finite figure of no less than nothing.
        if (!it->isDouble() || !(it->toDouble() >= 0) || !std::isfinite(it->toDouble())) {
            if (error)
                *error = QStringLiteral("%1 is no distance").arg(it.key());
            // One bad entry rejects the whole file, so a partly read map never takes its place.
            return std::nullopt;
        }
        days.insert(it.key(), it->toDouble());
    }
    return days;
}

void CursorMileage::load()
{
    const StoreFile::Read read = m_file->read(m_clock.now());
    // A read that succeeds without any bytes leaves this empty: the map starts out empty and
    // nothing is logged.
    QString problem = read ? QString() : read.error();
    if (read && *read) {
        if (std::optional<QMap<QString, double>> days = decode(**read, &problem)) {
            // The cut-off keeps the time of day. At 15:00 on 1 April of a common year it is 15:00
            // on 1 January; that day began earlier and is dropped, so 2 January is the oldest
            // kept.
            const QDateTime cutoff = m_clock.now().addDays(-kKeepDays);
            for (auto it = days->begin(); it != days->end();) {
                const QDate day = QDate::fromString(it.key(), QStringLiteral("yyyy-MM-dd"));
                // A key that is not a date is kept; a day before the cut-off is dropped.
                it = day.isValid() && day.startOfDay() < cutoff ? days->erase(it) : std::next(it);
            }
            m_days = *days;
            m_saved = m_days;
            return;
        }
        // The next save would write over it: keep it for the user.
        m_file->unusable(m_clock.now(), problem);
    }
    if (!problem.isEmpty())
        qWarning("cursor mileage: %s", qPrintable(m_file->unusableLine(problem)));
}

void CursorMileage::save()
{
    // Once stopped, the timer can be started again by the next add(), for what is measured after
    // this request.
    m_saveTimer->stop();
    m_saves.request();
}

// With 100 m at the last save, 130 m here now and 150 m in the file, 180 m is written; 5 m more
// measured meanwhile makes the figure in memory 185 m.
SaveQueue::Job CursorMileage::saveJob()
{
    // Another copy of the app may have measured today too: its distances stay, and what this
    // copy went since its last save is added to them.
    return SaveJobs::counts<QMap<QString, double>>(m_file, m_clock.now(), m_saved, m_days,
        {&encode, [](const QByteArray &bytes) { return decode(bytes); }},
        [this](const Result<> &outcome, const QMap<QString, double> &written, const QMap<QString, double> &mine) {
            // After a failure m_saved stays as it was, so the same gains are still counted as
            // unsaved at the next attempt.
            if (!outcome)
                return;
            m_saved = written;
            // What was measured here since the save began goes on top of what it wrote.
            m_days = StoreMerge::counts(mine, m_days, written);
            // Today's figure goes on from the sum of both copies.
            if (const double today = m_days.value(m_dayKey, m_metersToday); today != m_metersToday) {
                // Without this the next add() would insert the old figure over the merged one.
                m_metersToday = today;
                emit changed();
            }
        });
}

void CursorMileage::saveNow()
{
    // add() starts the timer and save() stops it, so an idle timer means nothing new was measured
    // since the last request.
    if (m_saveTimer->isActive())
        save();
}

void CursorMileage::flush()
{
    saveNow();
    m_saves.finish();
}

void CursorMileage::rolloverIfNeeded()
{
    const QString k = key(m_clock.now().date());
    if (k == m_dayKey)
        return;
    // The map already holds the ended day's full total, as add() stores every counted step there.
    save();
    m_dayKey = k;
    // Not simply 0: if the clock is set back to an earlier day, that day's figure goes on.
    m_metersToday = m_days.value(k, 0);
}

const ScreenSize *CursorMileage::screenAt(QPointF p)
{
    if (m_screenList.isEmpty())
        m_screenList = m_screens.screens();
    // Right and bottom edges are exclusive, so a point on the border of two adjoining screens
    // belongs to one of them only.
    for (const ScreenSize &s : std::as_const(m_screenList))
        if (p.x() >= s.pixels.left() && p.x() < s.pixels.left() + s.pixels.width() && p.y() >= s.pixels.top()
            && p.y() < s.pixels.top() + s.pixels.height())
            return &s;
    // A point outside every screen counts as on the first; null means there are no screens at all.
    // The result points into m_screenList, so it must not outlive a change to that list.
    return m_screenList.isEmpty() ? nullptr : &m_screenList.first();
}

double CursorMileage::metersPerPoint(const ScreenSize &screen)
{
    if (auto it = m_metersPerPoint.constFind(screen.id); it != m_metersPerPoint.cend())
        return *it;
    // A screen 3840 pixels wide at scale 2 has 1920 points; at 576 mm that makes 0.3 mm, or 0.0003
    // m, per point.
    const double widthPt = screen.pixels.width() / (screen.scale > 0 ? screen.scale : 1.0);
    double value = kFallbackMetersPerPoint;
    if (screen.widthMm > 0 && widthPt > 0)
        value = screen.widthMm / widthPt / 1000.0;
    else
        qInfo("cursor mileage: screen %s has no physical size; taking %g m per point", qPrintable(screen.id), value);
    // The fallback is remembered too, so its message appears once per screen id.
    m_metersPerPoint.insert(screen.id, value);
    return value;
}

void CursorMileage::record(QPointF devicePixels)
{
    // The position moves on even if add() rejects the step: after a jump the next distance starts
    // from the landing place.
    const std::optional<QPointF> last = std::exchange(m_last, devicePixels);
    if (!last)
        return;
    const QPointF delta = devicePixels - *last;
    add(devicePixels, std::hypot(delta.x(), delta.y()), true);
}

void CursorMileage::recordTravel(QPointF devicePixels, double pathDevicePixels)
{
    m_last = devicePixels;
    // Each step was checked where it was read; the way of an interval may well be long.
    if (std::isfinite(pathDevicePixels))
        add(devicePixels, pathDevicePixels, false);
}

void CursorMileage::add(QPointF p, double devicePixels, bool oneJump)
{
    const ScreenSize *screen = screenAt(p);
    const double scale = screen && screen->scale > 0 ? screen->scale : 1.0;
    const double d = devicePixels / scale; // in points
    // The negated comparisons also drop a NaN distance. At scale 2 one device pixel is 0.5 points
    // and is ignored, while two count.
    if (!(d > kJitter) || (oneJump && !(d < kMaxSensiblePointJump)))
        return;
    // Before the sum, or the first step after midnight would land on yesterday.
    rolloverIfNeeded();
    const double m = screen ? metersPerPoint(*screen) : kFallbackMetersPerPoint;
    m_metersToday += d * m;
    m_days.insert(m_dayKey, m_metersToday);
    if (!m_saveTimer->isActive())
        m_saveTimer->start();
    emit changed();
}

double CursorMileage::metersToday() const
{
    // Until the first movement after midnight the figure in memory is yesterday's.
    const QString today = key(m_clock.now().date());
    return today == m_dayKey ? m_metersToday : m_days.value(today, 0);
}

std::vector<std::pair<QDate, double>> CursorMileage::recentDays(int n) const
{
    std::vector<std::pair<QDate, double>> out;
    const QDate today = m_clock.now().date();
    for (int i = 0; i < n; ++i) {
        const QDate d = today.addDays(-i);
        out.emplace_back(d, i == 0 ? metersToday() : m_days.value(key(d), 0));
    }
    return out;
}

std::vector<std::pair<QDate, double>> CursorMileage::meters(const QDateTime &from, const QDateTime &to) const
{
    std::vector<std::pair<QDate, double>> out;
    const QDate today = m_clock.now().date();
    const QDate last = to.date();
    // Both end dates are included, whatever their time of day. An invalid start, or one after the
    // end, gives an empty list.
    for (QDate d = from.date(); d.isValid() && d <= last; d = d.addDays(1)) {
        double value = 0;
        if (d == today) {
            value = metersToday();
        } else {
            value = m_days.value(key(d), 0);
        }
        out.emplace_back(d, value);
    }
    return out;
}
