#include "calc/rates_service.h"

#include "core/app_settings.h"
#include "platform/clock/clock.h"
#include "platform/clock/reference_date.h"
#include "platform/defaults/defaults_store.h"

RatesService::RatesService(DefaultsStore &defaults, Clock &clock, HttpClient &network, QUrl baseUrl, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_baseUrl(std::move(baseUrl))
    , m_network(network)
{ }

// A request in flight is dropped with the service.
RatesService::~RatesService() = default;

QUrl RatesService::defaultBaseUrl()
{
    // A public service with the European Central Bank's reference rates.
    return QUrl(QStringLiteral("https://api.frankfurter.app/"));
}

void RatesService::rate(const QString &from, const QString &to, Done done)
{
    load([from, to, done = std::move(done)](
             std::optional<RatesTable> table) { done(table ? table->rate(from, to) : std::nullopt); });
}

std::optional<RatesTable> RatesService::storedTable(bool freshOnly, QDateTime *storedAt) const
{
    const QJsonValue body = m_defaults.value(cacheKey);
    if (!body.isString())
        return std::nullopt;
    if (freshOnly) {
        const QJsonValue at = m_defaults.value(fetchedAtKey);
        if (!at.isDouble())
            return std::nullopt;
        const std::optional<QDateTime> when = ReferenceDate::dateAt(at.toDouble());
        if (!when)
            return std::nullopt;
        const qint64 ageMs = when->msecsTo(m_clock.now());
        // A date ahead of the clock is not trusted as fresh.
        if (ageMs < 0 || ageMs >= qint64(ttlSeconds * 1000))
            return std::nullopt;
        if (storedAt)
            *storedAt = *when;
    }
    return RatesTable::parse(body.toString().toUtf8());
}

void RatesService::load(std::function<void(std::optional<RatesTable>)> done)
{
    const QDateTime now = m_clock.now();
    if (m_memo && m_memo->fetchedAt.msecsTo(now) >= 0 && m_memo->fetchedAt.msecsTo(now) < qint64(ttlSeconds * 1000)) {
        done(m_memo->table);
        return;
    }
    QDateTime storedAt;
    if (auto table = storedTable(true, &storedAt)) {
        m_memo = Memo {*table, storedAt};
        done(std::move(table));
        return;
    }
    m_waiting.append(std::move(done));
    if (!m_fetching)
        fetch();
}

void RatesService::fetch()
{
    HttpRequest request;
    request.url = m_baseUrl.resolved(QUrl(QStringLiteral("latest?from=USD")));
    request.transferTimeoutMs = m_timeoutMs;
    request.deadlineMs = m_timeoutMs;
    // The reply is kept in the settings file: read no more of it than a rates table needs.
    request.maxBytes = kMaxReplyBytes;
    m_fetching = true;
    m_network.get(request, this, [this](const HttpReply &reply) { finish(reply); });
}

void RatesService::finish(const HttpReply &reply)
{
    m_fetching = false;
    const int status = reply.status.value_or(0);
    std::optional<RatesTable> table;
    if (reply.cutOff == HttpReply::CutOff::none && !reply.failed && status >= 200 && status <= 299) {
        const QByteArray &body = reply.body;
        table = RatesTable::parse(body);
        if (table) {
            const QDateTime now = m_clock.now();
            m_defaults.setValue(cacheKey, QString::fromUtf8(body));
            m_defaults.setValue(fetchedAtKey, ReferenceDate::secondsSince(now));
            m_memo = Memo {*table, now};
        }
    }
    // A failed fetch answers from the stored reply of any age, without keeping it in memory,
    // so the next query tries the network again.
    if (!table)
        table = storedTable(false);
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto &done : waiting)
        done(table);
}
