#include "platform/files/inotify_hub.h"
#include "platform/worker/thread_handoff.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <cstdlib>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_refuseInstance {false};
std::atomic<bool> g_refuseWatches {false};

// Bits a subscriber asks for that change how the kernel watch behaves, not what it reports.
constexpr uint32_t kFlags = IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK | IN_MASK_ADD | IN_ONESHOT;
// Always reported, whatever the mask.
constexpr uint32_t kAlways = IN_IGNORED | IN_Q_OVERFLOW | IN_UNMOUNT;

// The reader's thread, stopped when the application object ends: at exit it must not deliver
// to receivers, or touch Qt's statics, while they are being destroyed.
QThread *g_thread = nullptr;

void stopReaderThread()
{
    if (!g_thread)
        return;
    g_thread->quit();
    g_thread->wait(2000);
}

struct Subscription
{
    int id = 0;
    int wd = -1;
    uint32_t mask = 0;
    QPointer<QObject> receiver;
    // An object on the receiver's thread that outlives every delivery (the application object),
    // or null when the receiver lives on another thread.
    QObject *relay = nullptr;
    InotifyHub::Handler handler;
    bool ended = false; // the kernel dropped its watch; its last batch is on the way
};

// The events of one read, by subscription, and the subscriptions in the order they first had one.
struct Batches
{
    QHash<int, QList<InotifyHub::Event>> byId;
    QList<int> order;

    void note(int id, InotifyHub::Event event)
    {
        auto &batch = byId[id];
        if (batch.isEmpty())
            order.append(id);
        batch.append(std::move(event));
    }
};

// One subscriber's events on their way to its receiver's thread.
struct Part
{
    int id;
    bool ending;
    InotifyHub::Handler handler;
    QList<InotifyHub::Event> events;
};

// What one receiver gets from one read, its subscriptions in the order the kernel reported them.
struct Delivery
{
    QPointer<QObject> receiver;
    QObject *relay = nullptr;
    QList<Part> parts;
};

// Reads what the kernel has queued on `fd`. A burst (a file deleted and written again) is read
// as one, as a reader that wakes a little late would: after the queue runs dry, look again
// shortly, a few times at most.
QByteArray readBurst(int fd)
{
    char buffer[64 * 1024];
    QByteArray raw;
    for (int quiet = 0; quiet < 3 && raw.size() < (1 << 20);) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0) {
            raw.append(buffer, qsizetype(n));
            continue;
        }
        ++quiet;
        QThread::msleep(3);
    }
    return raw;
}

// Calls `each(mask, wd, entry)` for every whole event in `raw`; the entry is empty when the
// event is about the watched item itself. A cut last event is left out.
template <typename Each> void forEachEvent(const QByteArray &raw, Each &&each)
{
    const char *data = raw.constData();
    const ssize_t n = ssize_t(raw.size());
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
        inotify_event header {};
        std::memcpy(&header, data + at, sizeof header); // the copy may sit anywhere in memory
        const char *name = data + at + sizeof header;
        at += ssize_t(sizeof(inotify_event) + header.len);
        if (at > n)
            break;
        each(header.mask, header.wd, header.len ? QByteArray(name, qstrnlen(name, header.len)) : QByteArray());
    }
}

} // namespace

struct InotifyHub::Private
{
    mutable QMutex mutex;
    int fd = -1;
    QThread *thread = nullptr;
    QObject *reader = nullptr; // lives on thread, owns the notifier
    int nextId = 0;
    QHash<int, Subscription> subscriptions; // by id
    QMultiHash<int, int> byWd; // wd -> subscription ids

    bool open();
    void readEvents();
    // Whether the subscription is still there to deliver to; an ending one goes with this call.
    bool take(int id, bool ending);
};

InotifyHub::InotifyHub()
    : d(new Private)
{ }

// The hub lives as long as the process: its thread is never joined at exit.
InotifyHub::~InotifyHub() = default;

InotifyHub &InotifyHub::shared()
{
    static auto *hub = new InotifyHub;
    return *hub;
}

void InotifyHub::setRefusingForTesting(bool instance, bool watches)
{
    g_refuseInstance = instance;
    g_refuseWatches = watches;
}

bool InotifyHub::isOpen() const
{
    QMutexLocker lock(&d->mutex);
    return d->fd >= 0;
}

int InotifyHub::subscriptionCount() const
{
    QMutexLocker lock(&d->mutex);
    return int(d->subscriptions.size());
}

bool InotifyHub::Private::open()
{
    if (fd >= 0)
        return true;
    fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return false;
    if (!thread) {
        thread = new QThread;
        thread->setObjectName(QStringLiteral("com.halvardon.velmora.inotify"));
        thread->start();
        g_thread = thread;
        if (QCoreApplication::instance())
            qAddPostRoutine(stopReaderThread);
        else
            std::atexit(stopReaderThread);
    }
    reader = new QObject;
    reader->moveToThread(thread);
    const int readFd = fd;
    QObject *owner = reader;
    // The notifier must be made on the thread that runs it.
    ThreadHandoff::invoke(owner, [this, owner, readFd] {
        auto *notifier = new QSocketNotifier(readFd, QSocketNotifier::Read, owner);
        QObject::connect(notifier, &QSocketNotifier::activated, owner, [this] { readEvents(); });
    });
    return true;
}

InotifyHub::Added InotifyHub::add(const QString &path, uint32_t mask, QObject *receiver, Handler handler)
{
    QMutexLocker lock(&d->mutex);
    if (g_refuseInstance)
        return {-1, EMFILE}; // as if it had never opened
    if (!d->open())
        return {-1, errno ? errno : EMFILE};
    if (g_refuseWatches)
        return {-1, ENOSPC};
    // Adding to what other subscribers of the same inode asked for, never replacing it.
    const int wd = ::inotify_add_watch(d->fd, QFile::encodeName(path).constData(), mask | IN_MASK_ADD);
    if (wd < 0)
        return {-1, errno};
    Subscription s;
    s.id = ++d->nextId;
    s.wd = wd;
    s.mask = (mask & ~kFlags) | kAlways;
    s.receiver = receiver;
    QCoreApplication *app = QCoreApplication::instance();
    if (receiver && app && receiver->thread() == app->thread())
        s.relay = app;
    s.handler = std::move(handler);
    d->subscriptions.insert(s.id, s);
    d->byWd.insert(wd, s.id);
    return {s.id, 0};
}

void InotifyHub::remove(int id)
{
    QMutexLocker lock(&d->mutex);
    const auto it = d->subscriptions.constFind(id);
    if (it == d->subscriptions.cend())
        return;
    const int wd = it->wd;
    const bool ended = it->ended;
    d->subscriptions.erase(it);
    if (ended)
        return; // its kernel watch is gone already
    d->byWd.remove(wd, id);
    // The kernel watch goes with its last subscriber; the others keep the wider mask, which
    // only costs events they filter out.
    if (!d->byWd.contains(wd) && d->fd >= 0)
        ::inotify_rm_watch(d->fd, wd);
}

bool InotifyHub::Private::take(int id, bool ending)
{
    QMutexLocker lock(&mutex);
    const auto it = subscriptions.constFind(id);
    if (it == subscriptions.cend())
        return false;
    if (ending)
        subscriptions.erase(it);
    return true;
}

void InotifyHub::Private::readEvents()
{
    // The lock is not held while reading, so adding and removing watches never waits for this.
    int readFd = -1;
    {
        QMutexLocker lock(&mutex);
        readFd = fd;
    }
    const QByteArray raw = readBurst(readFd);
    Batches batches;
    QMutexLocker lock(&mutex);
    forEachEvent(raw, [&](uint32_t mask, int wd, const QByteArray &entry) {
        if (mask & IN_Q_OVERFLOW) {
            // Lost events concern everyone.
            for (const Subscription &s : std::as_const(subscriptions))
                if (!s.ended)
                    batches.note(s.id, InotifyHub::Event {IN_Q_OVERFLOW, {}});
            return;
        }
        const QList<int> ids = byWd.values(wd);
        for (int id : ids) {
            const auto s = subscriptions.find(id);
            if (s == subscriptions.end() || !(mask & s->mask))
                continue;
            batches.note(id, InotifyHub::Event {mask, entry});
            if (mask & IN_IGNORED)
                s->ended = true;
        }
        if (mask & IN_IGNORED)
            byWd.remove(wd); // the kernel dropped the watch; the number may come back
    });
    // One delivery per receiver, its subscriptions in the order the kernel reported them, so a
    // receiver with several watches sees one read's events together.
    QList<Delivery> deliveries;
    QHash<QObject *, qsizetype> byReceiver; // index in deliveries; the pointer is only a key here
    for (int id : std::as_const(batches.order)) {
        const Subscription &s = subscriptions.value(id);
        if (s.id == 0 || !s.receiver)
            continue;
        QObject *key = s.receiver.data();
        auto at = byReceiver.constFind(key);
        if (at == byReceiver.cend()) {
            at = byReceiver.insert(key, deliveries.size());
            deliveries.append({s.receiver, s.relay, {}});
        }
        // Taken, not shared: once handed over, the lists belong to the receiving thread alone.
        deliveries[*at].parts.append({s.id, s.ended, s.handler, batches.byId.take(id)});
    }
    lock.unlock();
    // The receiver may be deleted on its own thread at any moment, so it is never touched here:
    // the parts travel to its thread (to the relay there, where one is known) and the receiver
    // is checked on arrival.
    for (Delivery &delivery : deliveries)
        ThreadHandoff::deliver(delivery.relay, delivery.receiver, [this, list = std::move(delivery.parts)] {
            // A part is dropped when its subscriber left while it was on its way; an ended
            // subscription still gets its last part, which says why it ended.
            for (const Part &part : list)
                if (take(part.id, part.ending))
                    part.handler(part.events);
        });
}
