#pragma once

#include "platform/net/http_client.h"

#include <memory>

class QNetworkAccessManager;

// Requests through Qt Network, each read through BoundedReply.
class QtHttpClient final : public HttpClient
{
public:
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    QtHttpClient();
    ~QtHttpClient() override;

    void get(const HttpRequest &request, QObject *context, std::function<void(const HttpReply &)> done) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_network;
};
