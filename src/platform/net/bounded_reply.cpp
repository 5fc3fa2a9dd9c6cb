#include "platform/net/bounded_reply.h"

#include <QNetworkReply>
#include <QTimer>

#include <memory>

namespace BoundedReply {

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

void read(
    QNetworkReply *reply, qint64 maxBytes, int deadlineMs, QObject *receiver, std::function<void(const Outcome &)> done)
{
    auto outcome = std::make_shared<Outcome>();
    const auto take = [reply, outcome, maxBytes] {
        if (!outcome->failure.isEmpty())
            return;
        // Never more than one byte past the limit is held.
        outcome->body += reply->read(maxBytes + 1 - outcome->body.size());
        if (outcome->body.size() > maxBytes) {
            outcome->failure = QStringLiteral("the reply is larger than ") + sizeText(maxBytes);
            outcome->body.clear();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, outcome, deadlineMs] {
        if (!reply->isRunning() || !outcome->failure.isEmpty())
            return;
        outcome->failure = QStringLiteral("no reply within %1 seconds").arg(deadlineMs / 1000.0, 0, 'g', 3);
        outcome->body.clear();
        reply->abort();
    });
    deadline->start(deadlineMs);
    QObject::connect(reply, &QNetworkReply::finished, receiver, [reply, outcome, take, done = std::move(done)] {
        if (reply->error() == QNetworkReply::NoError)
            take();
        done(*outcome);
    });
}

} // namespace BoundedReply
