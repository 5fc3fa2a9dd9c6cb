/*
 * Counts focus blocks, meetings and AI tokens per local day in memory and merges them into a JSON
 * file that other running copies of the app may write too. Loading fills the counts and a
 * baseline, m_saved; each record call changes the counts, asks for a save and emits changed(). A
 * save adds the difference between counts and baseline to what the file holds by then, and its
 * completion moves the baseline forward and takes in what the others counted. The baseline must
 * change together with a successful read or write, or counts would be added twice or lost.
 */
#include "core/wrapped_history.h"

#include "core/debug_log.h"
#include "platform/clock/clock.h"
#include "platform/clock/reference_date.h"
#include "platform/files/quit_saves.h"
#include "platform/files/save_jobs.h"
#include "platform/files/store_json.h"
#include "platform/paths/app_paths.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Keys below the cutoff are dropped, so the day exactly 400 days back is still kept.
constexpr int kKeepDays = 400;

// Accepts a JSON number without a fraction: 3 and 3.0 pass, while 3.5, "3" and a missing key,
// which reads as undefined, give nothing.
std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d)
        return std::nullopt;
    // Large integers survive only through toInteger(); doubles beyond qint64 are rejected.
    constexpr qint64 kNone = std::numeric_limits<qint64>::min();
    // The smallest qint64 serves as the mark for "did not fit". Since it is also a valid value,
    // the next check compares the double as well, so a genuine minimum still gets through.
    const qint64 i = value.toInteger(kNone);
    if (i == kNone && d != static_cast<double>(kNone))
        return std::nullopt;
    return i;
}

} // namespace

// Everything or nothing: one bad value makes the whole file unusable.
std::optional<WrappedHistory::Stored> WrappedHistory::decode(const QByteArray &bytes, QString *problem)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        if (problem)
            *problem = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object");
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    const QJsonValue days = root.value(QLatin1String("days"));
    if (!days.isObject()) {
        if (problem)
            *problem = QStringLiteral("no \"days\" object");
        return std::nullopt;
    }
    Stored out;
    const QJsonObject dayObjects = days.toObject();
    for (auto it = dayObjects.begin(); it != dayObjects.end(); ++it) {
        if (!it.value().isObject()) {
            if (problem)
                *problem = QStringLiteral("day %1 is not an object").arg(it.key());
            return std::nullopt;
        }
        const QJsonObject o = it.value().toObject();
        const auto blocks = integerOf(o.value(QLatin1String("focusBlocks")));
        const auto minutes = integerOf(o.value(QLatin1String("focusMinutes")));
        const auto meetings = integerOf(o.value(QLatin1String("meetingsJoined")));
        const auto tokens = integerOf(o.value(QLatin1String("aiTokens")));
        // A missing counter and one with a fraction end here alike, as both come back empty.
        // Negative whole numbers pass.
        if (!blocks || !minutes || !meetings || !tokens) {
            if (problem)
                *problem = QStringLiteral("day %1 lacks a counter").arg(it.key());
            return std::nullopt;
        }
        out.days.insert(it.key(), WrappedHistory::Day {*blocks, *minutes, *meetings, *tokens});
    }
    const QJsonValue since = root.value(QLatin1String("trackingSince"));
    // A missing or null start date is no error: the optional stays empty and the constructor fills
    // in today.
    if (since.isDouble()) {
        // A number beyond the range of dates counts as none: the history starts today.
        out.trackingSince = ReferenceDate::dateAt(since.toDouble());
    } else if (!since.isUndefined() && !since.isNull()) {
        if (problem)
            *problem = QStringLiteral("\"trackingSince\" is not a number");
        return std::nullopt;
    }
    return out;
}

// Writes the form decode() reads back. An unknown start date is left out rather than written as a
// number, which decode() accepts as absent.
QByteArray WrappedHistory::encode(const Stored &history)
{
    const QMap<QString, WrappedHistory::Day> &daysByKey = history.days;
    const std::optional<QDateTime> &since = history.trackingSince;
    QJsonObject days;
    for (auto it = daysByKey.cbegin(); it != daysByKey.cend(); ++it) {
        days.insert(it.key(),
            QJsonObject {{QStringLiteral("focusBlocks"), it->focusBlocks},
                {QStringLiteral("focusMinutes"), it->focusMinutes},
                {QStringLiteral("meetingsJoined"), it->meetingsJoined}, {QStringLiteral("aiTokens"), it->aiTokens}});
    }
    QJsonObject root {{QStringLiteral("days"), days}};
    if (since)
        root.insert(QStringLiteral("trackingSince"), ReferenceDate::secondsSince(*since));
    return StoreJson::compact(QJsonDocument(root));
}

WrappedHistory::WrappedHistory(std::shared_ptr<StoreFile> file, QuitSaves &quit, Options options, QObject *parent)
    : QObject(parent)
    , m_clock(options.clock)
    , m_file(std::move(file))
    , m_saves(QStringLiteral("com.halvardon.velmora.history"), [this] { return saveJob(); }, {.saves = &quit})
{
    // Loading comes before the check of the start date, which stays empty after a first run, an
    // unusable file or a file without one. In each case tracking begins at today's local midnight.
    load();
    if (!m_trackingSince) {
        m_trackingSince = QDateTime(m_clock.now().toLocalTime().date(), QTime(0, 0));
        save();
    }
}

WrappedHistory::~WrappedHistory()
{
    // The completion handler of a save uses this object, so pending saves are finished while its
    // members still exist.
    flush();
}

QString WrappedHistory::defaultPath()
{
    return AppPaths::dataDir() + QStringLiteral("/wrapped-history.json");
}

// The zero padding makes text order equal date order, and the comparisons with the cutoff rely on
// that. An invalid date gives "0000-00-00", which sorts before real days and so goes at the next
// save.
QString WrappedHistory::key(const QDateTime &date)
{
    const QDate d = date.toLocalTime().date();
    return QString::asprintf(
        "%04d-%02d-%02d", d.isValid() ? d.year() : 0, d.isValid() ? d.month() : 0, d.isValid() ? d.day() : 0);
}

void WrappedHistory::load()
{
    // A read that succeeds but brings no content leaves the members empty, without a warning.
    const StoreFile::Read read = m_file->read(m_clock.now());
    if (read && !*read)
        return;
    QString problem = read ? QString() : read.error();
    std::optional<Stored> decoded;
    if (read)
        decoded = decode(**read, &problem);
    if (!decoded) {
        // Keep the recap's past: the file is moved aside before anything is written over it.
        if (read)
            m_file->unusable(m_clock.now(), problem);
        const QString message
            = QStringLiteral("wrapped: could not read %1 (%2); starting an empty history").arg(m_file->path(), problem);
        std::fprintf(stderr, "warning: %s\n", qPrintable(message));
        DebugLog::write(message);
        return;
    }
    m_days = std::move(decoded->days);
    m_trackingSince = decoded->trackingSince;
    // With the baseline equal to the counts, the first save adds just what is recorded from now
    // on.
    m_saved = m_days;
}

// What each copy counted on a day is added to the day's counts elsewhere; a day's token total is
// the largest either saw.
QMap<QString, WrappedHistory::Day> WrappedHistory::addedOnto(
    const QMap<QString, Day> &base, const QMap<QString, Day> &mine, QMap<QString, Day> theirs, const QString &cutoff)
{
    for (auto it = mine.cbegin(); it != mine.cend(); ++it) {
        // Skipped before the lookup in theirs, since operator[] there would create the old day
        // again.
        if (it.key() < cutoff)
            continue;
        const Day was = base.value(it.key());
        Day &day = theirs[it.key()];
        // With 3 blocks in the baseline, 5 here and 4 in the file, the result is 4 + (5 − 3) = 6.
        // A count below its baseline adds 0 and takes nothing away from the other copy.
        day.focusBlocks += std::max<qint64>(0, it->focusBlocks - was.focusBlocks);
        day.focusMinutes += std::max<qint64>(0, it->focusMinutes - was.focusMinutes);
        day.meetingsJoined += std::max<qint64>(0, it->meetingsJoined - was.meetingsJoined);
        // Tokens are reported as whole-day totals, not as steps, so adding them would count the
        // same use twice: 900 here and 700 there give 900.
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
    // Stored before the request, because saveJob() copies it into the merge and must find the same
    // limit that trimmed m_days.
    m_cutoff = cutoff;
    m_saves.request();
}

bool WrappedHistory::flush()
{
    return m_saves.finish();
}

SaveQueue::Job WrappedHistory::saveJob()
{
    // Another copy of the app may have counted on these days too: its counts stay, and this
    // copy's own since its last save are added to them; the history began at the earlier start.
    const auto apply = [cutoff = m_cutoff](const Stored &base, const Stored &mine, Stored theirs) {
        theirs.days = addedOnto(base.days, mine.days, std::move(theirs.days), cutoff);
        // The earlier start wins; a file without one takes this copy's.
        if (!theirs.trackingSince || (mine.trackingSince && *mine.trackingSince < *theirs.trackingSince))
            theirs.trackingSince = mine.trackingSince;
        return theirs;
    };
    // The job gets its own copies of the baseline and the counts, so recording can go on while it
    // is under way.
    return SaveJobs::merged<Stored>(m_file, m_clock.now(), Stored {m_saved, m_trackingSince},
        Stored {m_days, m_trackingSince}, {&encode, [](const QByteArray &bytes) { return decode(bytes); }}, apply,
        [this, apply](const Result<> &outcome, const Stored &written, const Stored &from) {
            if (const std::optional<QString> aside = m_file->takeAside())
                DebugLog::write(QStringLiteral("wrapped: kept the unreadable history as %1").arg(*aside));
            // A failed save leaves m_saved alone, so the counts it carried are still part of the
            // next save's difference.
            if (!outcome) {
                DebugLog::write(QStringLiteral("wrapped: not saved: %1").arg(outcome.error()));
                return;
            }
            m_saved = written.days;
            // What was counted here since the save began goes on top of what it wrote.
            const Stored now = apply(from, Stored {m_days, m_trackingSince}, written);
            // If the save began at 5 blocks and wrote 7 because another copy had added 2, and a
            // sixth was finished here meanwhile, this gives 7 + (6 − 5) = 8. The signal is sent
            // when the merge changed something here.
            if (now.days != m_days || now.trackingSince != m_trackingSince) {
                m_days = now.days;
                m_trackingSince = now.trackingSince;
                emit changed();
            }
        });
}

WrappedHistory::Day &WrappedHistory::today()
{
    // Creates a day of zeros on first use. The reference must not be used after save(), which may
    // erase entries from the map.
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
            // A lower or equal total changes nothing, so the order of reports, or a day listed
            // twice, does not matter.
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
    // One save and one signal cover the whole list, and a repeated report with the same totals
    // causes neither.
    if (changedAny) {
        save();
        emit changed();
    }
}
