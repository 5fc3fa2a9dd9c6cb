#include "platform/net/bounded_reply.h"

#include <QNetworkReply>
#include <QNetworkRequest>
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
    const auto tooLarge = [reply, outcome, maxBytes] {
        outcome->cut = Outcome::Cut::tooLarge;
        outcome->failure = QStringLiteral("the reply is larger than ") + sizeText(maxBytes);
        outcome->body.clear();
        reply->abort();
    };
    const auto take = [reply, outcome, maxBytes, tooLarge] {
        if (!outcome->failure.isEmpty())
            return;
        // Never more than one byte past the limit is held.
        outcome->body += reply->read(maxBytes + 1 - outcome->body.size());
        if (outcome->body.size() > maxBytes)
            tooLarge();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    // An announced length over the limit is refused before any of it is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, outcome, maxBytes, tooLarge] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status <= 399)
            return; // a hop on the way; its own length does not count
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes && outcome->failure.isEmpty())
            tooLarge();
    });
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, outcome, deadlineMs] {
        if (!reply->isRunning() || !outcome->failure.isEmpty())
            return;
        outcome->cut = Outcome::Cut::deadline;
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
