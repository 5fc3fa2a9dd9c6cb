#pragma once

#include "platform/net/http_client.h"

#include <memory>

class QNetworkAccessManager;

// Requests through Qt Network, each read through BoundedReply.
class QtHttpClient final : public HttpClient
{
public:
    QtHttpClient();
    ~QtHttpClient() override;

    void get(const HttpRequest &request, QObject *context, std::function<void(const HttpReply &)> done) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_network;
};
