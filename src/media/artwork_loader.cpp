/*
 * Gets a track's cover from a file, a data address or the web and delivers it through a callback.
 * ArtworkFetcher tries its cache first and otherwise asks the loader, which sorts the address by
 * scheme and gives reading and decoding to a worker. Downloads go through the HTTP client first
 * and reach the worker once the body is there. Decodes share one waiting slot guarded by a mutex.
 * Each callback is tied to a context object and is dropped when that object is gone.
 */
#include "media/artwork_loader.h"
#include "platform/files/whole_file.h"

#include "core/debug_log.h"
#include "platform/net/http_client.h"
#include "platform/worker/area_worker.h"

#include <QUrl>

#include <mutex>

namespace {

// Runs on the worker for all three kinds of address. The header's size is tested here as well as
// in decode(), because decode() answers a refusal and a broken picture alike with nothing, and the
// log line should tell them apart.
ArtworkLoad decoded(const QByteArray &bytes)
{
    if (const QSize size = ArtworkImages::claimedSize(bytes); ArtworkImages::tooManyPixels(size))
        return {std::nullopt,
            QStringLiteral("media: artwork of %1x%2 pixels refused (more than %3 million)")
                .arg(size.width())
                .arg(size.height())
                .arg(Artwork::kMaxPixels / 1'000'000)};
    ArtworkLoad out;
    out.artwork = ArtworkImages::decode(bytes);
    if (!out.artwork)
        out.failure = QStringLiteral("media: artwork %1 bytes not decodable").arg(bytes.size());
    return out;
}

ArtworkLoad readFile(const QString &path)
{
    // The limit is passed into the read itself, and an oversized file comes back as its own
    // outcome, which is tested before the general failure below.
    const WholeFile::Read read = WholeFile::read(path, UrlArtworkLoader::kMaxBytes);
    if (read.outcome == WholeFile::Outcome::tooLarge)
        return {std::nullopt,
            QStringLiteral("media: artwork file too large (over %1 bytes)").arg(UrlArtworkLoader::kMaxBytes)};
    const QByteArray &bytes = read.bytes;
    if (!read || bytes.size() < UrlArtworkLoader::kMinBytes)
        return {std::nullopt, QStringLiteral("media: artwork file missing or empty")};
    return decoded(bytes);
}

// "data:[type][;base64],payload"
ArtworkLoad readData(const QString &url)
{
    // The first comma ends the header, so later commas belong to the payload.
    const qsizetype comma = url.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {std::nullopt, QStringLiteral("media: artwork data address without payload")};
    const QString header = url.left(comma);
    const QByteArray payload = url.mid(comma + 1).toLatin1();
    const QByteArray bytes = header.endsWith(QLatin1String(";base64")) ? QByteArray::fromBase64(payload)
                                                                       : QByteArray::fromPercentEncoding(payload);
    // The cap applies to the decoded bytes; base64 text is about a third longer than what it
    // encodes.
    if (bytes.size() > UrlArtworkLoader::kMaxBytes)
        return {std::nullopt, QStringLiteral("media: artwork data too large (%1 bytes)").arg(bytes.size())};
    return decoded(bytes);
}

} // namespace

// The one job waiting for the worker: a newer load replaces it (and frees its bytes), and the
// replaced one's turn answers with nothing. Tracks that change faster than covers decode then
// cost one decode, not a queue of them.
struct UrlArtworkLoader::Pending
{
    // Guards both fields below, which the calling thread writes and the worker reads and empties.
    std::mutex mutex;
    quint64 ticket = 0;
    std::function<ArtworkLoad()> job;
};

ArtworkLoader::~ArtworkLoader() = default;

UrlArtworkLoader::UrlArtworkLoader(AreaWorker &worker, HttpClient &network, QObject *parent, int deadlineMs)
    : ArtworkLoader(parent)
    , m_worker(worker)
    , m_network(network)
    , m_deadlineMs(deadlineMs)
    , m_pending(std::make_shared<Pending>())
{ }

// Puts the job in the waiting slot under a new ticket and queues a turn on the worker. If loads 1,
// 2 and 3 arrive while the worker is busy, the slot ends up with job 3: turns 1 and 2 find ticket
// 3 and answer empty, turn 3 decodes. A job already taken out of the slot runs to its end.
void UrlArtworkLoader::decodeOnWorker(std::function<ArtworkLoad()> job, std::function<void(ArtworkLoad)> done)
{
    quint64 ticket = 0;
    {
        const std::lock_guard lock(m_pending->mutex);
        ticket = ++m_pending->ticket;
        m_pending->job = std::move(job);
    }
    // The turn holds its own share of the slot rather than a pointer to the loader, so the slot
    // stays valid even if the loader is destroyed first.
    m_worker.run<ArtworkLoad>(
        [pending = m_pending, ticket]() -> ArtworkLoad {
            std::function<ArtworkLoad()> mine;
            {
                const std::lock_guard lock(pending->mutex);
                if (pending->ticket != ticket)
                    return {}; // a newer cover took this one's place
                mine = std::exchange(pending->job, nullptr);
            }
            // Called after the lock is released, so a new load on the calling thread need not wait
            // for a decode to finish.
            return mine();
        },
        this, std::move(done));
}

void UrlArtworkLoader::load(const QString &url, QObject *context, std::function<void(ArtworkLoad)> done)
{
    QPointer<QObject> guard(context);
    // Captures by reference, which is fine because it is called before load() returns. It copies
    // done for the worker's answer, guarded by the context.
    const auto onWorker = [&](std::function<ArtworkLoad()> job) {
        decodeOnWorker(std::move(job), [guard, done](ArtworkLoad load) {
            if (guard)
                done(std::move(load));
        });
    };
    // Handled before QUrl sees the address, so a payload of megabytes is not parsed as a URL.
    if (url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        onWorker([url] { return readData(url); });
        return;
    }
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("file") && parsed.isLocalFile()) {
        onWorker([path = parsed.toLocalFile()] { return readFile(path); });
    } else if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        loadRemote(parsed, guard, std::move(done));
    } else {
        ArtworkLoad load {std::nullopt, QStringLiteral("media: artwork address not supported: %1").arg(url.left(80))};
        // Queued, so that done does not run inside load() and callers see the same order as with a
        // real load. The address is cut to 80 characters to keep the log line short.
        QMetaObject::invokeMethod(
            this,
            [guard, done, load] {
                if (guard)
                    done(load);
            },
            Qt::QueuedConnection);
    }
}

void UrlArtworkLoader::loadRemote(const QUrl &url, QPointer<QObject> context, std::function<void(ArtworkLoad)> done)
{
    HttpRequest request;
    request.url = url;
    request.transferTimeoutMs = kTransferTimeoutMs;
    // The transfer time-out only notices silence: a server that trickles a byte at a time must end too.
    request.deadlineMs = m_deadlineMs;
    request.maxBytes = kMaxBytes;
    m_network.get(request, this, [this, context, done = std::move(done)](const HttpReply &reply) {
        // A reply without a status counts as 0, which leaves the verdict to the cut-off and failed
        // flags.
        const int status = reply.status.value_or(0);
        if (reply.cutOff != HttpReply::CutOff::none || reply.failed || status >= 400) {
            // The most specific reason wins: size, then deadline, then HTTP status, then the
            // client's own error text. A deadline of 30000 ms reads as 30 s.
            const QString why = reply.cutOff == HttpReply::CutOff::tooLarge
                ? QStringLiteral("larger than %1 bytes").arg(kMaxBytes)
                : reply.cutOff == HttpReply::CutOff::deadline
                ? QStringLiteral("not complete within %1 s").arg(m_deadlineMs / 1000.0)
                : (status >= 400 ? QStringLiteral("HTTP %1").arg(status) : reply.errorText);
            if (context)
                done({std::nullopt, QStringLiteral("media: artwork download failed: ") + why});
            return;
        }
        // The ticket is drawn here, after the download, so a slow transfer does not occupy the
        // waiting slot meanwhile.
        decodeOnWorker([bytes = reply.body] { return decoded(bytes); },
            [context, done](ArtworkLoad load) {
                if (context)
                    done(std::move(load));
            });
    });
}

ArtworkFetcher::ArtworkFetcher(ArtworkLoader &loader, QObject *parent)
    : QObject(parent)
    , m_loader(loader)
{ }

void ArtworkFetcher::fetch(
    const QString &key, const QString &url, QObject *context, std::function<void(std::optional<Artwork>)> done)
{
    QPointer<QObject> guard(context);
    if (auto cached = m_cache.find(key)) {
        // Even a cached cover is delivered from the event loop, so done does not run before
        // fetch() has returned. The lambda holds its own Artwork, which stays valid if the cache
        // evicts the entry first.
        QMetaObject::invokeMethod(
            this,
            [guard, done, artwork = *cached] {
                if (guard)
                    done(artwork);
            },
            Qt::QueuedConnection);
        return;
    }
    // A track without an address gets its empty answer in the same queued way, and the loader is
    // not involved.
    if (url.isEmpty()) {
        QMetaObject::invokeMethod(
            this,
            [guard, done] {
                if (guard)
                    done(std::nullopt);
            },
            Qt::QueuedConnection);
        return;
    }
    // The fetcher itself is the context, not the caller's object: a cover that arrives after the
    // caller has gone is still cached for the next request. The key is captured with the address
    // it came with, so a track change meanwhile cannot file the cover under another key.
    m_loader.load(url, this, [this, key, guard, done](ArtworkLoad load) {
        if (!load.failure.isEmpty())
            DebugLog::write(load.failure);
        if (load.artwork) {
            m_cache.remember(key, *load.artwork);
            DebugLog::write([&] {
                return QStringLiteral("media: artwork for %1 -> %2x%3")
                    .arg(key)
                    .arg(load.artwork->image.width())
                    .arg(load.artwork->image.height());
            });
        } else {
            DebugLog::write([&] { return QStringLiteral("media: artwork for %1 -> nil").arg(key); });
        }
        if (guard)
            done(load.artwork);
    });
}
