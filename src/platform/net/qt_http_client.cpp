#include "platform/net/qt_http_client.h"

#include "platform/net/bounded_reply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

QtHttpClient::QtHttpClient()
    : m_network(std::make_unique<QNetworkAccessManager>())
{ }

QtHttpClient::~QtHttpClient()
{
    // Requests still running end unanswered, as when their askers go.
    for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>()) {
        reply->disconnect();
        reply->abort();
    }
}

void QtHttpClient::get(const HttpRequest &request, QObject *context, std::function<void(const HttpReply &)> done)
{
    QNetworkRequest out(request.url);
    // Nothing is kept between requests: each answer is the server's own.
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (request.transferTimeoutMs > 0)
        out.setTransferTimeout(request.transferTimeoutMs);
    const bool httpsOnly = request.redirects == HttpRequest::Redirects::httpsOnly;
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
        httpsOnly ? QNetworkRequest::UserVerifiedRedirectPolicy : QNetworkRequest::NoLessSafeRedirectPolicy);
    out.setMaximumRedirectsAllowed(request.maxRedirects);
    for (const auto &[name, value] : request.headers)
        out.setRawHeader(name, value);

    QNetworkReply *reply = m_network->get(out);
    // Without a bound the network thread pushes everything the server sends into the reply's
    // buffer, faster than it is read and on past an abort; with one it stops reading the socket
    // until the reply has been read.
    reply->setReadBufferSize(kReadBufferBytes);
    QPointer<QObject> guard(context);
    // The asker's end drops the request; the answer then finds the guard empty.
    QObject::connect(context, &QObject::destroyed, reply, [reply] { reply->abort(); });
    auto refused = std::make_shared<std::optional<QUrl>>();
    if (httpsOnly) {
        QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, refused](const QUrl &to) {
            if (to.scheme() == QLatin1String("https")) {
                emit reply->redirectAllowed();
                return;
            }
            *refused = to;
            reply->abort();
        });
    }
    BoundedReply::read(reply, request.maxBytes, request.deadlineMs, reply,
        [reply, guard, refused, done = std::move(done)](const BoundedReply::Outcome &outcome) {
            reply->deleteLater();
            if (!guard)
                return;
            HttpReply answer;
            answer.body = outcome.body;
            answer.cutOff = outcome.cut == BoundedReply::Outcome::Cut::tooLarge ? HttpReply::CutOff::tooLarge
                : outcome.cut == BoundedReply::Outcome::Cut::deadline           ? HttpReply::CutOff::deadline
                                                                                : HttpReply::CutOff::none;
            answer.cutOffText = outcome.failure;
            answer.failed = reply->error() != QNetworkReply::NoError;
            if (answer.failed)
                answer.errorText = reply->errorString();
            if (const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute); status.isValid())
                answer.status = status.toInt();
            answer.refusedRedirect = *refused;
            done(answer);
        });
}
