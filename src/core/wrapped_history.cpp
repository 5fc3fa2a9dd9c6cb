#include "core/wrapped_history.h"
#include "platform/files/whole_file.h"

#include "core/debug_log.h"
#include "platform/clock/clock.h"
#include "platform/paths/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// The file keeps dates as seconds since 2001-01-01 00:00 UTC.
constexpr double kEpoch2001 = 978307200.0;
constexpr int kKeepDays = 400;

std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d)
        return std::nullopt;
    // Large integers survive only through toInteger(); doubles beyond qint64 are rejected.
    constexpr qint64 kNone = std::numeric_limits<qint64>::min();
    const qint64 i = value.toInteger(kNone);
    if (i == kNone && d != static_cast<double>(kNone))
        return std::nullopt;
    return i;
}

struct Decoded
{
    QMap<QString, WrappedHistory::Day> days;
    std::optional<QDateTime> trackingSince;
};

// Everything or nothing: one bad value makes the whole file unusable.
std::optional<Decoded> decode(const QByteArray &bytes, QString *problem)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        *problem = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object");
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    const QJsonValue days = root.value(QLatin1String("days"));
    if (!days.isObject()) {
        *problem = QStringLiteral("no \"days\" object");
        return std::nullopt;
    }
    Decoded out;
    const QJsonObject dayObjects = days.toObject();
    for (auto it = dayObjects.begin(); it != dayObjects.end(); ++it) {
        if (!it.value().isObject()) {
            *problem = QStringLiteral("day %1 is not an object").arg(it.key());
            return std::nullopt;
        }
        const QJsonObject o = it.value().toObject();
        const auto blocks = integerOf(o.value(QLatin1String("focusBlocks")));
        const auto minutes = integerOf(o.value(QLatin1String("focusMinutes")));
        const auto meetings = integerOf(o.value(QLatin1String("meetingsJoined")));
        const auto tokens = integerOf(o.value(QLatin1String("aiTokens")));
        if (!blocks || !minutes || !meetings || !tokens) {
            *problem = QStringLiteral("day %1 lacks a counter").arg(it.key());
            return std::nullopt;
        }
        out.days.insert(it.key(), WrappedHistory::Day {*blocks, *minutes, *meetings, *tokens});
    }
    const QJsonValue since = root.value(QLatin1String("trackingSince"));
    if (since.isDouble() && std::isfinite(since.toDouble())) {
        const double ms = (since.toDouble() + kEpoch2001) * 1000.0;
        out.trackingSince = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(ms)));
    } else if (!since.isUndefined() && !since.isNull()) {
        *problem = QStringLiteral("\"trackingSince\" is not a number");
        return std::nullopt;
    }
    return out;
}

QByteArray encode(const QMap<QString, WrappedHistory::Day> &daysByKey, const std::optional<QDateTime> &since)
{
    QJsonObject days;
    for (auto it = daysByKey.cbegin(); it != daysByKey.cend(); ++it) {
        days.insert(it.key(),
            QJsonObject {{QStringLiteral("focusBlocks"), it->focusBlocks},
                {QStringLiteral("focusMinutes"), it->focusMinutes},
                {QStringLiteral("meetingsJoined"), it->meetingsJoined}, {QStringLiteral("aiTokens"), it->aiTokens}});
    }
    QJsonObject root {{QStringLiteral("days"), days}};
    if (since)
        root.insert(
            QStringLiteral("trackingSince"), static_cast<double>(since->toMSecsSinceEpoch()) / 1000.0 - kEpoch2001);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace

WrappedHistoryFile::WrappedHistoryFile(QString path)
    : m_shared(std::move(path), WrappedHistory::kMaxFileBytes)
{ }

WholeFile::Read WrappedHistoryFile::load()
{
    QDir().mkpath(QFileInfo(path()).absolutePath());
    WholeFile::removeLeftovers(path());
    m_shared.noteLoading();
    return WholeFile::read(path(), WrappedHistory::kMaxFileBytes);
}

bool WrappedHistoryFile::save(const SharedSave::Merge &merge, const QDateTime &now)
{
    if (m_undecodableOnDisk) {
        if (QFile::exists(path())) {
            const auto aside = WholeFile::keepAside(path(), now);
            if (!aside) {
                DebugLog::write(QStringLiteral("wrapped: could not move %1 aside; not saving").arg(path()));
                return false;
            }
            {
                const std::lock_guard guard(m_lock);
                m_keptAside = *aside;
            }
            DebugLog::write(QStringLiteral("wrapped: kept the unreadable history as %1").arg(*aside));
        }
        m_undecodableOnDisk = false;
    }
    return bool(m_shared.save(merge));
}

QString WrappedHistoryFile::keptAsidePath() const
{
    const std::lock_guard guard(m_lock);
    return m_keptAside;
}

UnkeptHistoryFile::UnkeptHistoryFile(QString path)
    : m_path(std::move(path))
{ }

WholeFile::Read UnkeptHistoryFile::load()
{
    return WholeFile::read(m_path, WrappedHistory::kMaxFileBytes);
}

bool UnkeptHistoryFile::save(const SharedSave::Merge &merge, const QDateTime &now)
{
    Q_UNUSED(merge);
    Q_UNUSED(now);
    return false;
}

WrappedHistory::WrappedHistory(Clock &clock, QString filePath, QObject *parent)
    : WrappedHistory(clock, std::make_unique<WrappedHistoryFile>(std::move(filePath)), parent)
{ }

WrappedHistory::WrappedHistory(Clock &clock, std::unique_ptr<WrappedHistoryStore> store, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_store(std::move(store))
    , m_saves(QStringLiteral("com.halvardon.velmora.history"), [this] { return saveJob(); })
{
    load();
    if (!m_trackingSince) {
        m_trackingSince = QDateTime(m_clock.now().toLocalTime().date(), QTime(0, 0));
        save();
    }
}

WrappedHistory::~WrappedHistory() = default;

QString WrappedHistory::defaultPath()
{
    return AppPaths::dataDir() + QStringLiteral("/wrapped-history.json");
}

QString WrappedHistory::key(const QDateTime &date)
{
    const QDate d = date.toLocalTime().date();
    return QString::asprintf(
        "%04d-%02d-%02d", d.isValid() ? d.year() : 0, d.isValid() ? d.month() : 0, d.isValid() ? d.day() : 0);
}

void WrappedHistory::load()
{
    const WholeFile::Read read = m_store->load();
    if (read.outcome == WholeFile::Outcome::missing)
        return;
    QString problem = read.error;
    std::optional<Decoded> decoded;
    if (read)
        decoded = decode(read.bytes, &problem);
    if (!decoded) {
        // Keep the recap's past: the file is moved aside before anything is written over it.
        m_store->noteUndecodable();
        const QString message = QStringLiteral("wrapped: could not read %1 (%2); starting an empty history")
                                    .arg(m_store->path(), problem);
        std::fprintf(stderr, "warning: %s\n", qPrintable(message));
        DebugLog::write(message);
        return;
    }
    m_days = std::move(decoded->days);
    m_trackingSince = decoded->trackingSince;
    m_saved = m_days;
}

// What each copy counted on a day is added to the day's counts elsewhere; a day's token total is
// the largest either saw.
QMap<QString, WrappedHistory::Day> WrappedHistory::addedOnto(
    const QMap<QString, Day> &base, const QMap<QString, Day> &mine, QMap<QString, Day> theirs, const QString &cutoff)
{
    for (auto it = mine.cbegin(); it != mine.cend(); ++it) {
        if (it.key() < cutoff)
            continue;
        const Day was = base.value(it.key());
        Day &day = theirs[it.key()];
        day.focusBlocks += std::max<qint64>(0, it->focusBlocks - was.focusBlocks);
        day.focusMinutes += std::max<qint64>(0, it->focusMinutes - was.focusMinutes);
        day.meetingsJoined += std::max<qint64>(0, it->meetingsJoined - was.meetingsJoined);
        day.aiTokens = std::max(day.aiTokens, it->aiTokens);
    }
    for (auto it = theirs.begin(); it != theirs.end();)
        it = it.key() < cutoff ? theirs.erase(it) : std::next(it);
    return theirs;
}

void WrappedHistory::save()
{
    const QString cutoff = key(m_clock.now().addDays(-kKeepDays));
    for (auto it = m_days.begin(); it != m_days.end();) {
        if (it.key() < cutoff)
            it = m_days.erase(it);
        else
            ++it;
    }
    m_cutoff = cutoff;
    m_saves.request();
}

void WrappedHistory::flush()
{
    m_saves.finish();
}

SaveQueue::Job WrappedHistory::saveJob()
{
    // Another copy of the app may have counted on these days too: its counts stay, and this
    // copy's own since its last save are added to them.
    struct Saved
    {
        QMap<QString, Day> days;
        std::optional<QDateTime> since;
    };
    auto written = std::make_shared<Saved>(Saved {m_days, m_trackingSince});
    const QMap<QString, Day> base = m_saved;
    const QMap<QString, Day> mine = m_days;
    SaveQueue::Job job;
    job.write = [store = m_store.get(), base, mine, written, cutoff = m_cutoff, now = m_clock.now()] {
        const auto merge = [&](const std::optional<QByteArray> &fresh) {
            if (fresh)
                if (QString problem; std::optional<Decoded> theirs = decode(*fresh, &problem)) {
                    written->days = addedOnto(base, mine, std::move(theirs->days), cutoff);
                    if (theirs->trackingSince && (!written->since || *theirs->trackingSince < *written->since))
                        written->since = theirs->trackingSince;
                }
            return encode(written->days, written->since);
        };
        return store->save(merge, now) ? Result<>::success() : Result<>::failure(QStringLiteral("not saved"));
    };
    job.done = [this, written, mine](const Result<> &outcome) {
        if (!outcome)
            return;
        m_saved = written->days;
        // What was counted here since the save began goes on top of what it wrote.
        QMap<QString, Day> days = addedOnto(mine, m_days, written->days, m_cutoff);
        std::optional<QDateTime> since = m_trackingSince;
        if (written->since && (!since || *written->since < *since))
            since = written->since;
        if (days != m_days || since != m_trackingSince) {
            m_days = std::move(days);
            m_trackingSince = since;
            emit changed();
        }
    };
    return job;
}

WrappedHistory::Day &WrappedHistory::today()
{
    return m_days[key(m_clock.now())];
}

void WrappedHistory::recordFocusBlock(qint64 minutes)
{
    Day &day = today();
    day.focusBlocks += 1;
    day.focusMinutes += std::max<qint64>(0, minutes);
    save();
    emit changed();
}

void WrappedHistory::recordMeetingJoined()
{
    today().meetingsJoined += 1;
    save();
    emit changed();
}

void WrappedHistory::recordAITokens(const QList<QPair<QDateTime, qint64>> &totals)
{
    bool changedAny = false;
    for (const auto &[date, tokens] : totals) {
        const QString k = key(date);
        auto it = m_days.find(k);
        if (it != m_days.end()) {
            if (it->aiTokens < tokens) {
                it->aiTokens = tokens;
                changedAny = true;
            }
        } else if (tokens > 0) {
            Day day;
            day.aiTokens = tokens;
            m_days.insert(k, day);
            changedAny = true;
        }
    }
    if (changedAny) {
        save();
        emit changed();
    }
}
