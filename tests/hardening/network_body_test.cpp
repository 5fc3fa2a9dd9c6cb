// Replies that never end, as a hostile or broken server sends them: every request stops taking
// data at its limit, its connection is closed and memory stays near the limit.
#include "endless_server.h"

#include "media/artwork_loader.h"
#include "platform/net/qt_http_client.h"
#include "platform/worker/area_worker.h"

#include <QFile>
#include <QNetworkProxy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Runs the event loop until done() holds or waitMs pass, sampling the resident set; gives the
// largest growth over the figure at the start, in KiB.
qint64 peakGrowthWhile(const std::function<bool()> &done, int waitMs)
{
    const qint64 base = residentKiB();
    qint64 peak = base;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] { peak = std::max(peak, residentKiB()); });
    sample.start(20);
    (void)QTest::qWaitFor(done, waitMs); // the caller checks what came of it
    peak = std::max(peak, residentKiB());
    return peak - base;
}

constexpr qint64 kLimit = 1024 * 1024;
// Socket buffers on both ends of a loopback connection hold a few MiB the client never took.
constexpr qint64 kSlack = 16 * 1024 * 1024;

class EndlessBodyTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }
};

TEST_F(EndlessBodyTest, ARequestStopsAtItsLimitAndClosesTheConnection)
{
    EndlessChunkedServer server(std::chrono::seconds(10));
    QtHttpClient client;
    HttpRequest request;
    request.url = server.url();
    request.maxBytes = kLimit;
    request.deadlineMs = 20000;
    QObject asker;
    std::optional<HttpReply> answer;
    client.get(request, &asker, [&](const HttpReply &reply) { answer = reply; });
    const qint64 growth = peakGrowthWhile([&] { return answer.has_value() && server.finished(); }, 10000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->cutOff, HttpReply::CutOff::tooLarge);
    EXPECT_TRUE(answer->body.isEmpty());
    // Closed long before the server's own end: the client hung up.
    EXPECT_TRUE(server.finished());
    EXPECT_TRUE(server.clientClosed());
    EXPECT_LT(server.sent(), kLimit + kSlack);
    EXPECT_LT(growth * 1024, kLimit + kSlack) << "grew by " << growth << " KiB";
    RecordProperty("peak_growth_kib", int(growth));
    RecordProperty("bytes_sent", int(server.sent()));
}

TEST_F(EndlessBodyTest, EndlessArtworkIsRefusedAndItsConnectionClosed)
{
    EndlessChunkedServer server(std::chrono::seconds(15));
    QtHttpClient network;
    AreaWorker worker(QStringLiteral("artwork-test"));
    UrlArtworkLoader loader(worker, network);
    QObject context;
    std::optional<ArtworkLoad> load;
    loader.load(server.url(QStringLiteral("/cover.png")).toString(), &context, [&](ArtworkLoad l) { load = l; });
    const qint64 growth = peakGrowthWhile([&] { return load.has_value() && server.finished(); }, 15000);
    ASSERT_TRUE(load);
    EXPECT_FALSE(load->artwork);
    EXPECT_TRUE(load->failure.contains(QStringLiteral("larger than"))) << load->failure.toStdString();
    EXPECT_TRUE(server.clientClosed());
    EXPECT_LT(server.sent(), UrlArtworkLoader::kMaxBytes + kSlack);
    EXPECT_LT(growth * 1024, UrlArtworkLoader::kMaxBytes + kSlack) << "grew by " << growth << " KiB";
    RecordProperty("peak_growth_kib", int(growth));
    RecordProperty("bytes_sent", int(server.sent()));
}

} // namespace
