#include "platform/net/fake_http_client.h"

#include <QObject>

void FakeHttpClient::get(const HttpRequest &request, QObject *context, std::function<void(const HttpReply &)> done)
{
    m_requests.append(request);
    if (m_answerAll) {
        QMetaObject::invokeMethod(
            context, [reply = *m_answerAll, done = std::move(done)] { done(reply); }, Qt::QueuedConnection);
        return;
    }
    m_waiting.append({context, std::move(done)});
}

bool FakeHttpClient::answer(const HttpReply &reply)
{
    if (m_waiting.isEmpty())
        return false;
    const Waiting next = m_waiting.takeFirst();
    if (next.context)
        next.done(reply);
    return true;
}
