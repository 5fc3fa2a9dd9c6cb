/*
 * Checks cover art at two levels: a fetcher with its cache over a loader whose answers the test
 * scripts, then the real URL loader with a worker, an HTTP client and servers on loopback. A
 * loader case first makes an address, from a file, a data address or a canned HTTP reply, then
 * loads it and waits in the event loop for a result that carries either a cover or a failure text.
 * The last two tests cover timing: requests that pile up behind a busy worker, and a download that
 * would otherwise drag on.
 */
#include "media_fixture.h"

#include "platform/net/qt_http_client.h"
#include "platform/worker/area_worker.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <atomic>

using namespace mediatest;

namespace {

// Encodes in memory: the buffer writes straight into the byte array, so the array is complete as
// soon as save returns.
QByteArray png(QColor color, int side = 300)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    solid(color, side).save(&buffer, "PNG");
    return bytes;
}

// The CRC-32 a PNG chunk carries: it starts with all bits set, takes the low bit first and is
// inverted at the end. Negating the low bit gives a mask of all ones or all zeros, so the
// polynomial is mixed in just when a one bit is shifted out.
quint32 pngCrc(const char *data, int size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose header claims width x height: what a pixel bomb looks like before decoding.
QByteArray claimingPng(quint32 width, quint32 height)
{
    // Starts from a real 8x8 image, so the signature and the chunk layout hold and nothing but the
    // claimed size is false.
    QByteArray bytes = png(Qt::red, 8);
    // Signature (8), IHDR length (4) and type (4), then width and height; its CRC covers type and data.
    qToBigEndian(width, bytes.data() + 16);
    qToBigEndian(height, bytes.data() + 20);
    // Must follow both size writes, as the checksum covers them. The type at offset 12 (4 bytes)
    // and the header data (13 bytes) make 17 bytes, which end at offset 29, where the CRC is
    // stored. With a stale CRC a decoder could reject the file as damaged, and the size limit
    // would go untested.
    qToBigEndian(pngCrc(bytes.constData() + 12, 17), bytes.data() + 29);
    return bytes;
}

// Keys 0 to 7 fill the cache and key 8 pushes out key 0, although key 0 was looked up just before.
// Eviction goes by age of insertion, not by last use; a least-recently-used cache would have
// dropped key 1 instead.
TEST(ArtworkCacheTest, NinthKeyEvictsTheFirstAndLookupsDoNotProtect)
{
    ScriptedLoader loader;
    ArtworkFetcher fetcher(loader);
    QObject context;
    for (int i = 0; i < 9; ++i) {
        fetcher.fetch(QString::number(i), QStringLiteral("file:///%1").arg(i), &context, [](auto) {});
        loader.answer(QColor(Qt::red));
        if (i == 7) {
            EXPECT_TRUE(fetcher.cache().find(QStringLiteral("0"))) << "looked up, still the oldest";
        }
    }
    EXPECT_FALSE(fetcher.cache().find(QStringLiteral("0")));
    EXPECT_TRUE(fetcher.cache().find(QStringLiteral("1")));
    EXPECT_EQ(fetcher.cache().size(), ArtworkCache::kCapacity);
}

// One key goes through three fetches: a failed load, a retry that succeeds and a hit. The failure
// must leave no entry behind, or the retry would be answered from the cache and the cover would
// stay missing.
TEST(ArtworkCacheTest, CachedKeyAnswersWithoutALoadAndFailuresAreNotKept)
{
    LogCapture log;
    ScriptedLoader loader;
    ArtworkFetcher fetcher(loader);
    QObject context;
    std::optional<Artwork> got;
    fetcher.fetch(QStringLiteral("k"), QStringLiteral("file:///a"), &context, [&](auto a) { got = a; });
    loader.answer(std::nullopt);
    EXPECT_FALSE(got);
    fetcher.fetch(QStringLiteral("k"), QStringLiteral("file:///a"), &context, [&](auto a) { got = a; });
    ASSERT_EQ(loader.calls.size(), 1) << "a failure is tried again";
    loader.answer(QColor(Qt::green));
    ASSERT_TRUE(got);

    // Cleared so that a value seen below can come from the third fetch alone.
    got.reset();
    const int linesBefore = int(log.lines().size());
    fetcher.fetch(QStringLiteral("k"), QStringLiteral("file:///a"), &context, [&](auto a) { got = a; });
    // Gives an answer that is queued on the event loop the chance to arrive before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(got);
    // Three fetches, two loads: the failed one and its retry. The hit adds no address to the list.
    EXPECT_EQ(loader.urls.size(), 2);
    EXPECT_EQ(log.lines().size(), linesBefore) << "a cache hit writes no line";
    EXPECT_EQ(log.matching(QStringLiteral("media: artwork for k -> ")),
        (QStringList {"media: artwork for k -> nil", "media: artwork for k -> 64x64"}));
}

// The asker is still called back, with no cover, so it is not left waiting; the loader is not
// asked at all.
TEST(ArtworkCacheTest, TrackWithoutAddressFetchesNothing)
{
    ScriptedLoader loader;
    ArtworkFetcher fetcher(loader);
    QObject context;
    bool answered = false;
    fetcher.fetch(QStringLiteral("k"), QString(), &context, [&](auto a) {
        answered = true;
        EXPECT_FALSE(a);
    });
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(loader.urls.isEmpty());
}

// A loopback server answering every request with one canned reply (or none at all).
class OneReplyServer final : public QTcpServer
{
public:
    explicit OneReplyServer(QByteArray reply)
        : m_reply(std::move(reply))
    {
        // No port is given, so the system picks a free one and parallel test runs do not collide.
        // The address has to be built from serverPort() afterwards.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                // The socket is the context object, so the handler goes away with it. The request
                // is read but not parsed, and disconnectFromHost() closes after the pending bytes
                // are written, which lets a large reply go out whole.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    s->write(m_reply);
                    s->disconnectFromHost();
                });
            }
        });
    }
    [[nodiscard]] QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

private:
    QByteArray m_reply;
};

// Content-Length is taken from the body, so a reply is complete as HTTP even when its body is
// garbage; what fails then is the decoding, not the transfer.
QByteArray http(int status, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

// The address comes from a function because the table is built when the suite is registered. Files
// and servers are thus made inside the running test, for the one case that needs them.
struct LoadCase
{
    const char *name;
    std::function<QString(const QString &dir)> prepare; // returns the art address
    bool succeeds;
    QString failure; // part of the logged line
};

class LoaderTest : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(LoaderTest, LoadsFilesDataAndDownloadsWithinLimits)
{
    AreaWorker worker(QStringLiteral("test.media"));
    QtHttpClient network;
    UrlArtworkLoader loader(worker, network);
    const QString dir = testenv::freshDir(QStringLiteral("art"));
    const QString url = GetParam().prepare(dir);
    QObject context;
    std::optional<ArtworkLoad> result;
    loader.load(url, &context, [&](ArtworkLoad load) { result = std::move(load); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 8000));
    EXPECT_EQ(result->artwork.has_value(), GetParam().succeeds) << result->failure.toStdString();
    if (result->artwork) {
        // The 1200 pixel file is the case that puts this bound to work. The thumbnail is held as
        // encoded bytes, so it is decoded again to learn its size.
        EXPECT_LE(result->artwork->image.width(), Artwork::kMaxSide);
        EXPECT_EQ(QImage::fromData(result->artwork->thumb).size(), QSize(Artwork::kThumbSide, Artwork::kThumbSide));
    }
    EXPECT_TRUE(result->failure.contains(GetParam().failure)) << result->failure.toStdString();
}

// Owns the server of the current case: prepare returns just an address, and the server has to
// outlive it until the download is answered. A new call to served() replaces, and so closes, the
// one before.
static std::unique_ptr<OneReplyServer> g_server;

QString served(QByteArray reply)
{
    g_server = std::make_unique<OneReplyServer>(std::move(reply));
    return g_server->url(QStringLiteral("/cover.png"));
}

// The cases pair each source with its ways to fail, and the expected text tells which check
// refused. A folder is reported like a missing file, one reply exceeds the byte limit by 10, and
// port 1 on loopback is used as a place where nothing is expected to listen.
INSTANTIATE_TEST_SUITE_P(Addresses, LoaderTest,
    ::testing::Values(LoadCase {"LargeFileScaledDown",
                          [](const QString &d) {
                              testenv::writeFile(d + "/c.png", png(Qt::red, 1200));
                              return QUrl::fromLocalFile(d + "/c.png").toString();
                          },
                          true, ""},
        // Refused by its header's claim, before a decode that would take seconds.
        LoadCase {"FileClaimingTooManyPixels",
            [](const QString &d) {
                // The file stays tiny while its header claims 900 million pixels, about 3.6 GB at
                // four bytes each. The byte limit cannot catch this, so the refusal has to come
                // from the claimed size.
                testenv::writeFile(d + "/c.png", claimingPng(30000, 30000));
                return QUrl::fromLocalFile(d + "/c.png").toString();
            },
            false, "media: artwork of 30000x30000 pixels refused"},
        LoadCase {"DataClaimingTooManyPixels",
            [](const QString &) { return QString("data:image/png;base64," + claimingPng(100000, 300).toBase64()); },
            false, "refused"},
        LoadCase {"FileOf64BytesIsMissing",
            [](const QString &d) {
                // With the next case this pins the boundary: 64 bytes still count as missing or
                // empty, and 65 are the first to reach the decoder.
                testenv::writeFile(d + "/c.png", QByteArray(64, 'x'));
                return QUrl::fromLocalFile(d + "/c.png").toString();
            },
            false, "media: artwork file missing or empty"},
        LoadCase {"FileOf65GarbageBytes",
            [](const QString &d) {
                testenv::writeFile(d + "/c.png", QByteArray(65, 'x'));
                return QUrl::fromLocalFile(d + "/c.png").toString();
            },
            false, "media: artwork 65 bytes not decodable"},
        LoadCase {"FolderIsNoFile", [](const QString &d) { return QUrl::fromLocalFile(d).toString(); }, false,
            "missing or empty"},
        LoadCase {"DataBase64",
            [](const QString &) { return QString("data:image/png;base64," + png(Qt::blue).toBase64()); }, true, ""},
        LoadCase {"DataGarbage", [](const QString &) { return QStringLiteral("data:image/png;base64,AAAA"); }, false,
            "not decodable"},
        LoadCase {"HttpCover", [](const QString &) { return served(http(200, png(Qt::green))); }, true, ""},
        LoadCase {"HttpClaimingTooManyPixels",
            [](const QString &) { return served(http(200, claimingPng(30000, 30000))); }, false, "refused"},
        LoadCase {"HttpNotFound", [](const QString &) { return served(http(404, "no")); }, false, "HTTP 404"},
        LoadCase {"HttpGarbage", [](const QString &) { return served(http(200, QByteArray(500, 'g'))); }, false,
            "500 bytes not decodable"},
        LoadCase {"HttpTooLarge",
            [](const QString &) { return served(http(200, QByteArray(UrlArtworkLoader::kMaxBytes + 10, 'z'))); }, false,
            "larger than"},
        LoadCase {"NowhereToGo", [](const QString &) { return QStringLiteral("http://127.0.0.1:1/x.png"); }, false,
            "download failed"},
        LoadCase {"OtherScheme", [](const QString &) { return QStringLiteral("ftp://example/x.png"); }, false,
            "not supported"}),
    [](const auto &param) { return std::string(param.param.name); });

// Covers asked for while the worker is busy: only the newest is decoded, the ones it replaced
// answer with neither a cover nor a failure, and every asker gets an answer.
TEST(LoaderQueueTest, OnlyTheNewestWaitingCoverIsDecoded)
{
    AreaWorker worker(QStringLiteral("test.media"));
    QtHttpClient network;
    UrlArtworkLoader loader(worker, network);
    // Holds the worker in its first job until the requests are queued behind it. Atomic, because
    // this thread writes the flag while the worker's thread reads it.
    std::atomic<bool> release = false;
    worker.post([&] {
        while (!release)
            QThread::msleep(5);
    });
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    QObject context;
    QList<std::optional<ArtworkLoad>> results(std::size(colors));
    for (qsizetype i = 0; i < results.size(); ++i)
        loader.load(QString("data:image/png;base64," + png(colors[i]).toBase64()), &context,
            [&results, i](ArtworkLoad load) { results[i] = std::move(load); });
    // Comes after the last request, so the four really wait together, and before the wait below,
    // which could not end while the worker is held.
    release = true;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(results.cbegin(), results.cend(), [](const auto &r) { return r.has_value(); }); },
        8000));
    // Stops one short of the end: red, green and blue were replaced, yellow is the newest. An
    // empty failure text tells a replaced request from one that went wrong.
    for (qsizetype i = 0; i + 1 < results.size(); ++i) {
        EXPECT_FALSE(results[i]->artwork) << i;
        EXPECT_TRUE(results[i]->failure.isEmpty()) << i << results[i]->failure.toStdString();
    }
    ASSERT_TRUE(results.last()->artwork);
    EXPECT_EQ(results.last()->artwork->image.pixelColor(10, 10), QColor(Qt::yellow));
}

// A server that keeps sending, a byte at a time, never reaches the transfer time-out: the
// download's deadline ends it with one line.
TEST(LoaderDeadlineTest, TricklingServerIsCutOff)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTimer drip;
    QList<QTcpSocket *> clients;
    // The headers promise 100000 bytes. At one byte per 100 ms the body would take 10000 seconds,
    // yet the connection is never idle for long.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            clients << s;
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                s->readAll();
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
            });
        }
    });
    QObject::connect(&drip, &QTimer::timeout, &server, [&] {
        for (QTcpSocket *s : std::as_const(clients))
            s->write("x");
    });
    drip.start(100);
    AreaWorker worker(QStringLiteral("test.media"));
    QtHttpClient network;
    // The last argument shortens the deadline to 1500 ms, the 1.5 s named in the expected failure.
    // By then about 15 bytes of the body have come in.
    UrlArtworkLoader loader(worker, network, nullptr, 1500);
    QObject context;
    std::optional<ArtworkLoad> result;
    loader.load(QStringLiteral("http://127.0.0.1:%1/cover.png").arg(server.serverPort()), &context,
        [&](ArtworkLoad load) { result = std::move(load); });
    // Far longer than the deadline, so a slow machine does not fail the test, yet far shorter than
    // the full download.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
    EXPECT_FALSE(result->artwork);
    EXPECT_TRUE(result->failure.contains(QStringLiteral("not complete within 1.5 s"))) << result->failure.toStdString();
}

} // namespace
