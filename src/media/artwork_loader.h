#pragma once

#include "media/artwork.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class AreaWorker;
class HttpClient;

// The outcome of one cover load: the cover, or the reason it failed (one log line).
struct ArtworkLoad
{
    std::optional<Artwork> artwork;
    QString failure; // empty on success or when nothing is worth a line
};

// Loads the cover an art address points at. Answers later on the caller's thread, never blocks.
class ArtworkLoader : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ArtworkLoader() override;
    virtual void load(const QString &url, QObject *context, std::function<void(ArtworkLoad)> done) = 0;
};

// file:// regular files (read and decoded on the media worker), http(s):// through the network
// with a transfer timeout, a deadline for the whole download and a size cap, data: addresses
// decoded in place. At most one decode waits for the worker: a newer one replaces it, and the
// replaced load answers with neither a cover nor a failure.
class UrlArtworkLoader final : public ArtworkLoader
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 10 * 1024 * 1024;
    static constexpr int kTransferTimeoutMs = 10000;
    static constexpr int kDeadlineMs = 30000;
    // Files this small or smaller hold no real picture.
    static constexpr qint64 kMinBytes = 65;

    UrlArtworkLoader(AreaWorker &worker, HttpClient &network, QObject *parent = nullptr, int deadlineMs = kDeadlineMs);
    void load(const QString &url, QObject *context, std::function<void(ArtworkLoad)> done) override;

private:
    struct Pending;
    void loadRemote(const QUrl &url, QPointer<QObject> context, std::function<void(ArtworkLoad)> done);
    void decodeOnWorker(std::function<ArtworkLoad()> job, std::function<void(ArtworkLoad)> done);

    AreaWorker &m_worker;
    HttpClient &m_network;
    int m_deadlineMs;
    std::shared_ptr<Pending> m_pending;
};

// Covers by key: a cached key answers at once; a miss loads the track's art address and keeps a
// success under the key that came with that address. Failures are not kept.
class ArtworkFetcher final : public QObject
{
    Q_OBJECT
public:
    explicit ArtworkFetcher(ArtworkLoader &loader, QObject *parent = nullptr);

    void fetch(
        const QString &key, const QString &url, QObject *context, std::function<void(std::optional<Artwork>)> done);
    [[nodiscard]] const ArtworkCache &cache() const { return m_cache; }

private:
    ArtworkLoader &m_loader;
    ArtworkCache m_cache;
};
