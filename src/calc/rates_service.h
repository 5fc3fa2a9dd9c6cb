#pragma once

#include "calc/rates.h"
#include "platform/net/http_client.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>

class Clock;
class DefaultsStore;

// Dollar-based reference rates from the exchange-rate service, kept 12 hours in memory and
// in the defaults. A failed fetch (an error, a time-out, a reply larger than a rates table
// can be) falls back to the stored reply whatever its age.
class RatesService final : public QObject, public RateProvider
{
    Q_OBJECT
public:
    static inline const QString cacheKey = QStringLiteral("calcRatesJSON");
    static inline const QString fetchedAtKey = QStringLiteral("calcRatesFetchedAt");
    static constexpr double ttlSeconds = 43200;
    static constexpr int defaultTimeoutMs = 8000;
    // A rates table is about 2 KiB; a longer reply is refused, not stored.
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;

    RatesService(DefaultsStore &defaults, Clock &clock, HttpClient &network, QUrl baseUrl = defaultBaseUrl(),
        QObject *parent = nullptr);
    ~RatesService() override;

    [[nodiscard]] static QUrl defaultBaseUrl();

    void rate(const QString &from, const QString &to, Done done) override;
    // The rates as load() finds them (memory, fresh stored copy, network, stale stored copy).
    void load(std::function<void(std::optional<RatesTable>)> done);

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    [[nodiscard]] bool hasMemo() const { return m_memo.has_value(); }

private:
    struct Memo
    {
        RatesTable table;
        QDateTime fetchedAt;
    };

    void fetch();
    void finish(const HttpReply &reply);
    [[nodiscard]] std::optional<RatesTable> storedTable(bool freshOnly, QDateTime *storedAt = nullptr) const;

    DefaultsStore &m_defaults;
    Clock &m_clock;
    QUrl m_baseUrl;
    int m_timeoutMs = defaultTimeoutMs;
    HttpClient &m_network;
    std::optional<Memo> m_memo;
    // Callers waiting for the one request in flight.
    QList<std::function<void(std::optional<RatesTable>)>> m_waiting;
    bool m_fetching = false;
};
