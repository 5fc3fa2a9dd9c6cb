#include "platform/net/net_module.h"

#include "platform/modules/app_module.h"
#include "platform/worker/area_worker.h"
#include "platform/worker/thread_handoff.h"

#include <QObject>
#include <QPointer>

#include <atomic>

namespace {

class UnavailableHttpClient final : public HttpClient
{
public:
    void get(const HttpRequest &, QObject *context, std::function<void(const HttpReply &)> done) override
    {
        // Later, as a real answer would come, and only while the asker lives.
        QMetaObject::invokeMethod(
            context,
            [done = std::move(done)] {
                HttpReply reply;
                reply.failed = true;
                reply.errorText = QStringLiteral("the network is unavailable (its module could not be loaded)");
                done(reply);
            },
            Qt::QueuedConnection);
    }
};

} // namespace

std::unique_ptr<HttpClient> unavailableHttpClient()
{
    return std::make_unique<UnavailableHttpClient>();
}

std::unique_ptr<HttpClient> loadHttpClient(std::function<void(const QString &)> log, const QString &moduleDir)
{
    const QString dir = moduleDir.isEmpty() ? AppModule::dir() : moduleDir;
    const auto entry = AppModule::resolveAt(dir + QLatin1Char('/') + QString::fromLatin1(kNetModule), kNetEntry);
    if (entry.ok()) {
        if (HttpClient *client = reinterpret_cast<HttpClientEntry>(entry->address)())
            return std::unique_ptr<HttpClient>(client);
    }
    if (log)
        log(QStringLiteral("Network unavailable: ")
            + (entry.ok() ? QStringLiteral("its module made no client") : entry.error()));
    return unavailableHttpClient();
}

struct DeferredHttpClient::Thread
{
    std::function<std::unique_ptr<HttpClient>()> make;
    std::atomic<bool> made {false};
    // On the asker's thread, as long as the request thread runs: answers travel through it.
    QObject home;
    // From the first request on.
    std::unique_ptr<AreaWorker> worker;
    // Only ever touched on the request thread: the client, and the stand-ins of the askers whose
    // requests run (their parent, so that none is left when the client goes).
    std::unique_ptr<HttpClient> client;
    QObject *askers = nullptr;
};

DeferredHttpClient::DeferredHttpClient(std::function<std::unique_ptr<HttpClient>()> make)
    : m_thread(std::make_unique<Thread>())
{
    m_thread->make = std::move(make);
}

DeferredHttpClient::~DeferredHttpClient()
{
    if (!m_thread->worker)
        return;
    // The client and what it made live on the request thread: they go there, before it ends.
    m_thread->worker->post([t = m_thread.get()] {
        t->client.reset();
        delete std::exchange(t->askers, nullptr);
    });
    m_thread->worker->drain();
    m_thread->worker.reset();
}

bool DeferredHttpClient::isLoaded() const
{
    return m_thread->made.load();
}

void DeferredHttpClient::get(const HttpRequest &request, QObject *context, std::function<void(const HttpReply &)> done)
{
    Thread *t = m_thread.get();
    if (!t->worker) {
        t->worker = std::make_unique<AreaWorker>(QStringLiteral("com.halvardon.velmora.net"));
        t->worker->post([t] {
            auto make = std::exchange(t->make, {});
            t->client = make ? make() : nullptr;
            if (!t->client)
                t->client = unavailableHttpClient();
            t->askers = new QObject;
            t->made.store(true);
        });
    }
    // The asker's stand-in on the request thread: the asker's end ends it, and with it the request.
    auto *standIn = new QObject;
    standIn->moveToThread(t->worker->thread());
    QObject::connect(context, &QObject::destroyed, standIn, &QObject::deleteLater);
    QObject *relay = context->thread() == t->home.thread() ? &t->home : nullptr;
    t->worker->post([t, request, standIn = QPointer<QObject>(standIn), relay, asker = QPointer<QObject>(context),
                        done = std::move(done)]() mutable {
        if (!standIn)
            return;
        standIn->setParent(t->askers);
        t->client->get(
            request, standIn, [standIn, relay, asker, done = std::move(done)](const HttpReply &reply) mutable {
                if (standIn)
                    standIn->deleteLater();
                ThreadHandoff::deliver(relay, asker, [done = std::move(done), reply] { done(reply); });
            });
    });
}
