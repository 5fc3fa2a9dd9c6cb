// The HTTP client as the app gets it: made from its module at the first request, and the Qt
// Network client itself against a loopback server.
#include "platform/net/net_module.h"
#include "platform/net/qt_http_client.h"
#include "support/wait_until.h"

#include <QHash>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace {

// Answers each request with `response` once its head has arrived; an empty response leaves the
// request hanging. Keeps the last head and whether a client went away.
class ScriptedServer : public QObject
{
public:
    ScriptedServer()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this] { ++closed; });
            }
        });
    }
    [[nodiscard]] QUrl url(const QString &path = QStringLiteral("/x")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    }

    QTcpServer server;
    QByteArray response;
    QByteArray lastHead;
    int closed = 0;

private:
    void serve(QTcpSocket *socket)
    {
        pending[socket] += socket->readAll();
        if (!pending[socket].contains("\r\n\r\n"))
            return;
        lastHead = pending.take(socket);
        if (!response.isEmpty())
            socket->write(response);
    }

    QHash<QTcpSocket *, QByteArray> pending;
};

std::optional<HttpReply> fetch(HttpClient &client, const HttpRequest &request, int waitMs = 5000)
{
    QObject context;
    std::optional<HttpReply> answer;
    client.get(request, &context, [&](const HttpReply &reply) { answer = reply; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, waitMs))
        return std::nullopt;
    return answer;
}

HttpRequest requestFor(const QUrl &url)
{
    HttpRequest request;
    request.url = url;
    request.maxBytes = 1024;
    request.deadlineMs = 3000;
    return request;
}

class HttpClientTest : public ::testing::Test
{
protected:
    // The server is on loopback: a proxy from the environment must not get in between.
    static void SetUpTestSuite() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }

    ScriptedServer http;
};

TEST_F(HttpClientTest, RepliesCarryWhatTheServerSaidAndWhyTheyWereCut)
{
    struct Case
    {
        const char *name;
        QByteArray response;
        HttpReply::CutOff cutOff;
        bool failed;
        std::optional<int> status;
        QByteArray body;
    };
    const QByteArray big(2000, 'z');
    const Case cases[] = {
        {"ok", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", HttpReply::CutOff::none, false,
            200, "hello"},
        {"error status", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\ngone",
            HttpReply::CutOff::none, true, 404, {}},
        // Refused on the length it announces, before a byte of the body is sent.
        {"announced too large", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n", HttpReply::CutOff::tooLarge, true,
            200, {}},
        {"unannounced too large", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big, HttpReply::CutOff::tooLarge,
            true, 200, {}},
    };
    QtHttpClient client;
    for (const Case &c : cases) {
        http.response = c.response;
        const auto reply = fetch(client, requestFor(http.url()));
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->cutOff, c.cutOff) << c.name;
        EXPECT_EQ(reply->failed, c.failed) << c.name;
        EXPECT_EQ(reply->failed, !reply->errorText.isEmpty()) << c.name;
        EXPECT_EQ(reply->status, c.status) << c.name;
        if (c.cutOff != HttpReply::CutOff::none) {
            EXPECT_TRUE(reply->body.isEmpty()) << c.name;
        } else if (!c.failed) {
            EXPECT_EQ(reply->body, c.body) << c.name;
        }
        EXPECT_EQ(reply->cutOff == HttpReply::CutOff::tooLarge,
            reply->cutOffText == QStringLiteral("the reply is larger than 1 KiB"))
            << c.name;
    }
}

TEST_F(HttpClientTest, SendsTheGivenHeadersAndEndsASilentServerAtTheDeadline)
{
    QtHttpClient client;
    HttpRequest request = requestFor(http.url(QStringLiteral("/feed.xml")));
    request.headers.append({QByteArrayLiteral("User-Agent"), QByteArrayLiteral("Velmora/1.4 (4)")});
    request.deadlineMs = 300;
    const auto reply = fetch(client, request);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(http.lastHead.startsWith("GET /feed.xml HTTP/1.1\r\n")) << http.lastHead.toStdString();
    EXPECT_TRUE(http.lastHead.contains("\r\nUser-Agent: Velmora/1.4 (4)\r\n")) << http.lastHead.toStdString();
    EXPECT_EQ(reply->cutOff, HttpReply::CutOff::deadline);
    EXPECT_EQ(reply->cutOffText, QStringLiteral("no reply within 0.3 seconds"));
    EXPECT_FALSE(reply->status);
}

TEST_F(HttpClientTest, AnHttpsOnlyRequestStopsAtARedirectElsewhere)
{
    QtHttpClient client;
    http.response = "HTTP/1.1 301 Moved\r\nLocation: http://127.0.0.1:1/next\r\nContent-Length: 0\r\n\r\n";
    HttpRequest request = requestFor(http.url());
    request.redirects = HttpRequest::Redirects::httpsOnly;
    const auto reply = fetch(client, request);
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->refusedRedirect);
    EXPECT_EQ(reply->refusedRedirect->scheme(), QStringLiteral("http"));
    EXPECT_TRUE(reply->failed);
}

// An asker that goes takes its request with it: the connection is closed, nothing answers.
TEST_F(HttpClientTest, AGoneAskerDropsItsRequest)
{
    QtHttpClient client;
    bool answered = false;
    {
        QObject asker;
        client.get(requestFor(http.url()), &asker, [&](const HttpReply &) { answered = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !http.lastHead.isEmpty(); }, 5000));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return http.closed > 0; }, 5000));
    ASSERT_TRUE(testenv::drainQueued());
    EXPECT_FALSE(answered);
}

// Nothing is loaded before the first request; then the client is made once, on a thread of its
// own, and used for all. The asker is never held up by the making (a module's load), and hears
// the answers on its own thread.
TEST_F(HttpClientTest, TheDeferredClientIsMadeAtTheFirstRequestOffTheAskersThread)
{
    std::atomic<int> made = 0;
    std::atomic<bool> makeMayEnd = false;
    std::atomic<QThread *> madeOn = nullptr;
    DeferredHttpClient deferred([&] {
        madeOn = QThread::currentThread();
        // A slow load: it must not keep the asker waiting.
        for (int i = 0; i < 500 && !makeMayEnd; ++i)
            QThread::msleep(10);
        ++made;
        return std::make_unique<QtHttpClient>();
    });
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(deferred.isLoaded());
    http.response = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

    QObject context;
    std::optional<HttpReply> answer;
    QThread *answeredOn = nullptr;
    deferred.get(requestFor(http.url()), &context, [&](const HttpReply &reply) {
        answer = reply;
        answeredOn = QThread::currentThread();
    });
    EXPECT_EQ(made, 0) << "the asker waited for the client to be made";
    makeMayEnd = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_EQ(answer->body, "ok");
    EXPECT_NE(madeOn.load(), QThread::currentThread());
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_TRUE(deferred.isLoaded());

    const auto again = fetch(deferred, requestFor(http.url()));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, "ok");
    EXPECT_EQ(made, 1);
}

// Through the deferred client too, an asker that goes takes its request with it; a client that
// goes ends the requests still running, unanswered.
TEST_F(HttpClientTest, TheDeferredClientDropsTheRequestsOfAskersThatGo)
{
    bool answered = false;
    QObject stays;
    {
        DeferredHttpClient deferred([] { return std::make_unique<QtHttpClient>(); });
        {
            QObject asker;
            deferred.get(requestFor(http.url()), &asker, [&](const HttpReply &) { answered = true; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return !http.lastHead.isEmpty(); }, 5000));
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return http.closed > 0; }, 5000));

        http.lastHead.clear();
        deferred.get(requestFor(http.url()), &stays, [&](const HttpReply &) { answered = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !http.lastHead.isEmpty(); }, 5000));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return http.closed > 1; }, 5000));
    ASSERT_TRUE(testenv::drainQueued());
    EXPECT_FALSE(answered);
}

// The module as the app loads it answers through Qt Network; without it every request fails with
// one line, later (never inside the call), and the log says why once.
TEST_F(HttpClientTest, TheModuleAnswersAndItsAbsenceIsAFailureOfOneLine)
{
    QStringList log;
    const auto record = [&](const QString &line) { log.append(line); };
    auto loaded = loadHttpClient(record, QStringLiteral(NET_MODULE_DIR));
    http.response = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    const auto reply = fetch(*loaded, requestFor(http.url()));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "ok");
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();

    QTemporaryDir empty;
    DeferredHttpClient missing([&] { return loadHttpClient(record, empty.path()); });
    for (int i = 0; i < 2; ++i) {
        QObject context;
        std::optional<HttpReply> answer;
        missing.get(requestFor(http.url()), &context, [&](const HttpReply &r) { answer = r; });
        EXPECT_FALSE(answer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
        EXPECT_TRUE(answer->failed);
        EXPECT_EQ(answer->errorText, QStringLiteral("the network is unavailable (its module could not be loaded)"));
        EXPECT_FALSE(answer->errorText.contains(u'\n'));
    }
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Network unavailable: "))) << log[0].toStdString();
}

} // namespace
