#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

// One GET to a server we do not control, read up to a size limit and within a deadline.
struct HttpRequest
{
    enum class Redirects {
        // Followed while they do not go from https to http.
        noLessSafe,
        // Each hop must be https; any other ends the request (HttpReply::refusedRedirect).
        httpsOnly,
    };

    QUrl url;
    // Sent as given ("User-Agent").
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 maxBytes = 0;
    // For the whole request: a reply that trickles in ends here too.
    int deadlineMs = 0;
    // Silence this long ends the transfer; 0 waits for the deadline.
    int transferTimeoutMs = 0;
    Redirects redirects = Redirects::noLessSafe;
    int maxRedirects = 50;
};

struct HttpReply
{
    enum class CutOff { none, tooLarge, deadline };

    QByteArray body; // what arrived; empty when cut off
    CutOff cutOff = CutOff::none;
    // Why it was cut off ("the reply is larger than 1 MiB", "no reply within 20 seconds").
    QString cutOffText;
    // The transfer's own failure (no route, refused, an HTTP error status, aborted) and its text.
    bool failed = false;
    QString errorText;
    // Of the last answer received, if any.
    std::optional<int> status;
    // The address of a redirect that was not followed (httpsOnly).
    std::optional<QUrl> refusedRedirect;
};

// Answers GET requests on the GUI thread. The answer comes once, later, and only while `context`
// lives; the request is dropped with it.
class HttpClient
{
public:
    virtual ~HttpClient() = default;
    virtual void get(const HttpRequest &request, QObject *context, std::function<void(const HttpReply &)> done) = 0;

protected:
    HttpClient() = default;
    HttpClient(const HttpClient &) = default;
    HttpClient &operator=(const HttpClient &) = default;
};
