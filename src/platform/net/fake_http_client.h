#pragma once

#include "platform/net/http_client.h"

#include <QList>
#include <QPointer>

#include <optional>

// Keeps each request; answers them when told, or at once (queued) with a reply set beforehand.
class FakeHttpClient final : public HttpClient
{
public:
    void get(const HttpRequest &request, QObject *context, std::function<void(const HttpReply &)> done) override;

    // From now on every request is answered with `reply`, later, as a server would.
    void answerAll(std::optional<HttpReply> reply) { m_answerAll = std::move(reply); }
    // Answers the oldest request still waiting; false when none waits. An asker that is gone
    // hears nothing.
    bool answer(const HttpReply &reply);

    [[nodiscard]] const QList<HttpRequest> &requests() const { return m_requests; }
    [[nodiscard]] qsizetype waiting() const { return m_waiting.size(); }

private:
    struct Waiting
    {
        QPointer<QObject> context;
        std::function<void(const HttpReply &)> done;
    };

    QList<HttpRequest> m_requests;
    QList<Waiting> m_waiting;
    std::optional<HttpReply> m_answerAll;
};
