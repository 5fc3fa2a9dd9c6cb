#include "core/locale_dates.h"

#include <QHash>

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace LocaleDates {
namespace {

QString &localeOverride()
{
    static QString id;
    return id;
}

// The C library's choice for LC_TIME; read on every call, like the locale of a new process.
QString environmentLocale()
{
    for (const char *name : {"LC_ALL", "LC_TIME", "LANG"}) {
        QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

icu::Locale currentLocale()
{
    const QString id = localeOverride().isEmpty() ? environmentLocale() : localeOverride();
    // "de_DE.UTF-8@euro": the code set and the modifier say nothing about how dates read.
    const QString name = id.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    // C and POSIX name no language: ICU would take them as its root locale, which writes
    // "Mon, Dec 8", "13:00" and "1 minutes ago".
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return icu::Locale("en_US");
    return icu::Locale(name.toUtf8().constData());
}

QString fromIcu(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

} // namespace

void setLocaleForTesting(const QString &localeId)
{
    localeOverride() = localeId;
}

QString format(const QDateTime &when, const char *skeleton, const QTimeZone &zone)
{
    if (!when.isValid())
        return {};
    // GUI thread only, like every view that calls it.
    static QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> cache;
    const icu::Locale locale = currentLocale();
    const QString key = QString::fromLatin1(locale.getName()) + QLatin1Char('|') + QString::fromUtf8(zone.id())
        + QLatin1Char('|') + QLatin1String(skeleton);
    auto it = cache.find(key);
    if (it == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status))
            return when.toString(Qt::ISODate);
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
        auto formatter = std::make_shared<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status))
            return when.toString(Qt::ISODate);
        const QByteArray zoneId = zone.isValid() ? zone.id() : QTimeZone::systemTimeZoneId();
        formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId.constData())));
        it = cache.insert(key, formatter);
    }
    icu::UnicodeString out;
    (*it)->format(static_cast<UDate>(when.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

QString format(const QDate &day, const char *skeleton)
{
    // Noon in UTC, written in UTC: the day named, whatever the zone.
    return format(QDateTime(day, QTime(12, 0), QTimeZone::utc()), skeleton, QTimeZone::utc());
}

QString relative(const QDateTime &when, const QDateTime &now, RelativeStyle style)
{
    if (!when.isValid() || !now.isValid())
        return {};
    // GUI thread only, like format().
    static QHash<QString, std::shared_ptr<icu::RelativeDateTimeFormatter>> cache;
    const icu::Locale locale = currentLocale();
    const bool named = style == RelativeStyle::namedWide;
    const QString key = QString::fromLatin1(locale.getName()) + (named ? QLatin1String("|named") : QLatin1String());
    auto it = cache.find(key);
    if (it == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        auto formatter = std::make_shared<icu::RelativeDateTimeFormatter>(
            locale, nullptr, named ? UDAT_STYLE_LONG : UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
        if (U_FAILURE(status))
            return {};
        it = cache.insert(key, formatter);
    }
    // The largest unit that fits, the way the platform's own relative formatter picks it.
    const double seconds = double(now.msecsTo(when)) / 1000.0;
    const double a = std::abs(seconds);
    struct Unit
    {
        double length;
        URelativeDateTimeUnit unit;
    };
    static constexpr Unit units[]
        = {{365 * 86400.0, UDAT_REL_UNIT_YEAR}, {30 * 86400.0, UDAT_REL_UNIT_MONTH}, {7 * 86400.0, UDAT_REL_UNIT_WEEK},
            {86400.0, UDAT_REL_UNIT_DAY}, {3600.0, UDAT_REL_UNIT_HOUR}, {60.0, UDAT_REL_UNIT_MINUTE}};
    double amount = std::trunc(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Unit &u : units) {
        if (a >= u.length) {
            amount = std::trunc(seconds / u.length);
            unit = u.unit;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    if (named)
        (*it)->format(amount, unit, out, status);
    else
        (*it)->formatNumeric(amount, unit, out, status);
    return U_FAILURE(status) ? QString() : fromIcu(out);
}

} // namespace LocaleDates
