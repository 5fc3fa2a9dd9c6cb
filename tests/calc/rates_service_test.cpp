/*
 * Runs RatesService against a real HTTP server on loopback and checks when it asks the network,
 * what it stores and which copy answers. A query is answered from memory, from the reply stored in
 * the defaults or from a new request, depending on the age of the data by the ManualClock. Request
 * timeouts run in real time, so those tests shorten them. The server's fields choose how it
 * replies and have to be set before the query.
 */
#include "calc/calc_engine.h"
#include "calc/rates_service.h"
#include "platform/clock/manual_clock.h"
#include "platform/clock/reference_date.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/net/qt_http_client.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The two replies differ in both rate and date, so an answer of 83.12 or "5 Dec" came from the
// server and one of 80.0 or "28 Nov" from the stored copy.
const QByteArray kReply = R"({"amount":1.0,"base":"USD","date":"2024-12-05","rates":{"EUR":0.95,"INR":83.12}})";
const QByteArray kOlderReply = R"({"base":"USD","date":"2024-11-28","rates":{"EUR":0.9,"INR":80.0}})";

// A loopback HTTP server that answers every request the same way and counts them.
class HttpFixture : public QObject
{
public:
    HttpFixture()
    {
        // No port is given, so the system picks a free one; url() reads it back.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffer[socket] += socket->readAll();
                    // A request may arrive in pieces. It is counted and answered once the blank
                    // line that ends its headers is in.
                    if (!buffer[socket].contains("\r\n\r\n"))
                        return;
                    ++hits;
                    lastRequest = buffer[socket].left(buffer[socket].indexOf("\r\n"));
                    // The request has been counted, but the connection stays open with no reply.
                    if (hang)
                        return;
                    if (trickle) {
                        // Headers promise a long body that then arrives a byte at a time.
                        socket->write(
                            "HTTP/1.1 200 X\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n");
                        // The timer belongs to the socket and goes away with it. At one byte per
                        // 50 ms the promised 100000 bytes would take well over an hour.
                        auto *drip = new QTimer(socket);
                        QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
                        drip->start(50);
                        return;
                    }
                    QByteArray response = "HTTP/1.1 " + QByteArray::number(status)
                        + " X\r\nContent-Type: application/json\r\n"
                        + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
                    socket->write(response);
                    // Closes the connection after the written response has been sent.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    [[nodiscard]] QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/").arg(server.serverPort())); }

    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> buffer;
    int hits = 0;
    int status = 200;
    QByteArray body = kReply;
    QByteArray lastRequest;
    bool hang = false;
    bool trickle = false;
};

// Keeps "answered with no rate" apart from "not answered yet"; an empty optional alone would mean
// both.
struct Answer
{
    bool done = false;
    std::optional<ExchangeRate> rate;
};

// Turns the callback into a return value by running the event loop until the answer comes. If five
// seconds pass without one, the test is marked failed and the result is empty.
std::optional<ExchangeRate> askRate(RatesService &service, const char *from = "USD", const char *to = "INR")
{
    Answer answer;
    service.rate(QString::fromLatin1(from), QString::fromLatin1(to), [&answer](std::optional<ExchangeRate> r) {
        answer.done = true;
        answer.rate = std::move(r);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.done; }, 5000));
    return answer.rate;
}

class RatesServiceTest : public ::testing::Test
{
protected:
    // The fixture is on loopback: a proxy from the environment must not get in between.
    static void SetUpTestSuite() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }

    // Services made in one test share defaults, clock and server, so a second call acts as a
    // restart of the application.
    std::unique_ptr<RatesService> makeService()
    {
        return std::make_unique<RatesService>(defaults, clock, network, http.url());
    }
    void storeReply(const QByteArray &body, const QDateTime &at)
    {
        defaults.setValue(RatesService::cacheKey, QString::fromUtf8(body));
        defaults.setValue(RatesService::fetchedAtKey, ReferenceDate::secondsSince(at));
        // Forgets the two writes made here, so writes() later counts what the service itself
        // stored.
        defaults.clearWrites();
    }

    HttpFixture http;
    MemoryDefaultsStore defaults;
    ManualClock clock;
    QtHttpClient network;
};

TEST_F(RatesServiceTest, FetchesOnceAndStoresTheReply)
{
    auto service = makeService();
    const auto rate = askRate(*service);
    ASSERT_TRUE(rate);
    EXPECT_DOUBLE_EQ(rate->rate, 83.12);
    EXPECT_EQ(rate->asOf, QStringLiteral("5 Dec"));
    EXPECT_EQ(http.hits, 1);
    // The request names USD alone. Other pairs come from that one table: EUR to USD below is 1 /
    // 0.95, with no second request.
    EXPECT_EQ(http.lastRequest, QByteArray("GET /api/latest?from=USD HTTP/1.1"));
    EXPECT_EQ(defaults.value(RatesService::cacheKey).toString().toUtf8(), kReply);
    EXPECT_DOUBLE_EQ(defaults.value(RatesService::fetchedAtKey).toDouble(), ReferenceDate::secondsSince(clock.now()));

    // Within 12 hours the memory answers.
    clock.advanceSeconds(11 * 3600);
    EXPECT_DOUBLE_EQ(askRate(*service, "EUR", "USD")->rate, 1 / 0.95);
    EXPECT_EQ(http.hits, 1);
    // After 12 hours the service asks again.
    clock.advanceSeconds(3600);
    EXPECT_TRUE(askRate(*service));
    EXPECT_EQ(http.hits, 2);
}

TEST_F(RatesServiceTest, ARestartWithinTwelveHoursMakesNoRequest)
{
    askRate(*makeService());
    ASSERT_EQ(http.hits, 1);
    clock.advanceSeconds(12 * 3600 - 60);
    auto restarted = makeService();
    const auto rate = askRate(*restarted);
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->asOf, QStringLiteral("5 Dec"));
    EXPECT_EQ(http.hits, 1);
    // The stored copy was loaded into memory, with no request made.
    EXPECT_TRUE(restarted->hasMemo());
}

TEST_F(RatesServiceTest, ConcurrentQueriesShareOneRequest)
{
    auto service = makeService();
    int answers = 0;
    // The queries are made before the event loop runs, so no reply can arrive between them. An
    // empty answer is not counted and would make the wait below fail.
    for (int i = 0; i < 3; ++i)
        service->rate(QStringLiteral("USD"), QStringLiteral("EUR"), [&answers](auto r) { answers += r ? 1 : 0; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 3; }, 5000));
    EXPECT_EQ(http.hits, 1);
}

TEST_F(RatesServiceTest, ABadReplyIsNotStoredAndTheOldCopyAnswersWithItsDate)
{
    const struct
    {
        int status;
        QByteArray body;
    } failures[] = {{500, kReply}, {404, "{}"}, {200, "not json"}, {200, R"({"rates":{"EUR":"0.9"}})"}, {200, "[1]"}};
    for (const auto &failure : failures) {
        const QDateTime weekOld = clock.now().addDays(-7);
        storeReply(kOlderReply, weekOld);
        http.status = failure.status;
        http.body = failure.body;
        const int hitsBefore = http.hits;
        // A new service for each case, so nothing held in memory carries over from the one before.
        auto service = makeService();
        const auto rate = askRate(*service);
        ASSERT_TRUE(rate) << failure.status << failure.body.constData();
        EXPECT_DOUBLE_EQ(rate->rate, 80.0);
        EXPECT_EQ(rate->asOf, QStringLiteral("28 Nov"));
        EXPECT_EQ(defaults.writes().size(), 0) << "a bad reply must not be stored";
        EXPECT_FALSE(service->hasMemo());
        // Not kept in memory: the next query tries the network again.
        askRate(*service);
        // One request for each of the two queries: the old copy answered the first but did not
        // count as fresh for the second.
        EXPECT_EQ(http.hits, hitsBefore + 2);
    }
}

TEST_F(RatesServiceTest, NoRatesAnywhereGivesNone)
{
    http.status = 503;
    auto service = makeService();
    EXPECT_FALSE(askRate(*service));
    // A stored copy that does not parse is no help either.
    storeReply("garbage", clock.now());
    EXPECT_FALSE(askRate(*service));
    EXPECT_EQ(http.hits, 2);
}

TEST_F(RatesServiceTest, ATimeoutFallsBackToTheStoredCopy)
{
    storeReply(kOlderReply, clock.now().addDays(-2));
    http.hang = true;
    auto service = makeService();
    service->setTimeoutMs(300);
    const auto rate = askRate(*service);
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->asOf, QStringLiteral("28 Nov"));
    // The request did reach the server, so the old copy answered because the wait ran out.
    EXPECT_EQ(http.hits, 1);
}

// Bytes keep arriving every 50 ms, so a limit on silence alone would not expire within 300 ms. The
// timeout has to cover the whole request.
TEST_F(RatesServiceTest, ASlowSteadyReplyStillEndsAtTheTimeout)
{
    storeReply(kOlderReply, clock.now().addDays(-2));
    http.trickle = true;
    auto service = makeService();
    service->setTimeoutMs(300);
    const auto rate = askRate(*service);
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->asOf, QStringLiteral("28 Nov"));
}

TEST_F(RatesServiceTest, AStoredDateAheadOfTheClockIsNotFresh)
{
    // An hour ahead makes the age negative, which a bare "less than 12 hours" check would accept
    // as fresh.
    storeReply(kOlderReply, clock.now().addSecs(3600));
    auto service = makeService();
    EXPECT_EQ(askRate(*service)->asOf, QStringLiteral("5 Dec"));
    EXPECT_EQ(http.hits, 1);
}

TEST_F(RatesServiceTest, UnreachableServiceWithNothingStoredIsUnavailable)
{
    // Read before close(), since a closed server no longer reports its port.
    const quint16 port = http.server.serverPort();
    http.server.close();
    RatesService service(defaults, clock, network, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    EXPECT_FALSE(askRate(service));
}

} // namespace

// The reply is kept in the settings file: one larger than a rates table can be is neither
// stored nor used, however well formed, and the stored copy answers instead.
TEST_F(RatesServiceTest, AReplyLargerThanARatesTableIsNotStored)
{
    storeReply(kOlderReply, clock.now().addDays(-2));
    QByteArray padded = kReply;
    // Drops the closing brace so that a padding member of 4 MiB can be added before the object is
    // closed again.
    padded.chop(1);
    padded += R"(,"padding":")" + QByteArray(4 * 1024 * 1024, 'x') + R"("})";
    // Makes sure that size is the reason for the refusal, not a parse error.
    ASSERT_TRUE(RatesTable::parse(padded)) << "well formed";
    http.body = padded;
    auto service = makeService();
    // A long limit, so that a slow transfer of the big body is not mistaken for the refusal.
    service->setTimeoutMs(20000);
    const auto rate = askRate(*service);
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->asOf, QStringLiteral("28 Nov"));
    EXPECT_EQ(defaults.value(RatesService::cacheKey).toString().toUtf8(), kOlderReply);
    EXPECT_FALSE(service->hasMemo());
}
