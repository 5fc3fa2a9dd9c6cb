#include "calc/rates.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

std::optional<RatesTable> RatesTable::parse(const QByteArray &reply)
{
    const QJsonDocument doc = QJsonDocument::fromJson(reply);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    const QJsonValue rates = root.value(QLatin1String("rates"));
    if (!rates.isObject())
        return std::nullopt;
    RatesTable table;
    const QJsonObject obj = rates.toObject();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (!it.value().isDouble())
            return std::nullopt;
        table.rates.insert(it.key(), it.value().toDouble());
    }
    const QJsonValue date = root.value(QLatin1String("date"));
    table.date = date.isString() ? date.toString() : QString();
    return table;
}

QString RatesTable::shortDate(const QString &date)
{
    static const char *const kMonths[]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList parts = date.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return date;
    bool monthOk = false;
    bool dayOk = false;
    const int month = parts[1].toInt(&monthOk, 10);
    const qlonglong day = parts[2].toLongLong(&dayOk, 10);
    if (!monthOk || !dayOk || month < 1 || month > 12)
        return date;
    return QString::number(day) + QLatin1Char(' ') + QLatin1String(kMonths[month - 1]);
}

std::optional<ExchangeRate> RatesTable::rate(const QString &from, const QString &to) const
{
    const auto dollarValue = [this](const QString &code) -> std::optional<double> {
        if (code == u"USD")
            return 1.0;
        const auto it = rates.constFind(code);
        return it == rates.constEnd() ? std::nullopt : std::optional<double>(*it);
    };
    const auto source = dollarValue(from.toUpper());
    const auto target = dollarValue(to.toUpper());
    if (!source || !target || !(*source > 0))
        return std::nullopt;
    return ExchangeRate {*target / *source, shortDate(date)};
}

const QSet<QString> &RatesTable::knownCodes()
{
    static const QSet<QString> codes = {
        QStringLiteral("USD"),
        QStringLiteral("EUR"),
        QStringLiteral("GBP"),
        QStringLiteral("INR"),
        QStringLiteral("JPY"),
        QStringLiteral("AUD"),
        QStringLiteral("BGN"),
        QStringLiteral("BRL"),
        QStringLiteral("CAD"),
        QStringLiteral("CHF"),
        QStringLiteral("CNY"),
        QStringLiteral("CZK"),
        QStringLiteral("DKK"),
        QStringLiteral("HKD"),
        QStringLiteral("HUF"),
        QStringLiteral("IDR"),
        QStringLiteral("ILS"),
        QStringLiteral("ISK"),
        QStringLiteral("KRW"),
        QStringLiteral("MXN"),
        QStringLiteral("MYR"),
        QStringLiteral("NOK"),
        QStringLiteral("NZD"),
        QStringLiteral("PHP"),
        QStringLiteral("PLN"),
        QStringLiteral("RON"),
        QStringLiteral("SEK"),
        QStringLiteral("SGD"),
        QStringLiteral("THB"),
        QStringLiteral("TRY"),
        QStringLiteral("ZAR"),
    };
    return codes;
}
