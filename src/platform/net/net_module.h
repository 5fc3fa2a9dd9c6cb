#pragma once

#include "platform/net/http_client.h"

#include <QString>

#include <functional>
#include <memory>

// The HTTP client lives in a module of its own (Qt Network brings a proxy resolver and Kerberos),
// loaded at the first request. The entry point the module exports:
extern "C" {
using HttpClientEntry = HttpClient *(*)();
}
inline constexpr char kNetModule[] = "velmora-net.so";
inline constexpr char kNetEntry[] = "velmora_net_v1";

// The client from the module in `moduleDir` (empty: the app's module folder). When the module
// is missing or broken: a client that fails every request, after one line in the log saying why.
[[nodiscard]] std::unique_ptr<HttpClient> loadHttpClient(
    std::function<void(const QString &)> log, const QString &moduleDir = {});
// That stand-in, on its own (tests).
[[nodiscard]] std::unique_ptr<HttpClient> unavailableHttpClient();

// Stands for a client made by `make` at the first request, never before: until then nothing of
// the network is loaded. The client is made, and every request runs, on a thread of its own
// ("com.halvardon.velmora.net"): loading the module, looking up a proxy and setting up TLS never
// hold up the asker's thread; only the answer comes back to it.
class DeferredHttpClient final : public HttpClient
{
public:
    explicit DeferredHttpClient(std::function<std::unique_ptr<HttpClient>()> make);
    // Waits for the request thread to drop its client (running requests end unanswered).
    ~DeferredHttpClient() override;
    DeferredHttpClient(const DeferredHttpClient &) = delete;
    DeferredHttpClient &operator=(const DeferredHttpClient &) = delete;

    // Whether `make` has run.
    [[nodiscard]] bool isLoaded() const;
    void get(const HttpRequest &request, QObject *context, std::function<void(const HttpReply &)> done) override;

private:
    struct Thread;
    std::unique_ptr<Thread> m_thread;
};
