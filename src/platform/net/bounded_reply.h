#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QNetworkReply;
class QObject;

// Reads a network reply as it arrives, up to a size limit and within a deadline for the whole
// request: an endless reply is cut off at the limit instead of held in memory (at once when it
// announces a larger length), and one that trickles in is ended at the deadline (a transfer
// time-out alone only notices silence).
namespace BoundedReply {

struct Outcome
{
    enum class Cut { none, tooLarge, deadline };

    QByteArray body; // what arrived; empty when cut off
    Cut cut = Cut::none;
    // Why the reply was cut off ("the reply is larger than 1 MiB", "no reply within 20
    // seconds"); empty otherwise. The reply's own error and status are the caller's to read.
    QString failure;
};

// done runs once, when the reply has finished, unless receiver is gone by then.
void read(QNetworkReply *reply, qint64 maxBytes, int deadlineMs, QObject *receiver,
    std::function<void(const Outcome &)> done);

// "1 MiB", "64 KiB", "100 bytes".
[[nodiscard]] QString sizeText(qint64 bytes);

} // namespace BoundedReply
