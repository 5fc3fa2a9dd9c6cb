/*
 * Keeps the calculator's results as JSON text in the defaults and as a list in memory. CalcHistory
 * changes its list and passes the whole of it to the store, which merges it with what is stored by
 * then. The store remembers the list it last loaded or saved as the base of that merge, so loading
 * has to come before the first save; the CalcHistory constructor sees to that through
 * initialList(). Text that does not decode is held until the next save and then moved to a key of
 * its own.
 */
#include "calc/calc_history.h"

#include "platform/clock/clock.h"
#include "platform/clock/reference_date.h"
#include "platform/defaults/defaults_store.h"
#include "platform/files/save_jobs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

void appendJsonString(QByteArray &out, const QString &text)
{
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        // Unsigned, so that the bytes of a non-ASCII character (0x80 and up) are not taken for
        // negative control codes below 0x20; they pass through as UTF-8.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out.append(buf);
            } else {
                out.append(ch);
            }
        }
    }
    out.append('"');
}

void appendNumber(QByteArray &out, double value)
{
    char buf[64];
    // Gives the shortest text that reads back as the same double, with a point as the decimal sign
    // in any locale.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr - buf);
}

std::optional<QUuid> parseUuid(const QString &text)
{
    // 32 hex digits and four hyphens; this turns away the form with braces, which fromString()
    // would accept.
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // fromString() also returns the null id for text it cannot read, so only the spelled-out zeros
    // may yield it.
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

} // namespace

QByteArray CalcHistoryStore::encode(const QList<CalcEntry> &entries)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const CalcEntry &e = entries[i];
        if (i > 0)
            out.append(',');
        out.append("{\"id\":");
        appendJsonString(out, e.id.toString(QUuid::WithoutBraces).toUpper());
        out.append(",\"expression\":");
        appendJsonString(out, e.expression);
        out.append(",\"display\":");
        appendJsonString(out, e.display);
        out.append(",\"at\":");
        appendNumber(out, ReferenceDate::secondsSince(e.at));
        out.append('}');
    }
    out.append(']');
    return out;
}

// All or nothing: one entry with a missing field, a wrong type, a bad id or a bad time fails the
// whole list, so that save() keeps the original text instead of losing entries silently. "[]" is a
// valid empty list, and unknown keys are ignored.
std::optional<QList<CalcEntry>> CalcHistoryStore::decode(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<CalcEntry> entries;
    const QJsonArray array = doc.array();
    entries.reserve(array.size());
    for (const QJsonValue &item : array) {
        if (!item.isObject())
            return std::nullopt;
        const QJsonObject o = item.toObject();
        const QJsonValue id = o.value(QLatin1String("id"));
        const QJsonValue expression = o.value(QLatin1String("expression"));
        const QJsonValue display = o.value(QLatin1String("display"));
        const QJsonValue at = o.value(QLatin1String("at"));
        if (!id.isString() || !expression.isString() || !display.isString() || !at.isDouble())
            return std::nullopt;
        const auto uuid = parseUuid(id.toString());
        const std::optional<QDateTime> when = ReferenceDate::dateAt(at.toDouble());
        if (!uuid || !when)
            return std::nullopt;
        entries.append({*uuid, expression.toString(), display.toString(), *when});
    }
    return entries;
}

QList<CalcEntry> CalcHistoryStore::load()
{
    m_undecodable.reset();
    const QJsonValue stored = m_defaults.value(key);
    if (stored.isUndefined())
        return {};
    if (stored.isString()) {
        if (auto entries = decode(stored.toString().toUtf8())) {
            m_saved = *entries;
            return *entries;
        }
    }
    // Reached for a value that is not a string as well as for text that fails to decode. A missing
    // key has returned above and leaves nothing to keep aside.
    m_undecodable = stored;
    return {};
}

void CalcHistoryStore::save(const QList<CalcEntry> &entries)
{
    // Checked first, so sample entries never reach the defaults and nothing is moved aside either.
    if (m_samples)
        return;
    if (m_undecodable) {
        // Keep what could not be read rather than overwrite it.
        const QString base
            = key + QStringLiteral(".corrupt-") + m_clock.now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString aside = base;
        // A second list kept aside within the same second gets "-2", the next "-3", so an earlier
        // one is not overwritten.
        for (int n = 2; m_defaults.contains(aside); ++n)
            aside = base + u'-' + QString::number(n);
        m_defaults.setValue(aside, *m_undecodable);
        m_undecodable.reset();
    }
    // Applied to the list as stored at the save: another copy of the app may have added to it.
    m_defaults.update(key, [base = m_saved, entries](const QJsonValue &stored) {
        std::optional<QList<CalcEntry>> theirs;
        if (stored.isString())
            theirs = decode(stored.toString().toUtf8());
        // Nothing readable is stored, or no other copy has written since the base was taken: this
        // list can replace it as it stands.
        if (!theirs || *theirs == base)
            return QJsonValue(QString::fromUtf8(encode(entries)));
        QList<CalcEntry> merged = StoreMerge::records(base, entries, *theirs, [](const CalcEntry &e) { return e.id; });
        // The cut below must drop the oldest entries, so the merged list is put newest first
        // before it. Entries with equal times keep their merged order.
        std::stable_sort(
            merged.begin(), merged.end(), [](const CalcEntry &a, const CalcEntry &b) { return a.at > b.at; });
        merged = merged.mid(0, maxEntries);
        return QJsonValue(QString::fromUtf8(encode(merged)));
    });
    // This copy's own list, not the merged one: with the merged list as base, entries that another
    // copy added and that are not in memory here would look deleted at the next save.
    m_saved = entries;
}

QList<CalcEntry> CalcHistoryStore::initialList(const QDateTime &now)
{
    QList<CalcEntry> list = load();
    // Samples also step in when the stored list is empty or unreadable.
    if (list.isEmpty() && m_samples)
        list = m_samples(now);
    return list;
}

CalcHistory::CalcHistory(CalcHistoryStore &store, Clock &clock)
    : m_store(store)
    , m_clock(clock)
    , m_entries(store.initialList(clock.now()))
{ }

void CalcHistory::add(const QString &expression, const QString &display)
{
    // Typing the same line twice gives two entries, since each gets a new id. The newest goes
    // first, so the resize below drops the oldest: a 51st entry pushes out the one at the end.
    m_entries.prepend({QUuid::createUuid(), expression, display, m_clock.now()});
    if (m_entries.size() > CalcHistoryStore::maxEntries)
        m_entries.resize(CalcHistoryStore::maxEntries);
    m_store.save(m_entries);
}

void CalcHistory::clear()
{
    m_entries.clear();
    // Saved as an empty list rather than by removing the key, so the store can compare it with the
    // base.
    m_store.save(m_entries);
}

namespace DemoMode {

QList<CalcEntry> calcHistory(const QDateTime &now)
{
    const auto entry = [&now](const char *expression, const char *display, int secondsAgo) {
        return CalcEntry {
            QUuid::createUuid(), QString::fromUtf8(expression), QString::fromUtf8(display), now.addSecs(-secondsAgo)};
    };
    // Listed newest first by hand, because initialList() passes samples on unsorted.
    return {
        entry("120 usd in inr", "11,512.8 INR", 60),
        entry("5 km in mi", "3.106856 mi", 240),
        entry("20% of 150", "30", 540),
        entry("24*7", "168", 900),
    };
}

} // namespace DemoMode
