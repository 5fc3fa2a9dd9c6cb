/*
 * Feeds one loopback client an endless HTTP response, for tests of how a reader limits what it
 * takes in. The constructor opens the listening socket and starts a thread that accepts a client,
 * reads its request and sends the same chunk over and over until the client goes, the lifetime
 * runs out or the object is destroyed. The test's thread meanwhile reads the progress through
 * atomics. The waits for a client and for room to send are cut into slices of at most 100 ms, so
 * that a stop or the deadline is noticed between them.
 */
#pragma once

#include <QByteArray>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// An HTTP server on 127.0.0.1 that answers one request with a chunked body that never ends,
// written as fast as the client takes it, on a thread of its own so that a client busy on the
// test's thread cannot slow it down. It stops when the client closes the connection or after
// `lifetime`, and records how much it sent and whether the client went away.
class EndlessChunkedServer
{
public:
    // If a socket call fails, no thread is started: the port stays 0 and finished() stays false.
    explicit EndlessChunkedServer(std::chrono::milliseconds lifetime)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        // The port is left at 0, so the system picks a free one and servers in parallel tests do
        // not collide. getsockname then reads back which one it was.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_listener, 4) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Started last, once the listener and the port are set. The thread does not touch m_port,
        // so that field needs no atomic.
        m_thread = std::thread([this, lifetime] { serve(lifetime); });
    }
    // The order matters: the flag ends the loops, the join waits for the thread, and only then is
    // the listener closed, since the thread may still be polling it. joinable() is false when the
    // constructor gave up early.
    ~EndlessChunkedServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    EndlessChunkedServer(const EndlessChunkedServer &) = delete;
    EndlessChunkedServer &operator=(const EndlessChunkedServer &) = delete;

    // The path is there for the client's sake; the server does not look at the request, so every
    // path gets the same body.
    [[nodiscard]] QUrl url(const QString &path = QStringLiteral("/feed")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }
    // Counts the bytes handed to the socket for the body, chunk framing included, but not the
    // response header. Some may still sit in socket buffers, so the client may have read less.
    [[nodiscard]] qint64 sent() const { return m_sent; }
    [[nodiscard]] bool clientClosed() const { return m_clientClosed; }
    // Set when the serving thread is through, also if no client ever came.
    [[nodiscard]] bool finished() const { return m_finished; }

private:
    void serve(std::chrono::milliseconds lifetime)
    {
        const auto end = std::chrono::steady_clock::now() + lifetime;
        // Milliseconds until the deadline, never below 0, because poll() takes a negative timeout
        // as waiting forever.
        const auto left = [end] {
            return int(std::max<qint64>(0,
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count()));
        };
        int client = -1;
        while (client < 0 && left() > 0 && !m_stop) {
            pollfd p {m_listener, POLLIN, 0};
            if (::poll(&p, 1, std::min(left(), 100)) > 0)
                client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (client >= 0) {
            char head[4096];
            pollfd p {client, POLLIN, 0};
            // Whatever arrives first counts as the request; it is neither parsed nor read to its
            // end.
            if (::poll(&p, 1, left()) > 0 && ::recv(client, head, sizeof head, 0) > 0) {
                const QByteArray start = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                         "Transfer-Encoding: chunked\r\n\r\n";
                // The size line is hexadecimal, as chunked encoding wants it: 65536 becomes 10000.
                // With that line and the closing line break, a chunk is 5 + 2 + 65536 + 2 = 65545
                // bytes. The zero-sized chunk that would end the body is never sent.
                const QByteArray chunk = QByteArray::number(kChunk, 16) + "\r\n" + QByteArray(kChunk, 'x') + "\r\n";
                // MSG_NOSIGNAL turns a write to a closed connection into an error return;
                // otherwise SIGPIPE would end the whole test process.
                bool ok = ::send(client, start.constData(), size_t(start.size()), MSG_NOSIGNAL) == start.size();
                while (ok && left() > 0 && !m_stop) {
                    pollfd w {client, POLLOUT, 0};
                    const int ready = ::poll(&w, 1, std::min(left(), 100));
                    if (ready <= 0)
                        continue;
                    if (w.revents & (POLLERR | POLLHUP)) {
                        m_clientClosed = true;
                        break;
                    }
                    // The socket itself is blocking. MSG_DONTWAIT makes this call take only what
                    // fits, so a client that stops reading cannot hold the thread here past the
                    // deadline.
                    const ssize_t n
                        = ::send(client, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (n > 0) {
                        m_sent += n;
                        // A partial chunk is finished blocking-free on the next rounds.
                        ok = n == chunk.size()
                            || sendRest(client, chunk.constData() + n, size_t(chunk.size() - n), left);
                    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                        m_clientClosed = true;
                        break;
                    }
                }
                if (!ok)
                    m_clientClosed = true;
            }
            ::close(client);
        }
        m_finished = true;
    }
    // Sends the remainder of a chunk. Its size line has already promised 65536 bytes, so a new
    // chunk begun early would be read as part of the old one's data. After a first send of 20000
    // bytes, 45545 are left to go. The result is true only when nothing remains.
    bool sendRest(int client, const char *data, size_t size, const auto &left)
    {
        while (size > 0 && left() > 0 && !m_stop) {
            pollfd w {client, POLLOUT, 0};
            if (::poll(&w, 1, std::min(left(), 100)) <= 0)
                continue;
            const ssize_t n = ::send(client, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            // A full send buffer is no failure, the loop just polls again. Other errors mean that
            // the connection is gone.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
            if (n > 0) {
                m_sent += n;
                data += n;
                size -= size_t(n);
            }
        }
        return size == 0;
    }

    static constexpr int kChunk = 64 * 1024;
    int m_listener = -1;
    quint16 m_port = 0;
    // Declared ahead of the flags, yet started only in the constructor's body, when all of them
    // have their initial values.
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    std::atomic<qint64> m_sent {0};
    std::atomic<bool> m_clientClosed {false};
    std::atomic<bool> m_finished {false};
};
