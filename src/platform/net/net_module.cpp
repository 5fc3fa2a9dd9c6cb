#include "platform/net/net_module.h"

#include "platform/modules/app_module.h"

#include <QObject>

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

DeferredHttpClient::DeferredHttpClient(std::function<std::unique_ptr<HttpClient>()> make)
    : m_make(std::move(make))
{ }

DeferredHttpClient::~DeferredHttpClient() = default;

void DeferredHttpClient::get(const HttpRequest &request, QObject *context, std::function<void(const HttpReply &)> done)
{
    if (!m_real) {
        auto make = std::exchange(m_make, {});
        m_real = make ? make() : nullptr;
        if (!m_real)
            m_real = unavailableHttpClient();
    }
    m_real->get(request, context, std::move(done));
}
