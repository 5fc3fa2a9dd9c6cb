/*
 * Follows the desktop's tray through asynchronous D-Bus calls and signals. What is learned of a
 * host ends in setHasWatcher, setAvailable and settle; the items go from rescan through readItems
 * to publish; and these emit only when something changed. The counters m_question and m_scan hold
 * the newest host question and item scan, so a reply to an older one is dropped, and watcherGone
 * raises both to cancel what is still out. Menu and click calls stand apart: they go straight to
 * the item's address and leave this state alone.
 */
#include "platform/tray/status_notifier_presence.h"

#include "platform/dbus/peer_address.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

namespace {

const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPath = QStringLiteral("/StatusNotifierWatcher");
const QString kInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// Entries of the watcher's list read in one scan. Each costs two calls, so a scan sends at most
// 400.
constexpr int kMaxItems = 200;
constexpr int kCoalesceMs = 100;

Q_LOGGING_CATEGORY(lcTray, "velmora.tray")

} // namespace

StatusNotifierPresence::StatusNotifierPresence(SessionBus &bus, QObject *parent)
    : StatusNotifierPresence(bus, Timing(), parent)
{ }

StatusNotifierPresence::StatusNotifierPresence(SessionBus &bus, Timing timing, QObject *parent)
    : TrayPresence(parent)
    , m_bus(bus)
    , m_timing(timing)
{
    // The timers must exist before attach() runs, since askForHost stops m_retry first of all.
    m_coalesce = new QTimer(this);
    m_coalesce->setSingleShot(true);
    m_coalesce->setInterval(kCoalesceMs);
    connect(m_coalesce, &QTimer::timeout, this, &StatusNotifierPresence::rescan);
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &StatusNotifierPresence::askForHost);
    // The watcher and every item lived on the bus that went: none of them is there now.
    connect(&m_bus, &SessionBus::gone, this, [this] {
        // Cleared as well as deleted, because attach() deletes m_watcher again once the bus is
        // back.
        delete std::exchange(m_watcher, nullptr);
        watcherGone();
    });
    connect(&m_bus, &SessionBus::back, this, &StatusNotifierPresence::attach);
    attach();
    // A watcher that is slow to answer leaves the tray unknown for a while, not for good: the
    // presence settles as "no host yet", and the answer, when it comes, still counts.
    QTimer::singleShot(m_timing.settleMs, this, &StatusNotifierPresence::settle);
}

// Runs from the constructor and each time the bus is back. On a dead connection nothing is
// subscribed, and the next back signal brings control here again.
void StatusNotifierPresence::attach()
{
    QDBusConnection bus = m_bus.connection();
    if (!bus.isConnected()) {
        // Nothing to ask: no tray, for now. Said from the event loop, as an answer would be.
        QMetaObject::invokeMethod(this, &StatusNotifierPresence::settle, Qt::QueuedConnection);
        return;
    }
    delete m_watcher;
    // One signal covers three cases: an empty old owner is an arrival, an empty new owner a
    // departure, and two owners a hand-over. A hand-over runs watcherGone before watcherCame; the
    // other way round, the reset would cancel the question just asked.
    m_watcher = new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString &, const QString &before, const QString &now) {
            // A watcher that takes the name over from another knows none of its items or hosts.
            if (!before.isEmpty())
                watcherGone();
            if (!now.isEmpty())
                watcherCame();
        });
    bus.connect(
        kService, kPath, kInterface, QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(onHostRegistered()));
    bus.connect(kService, kPath, kInterface, QStringLiteral("StatusNotifierHostUnregistered"), this,
        SLOT(onHostUnregistered()));
    // Subscribed whether or not the items are followed, because here the signal only helps to find
    // a host. The item list has its own slot for the same signal, in subscribeItems.
    bus.connect(
        kService, kPath, kInterface, QStringLiteral("StatusNotifierItemRegistered"), this, SLOT(onItemRegistered()));
    // The count of followers outlives a lost bus, so their subscriptions are made again on this
    // connection without their asking.
    if (m_followers > 0) {
        subscribeItems(true);
        rescan();
    }
    // The service watcher reports only changes of owner; a watcher that was already running is
    // found by this question.
    askForHost();
}

void StatusNotifierPresence::watcherCame()
{
    setHasWatcher(true);
    askForHost();
    if (m_followers > 0)
        rescan();
}

void StatusNotifierPresence::watcherGone()
{
    // Replies still on their way no longer match these counters, so none can bring the old
    // watcher's state back after the reset.
    ++m_question;
    ++m_scan;
    m_asking = false;
    m_retry->stop();
    // The next watcher starts again at the shortest pause and may be logged once itself.
    m_unanswered = 0;
    m_saidUnanswered = false;
    m_coalesce->stop();
    // Availability falls first, so a slot on watcherChanged already reads isAvailable() as false
    // here.
    setAvailable(false);
    setHasWatcher(false);
    publish({});
}

void StatusNotifierPresence::onHostRegistered()
{
    // The signal is an answer in itself. A question sent before the host came may still return
    // false, and raising the number drops that reply.
    ++m_question;
    m_asking = false;
    m_retry->stop();
    m_unanswered = 0;
    setHasWatcher(true);
    setAvailable(true);
    settle();
}

void StatusNotifierPresence::onHostUnregistered()
{
    // Another host may remain, so availability stays as it is until the watcher has answered.
    askForHost();
}

void StatusNotifierPresence::onItemRegistered()
{
    // Items register with a watcher whose host may have come without a word: ask, unless a
    // question is out already.
    if (!m_available && !m_asking)
        askForHost();
}

// Called after answers and by the constructor's timer alike; only the first call emits.
void StatusNotifierPresence::settle()
{
    if (!std::exchange(m_settled, true))
        Q_EMIT settled();
}

void StatusNotifierPresence::askForHost()
{
    m_retry->stop();
    if (!m_bus.isConnected())
        return;
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
    get << kInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    // With question 4 still out, a new one becomes 5, and the reply to 4 then returns before it
    // touches m_asking or anything else.
    const quint64 question = ++m_question;
    m_asking = true;
    auto *call = new QDBusPendingCallWatcher(m_bus.connection().asyncCall(get, m_timing.answerMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, question](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (question != m_question)
            return;
        m_asking = false;
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // Only these two errors count as no watcher, and they start no retry. Any other error, a
        // timeout included, is asked again.
        const bool noOwner = reply.isError()
            && (reply.error().type() == QDBusError::ServiceUnknown || reply.error().type() == QDBusError::Disconnected);
        if (noOwner) {
            // No watcher: its name appearing is what to wait for.
            setHasWatcher(false);
            setAvailable(false);
        } else if (reply.isError()) {
            // Any answer from the watcher, even an error, says it runs; it did not say whether a
            // host is there.
            setHasWatcher(true);
            askAgainLater(reply.error());
        } else {
            m_unanswered = 0;
            setHasWatcher(true);
            setAvailable(reply.value().variant().toBool());
        }
        // Comes after the setters, so a slot on settled() reads the values this answer gave.
        settle();
    });
}

// Leaves m_available as it was: a question without an answer says nothing for or against a host.
void StatusNotifierPresence::askAgainLater(const QDBusError &error)
{
    if (!std::exchange(m_saidUnanswered, true))
        qCInfo(lcTray).noquote() << QStringLiteral("tray: the status-notifier watcher did not say whether a host is "
                                                   "there (%1); asked again until it does")
                                        .arg(error.message().left(200));
    // 1, 2, 4 … s, then every retryMaxMs.
    const int shift = std::min(m_unanswered++, 16);
    // By default the first pause is 1000 << 0, one second; the seventh would be 64 s and is cut to
    // 60. The shift stops at 16 and is done in 64 bits, so a long silence cannot overflow it.
    m_retry->start(int(std::min<qint64>(qint64(m_timing.retryMs) << shift, m_timing.retryMaxMs)));
}

// The member is set before the signal goes out, so a slot that calls isAvailable() reads the new
// value.
void StatusNotifierPresence::setAvailable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    Q_EMIT availableChanged(available);
}

void StatusNotifierPresence::setHasWatcher(bool present)
{
    if (present == m_hasWatcher)
        return;
    m_hasWatcher = present;
    Q_EMIT watcherChanged(present);
}

void StatusNotifierPresence::followItems(bool follow)
{
    const int before = m_followers;
    // One follow(false) too many leaves the count at 0 instead of -1, so the next follower still
    // starts the reading.
    m_followers = std::max(0, m_followers + (follow ? 1 : -1));
    if (before == 0 && m_followers > 0) {
        subscribeItems(true);
        rescan();
    } else if (before > 0 && m_followers == 0) {
        subscribeItems(false);
        m_coalesce->stop();
        // Drops a scan that is still out. The items last published stay in the list.
        ++m_scan;
    }
}

void StatusNotifierPresence::subscribeItems(bool on)
{
    QDBusConnection bus = m_bus.connection();
    // Qt finds a subscription to remove only by the same service, path, interface, name and slot,
    // so both directions go through this one helper.
    const auto change = [&](const QString &service, const QString &path, const QString &interface, const QString &name,
                            const char *slot) {
        if (on)
            bus.connect(service, path, interface, name, this, slot);
        else
            bus.disconnect(service, path, interface, name, this, slot);
    };
    change(
        kService, kPath, kInterface, QStringLiteral("StatusNotifierItemRegistered"), SLOT(onItemsRegisteredOrGone()));
    change(
        kService, kPath, kInterface, QStringLiteral("StatusNotifierItemUnregistered"), SLOT(onItemsRegisteredOrGone()));
    // The empty service and path match any sender, so one subscription per signal serves all
    // items, those that register later too.
    for (const char *signal : {"NewTitle", "NewIcon", "NewStatus", "NewToolTip", "NewMenu"})
        change(QString(), QString(), kItemInterface, QString::fromLatin1(signal), SLOT(onItemChanged()));
}

// Never restarted: items that keep signalling are read every kCoalesceMs, not postponed.
void StatusNotifierPresence::onItemsRegisteredOrGone()
{
    if (!m_coalesce->isActive())
        m_coalesce->start();
}

// Which item changed is not looked at: the whole list is read again.
void StatusNotifierPresence::onItemChanged()
{
    if (!m_coalesce->isActive())
        m_coalesce->start();
}

// Works without followers too, as a single reading. A newer scan replaces one still under way, and
// without a bus the list is left alone.
void StatusNotifierPresence::rescan()
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
    get << kInterface << QStringLiteral("RegisteredStatusNotifierItems");
    const quint64 scan = ++m_scan;
    auto *call = new QDBusPendingCallWatcher(m_bus.connection().asyncCall(get, kItemTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, scan](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (scan != m_scan)
            return;
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) {
            // A list that cannot be read counts as empty, so items of a failing watcher do not
            // linger.
            publish({});
            return;
        }
        readItems(reply.value().variant().toStringList(), scan);
    });
}

// Sends two calls per item, one for its properties and one for its process id, and publishes once
// when all have ended, so nobody sees half a list. Results are stored by index, which keeps the
// watcher's order however the replies arrive.
void StatusNotifierPresence::readItems(const QStringList &entries, quint64 scan)
{
    // Shared by the callbacks of one scan and freed with the last of them. An entry of items stays
    // unset when its description fails.
    struct Gather
    {
        QList<std::optional<StatusItem>> items;
        QList<bool> own;
        int left = 0;
    };
    auto gather = std::make_shared<Gather>();
    QList<StatusItems::Address> addresses;
    QStringList unusable;
    for (const QString &entry : entries.mid(0, kMaxItems)) {
        if (const auto address = StatusItems::parseAddress(entry))
            addresses << *address;
        else
            unusable << entry;
    }
    // Said when the entries left out change, not at every scan.
    if (unusable != std::exchange(m_unusable, unusable) && !unusable.isEmpty())
        qCInfo(lcTray).noquote() << "tray:" << unusable.size()
                                 << "item(s) without a usable bus name and object path left out, first:"
                                 << unusable.first().left(120);
    gather->items.resize(addresses.size());
    // Without calls nothing would count down to publish, so the empty list is published here.
    if (addresses.isEmpty()) {
        publish({});
        return;
    }
    // Three addresses make 6: the fifth reply leaves 1 and returns, the sixth leaves 0 and
    // publishes.
    gather->left = int(addresses.size()) * 2;
    gather->own.resize(addresses.size());
    auto finishOne = [this, scan, gather] {
        if (--gather->left > 0 || scan != m_scan)
            return;
        QList<StatusItem> items;
        for (int i = 0; i < gather->items.size(); ++i)
            if (gather->items.at(i) && !gather->own.at(i))
                items << *gather->items.at(i);
        publish(items);
    };
    for (int i = 0; i < addresses.size(); ++i) {
        const auto address = addresses.at(i);
        // parseAddress checked both parts.
        QDBusMessage getAll
            = QDBusMessage::createMethodCall(address.service, address.path, kProperties, QStringLiteral("GetAll"));
        getAll << kItemInterface;
        // A call that fails or times out finishes as well, with an error, so a silent item delays
        // the list by at most kItemTimeoutMs.
        auto *call = new QDBusPendingCallWatcher(m_bus.connection().asyncCall(getAll, kItemTimeoutMs), this);
        connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, gather, i, address, finishOne](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusPendingReply<QVariantMap> reply = *w;
                const QString key = address.service + address.path;
                if (reply.isError()) {
                    // An item that keeps failing is said once, not at every scan.
                    if (!m_silent.contains(key))
                        qCInfo(lcTray).noquote()
                            << "tray: item" << key << "did not describe itself:" << reply.error().message();
                    // A watcher that keeps making up names must not grow the set without end.
                    if (m_silent.size() >= 4 * kMaxItems)
                        m_silent.clear();
                    m_silent.insert(key);
                } else {
                    m_silent.remove(key);
                    gather->items[i] = StatusItems::readItem(address, reply.value());
                }
                finishOne();
            });
        // Our own tray icon lives on a connection of its own: known by our process id.
        QDBusMessage pid = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("GetConnectionUnixProcessID"));
        pid << address.service;
        auto *owner = new QDBusPendingCallWatcher(m_bus.connection().asyncCall(pid, kItemTimeoutMs), this);
        connect(owner, &QDBusPendingCallWatcher::finished, this, [gather, i, finishOne](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            // If the process id cannot be had, the item counts as another application's and stays
            // in the list.
            gather->own[i] = !reply.isError() && qint64(reply.value()) == QCoreApplication::applicationPid();
            finishOne();
        });
    }
}

// The same items in the same order emit nothing, so a needless rescan costs listeners nothing.
void StatusNotifierPresence::publish(QList<StatusItem> items)
{
    if (items == m_items)
        return;
    m_items = std::move(items);
    Q_EMIT itemsChanged();
}

// Without a usable menu address done runs before this returns; otherwise it runs from the event
// loop. Callers must cope with both.
void StatusNotifierPresence::fetchMenu(const StatusItem &item, int timeoutMs, MenuDone done)
{
    if (item.menuPath.isEmpty()) {
        done(std::nullopt, QStringLiteral("no menu"));
        return;
    }
    auto aboutToShow
        = PeerAddress::methodCall(item.service, item.menuPath, kMenuInterface, QStringLiteral("AboutToShow"));
    auto layout = PeerAddress::methodCall(item.service, item.menuPath, kMenuInterface, QStringLiteral("GetLayout"));
    if (!aboutToShow || !layout) {
        done(std::nullopt, QStringLiteral("no usable menu address"));
        return;
    }
    *aboutToShow << 0;
    // Messages between two connections keep their order, so the menu hears AboutToShow, and can
    // fill its entries, before it reads GetLayout.
    m_bus.connection().asyncCall(
        *aboutToShow, timeoutMs); // its answer (whether to refetch) does not matter: we fetch next
    *layout << 0 << -1 << QStringList();
    // The arguments ask for entry 0, the root, to depth -1, the whole tree, with an empty name
    // list, which means all properties.
    auto *call = new QDBusPendingCallWatcher(m_bus.connection().asyncCall(*layout, timeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // GetLayout answers with a revision and then the tree, hence argument 1. The size is
        // tested before that argument is touched, and its shape before readLayout takes it apart.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2
            || !reply.arguments().at(1).canConvert<QDBusArgument>()
            || !StatusItems::isLayout(reply.arguments().at(1).value<QDBusArgument>())) {
            done(std::nullopt,
                reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QStringLiteral("no layout"));
            return;
        }
        done(StatusItems::readLayout(reply.arguments().at(1).value<QDBusArgument>()), {});
    });
}

void StatusNotifierPresence::clickMenuEntry(const StatusItem &item, int entryId)
{
    auto event = PeerAddress::methodCall(item.service, item.menuPath, kMenuInterface, QStringLiteral("Event"));
    if (!event)
        return;
    *event << entryId << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
           << uint(QDateTime::currentSecsSinceEpoch());
    // The reply is not waited for, so a click that fails goes unreported.
    m_bus.connection().asyncCall(*event, kItemTimeoutMs);
}

// An empty string given to done means success. Unlike in fetchMenu, done never runs before this
// returns: the address error is queued too.
void StatusNotifierPresence::activate(
    const StatusItem &item, int x, int y, int timeoutMs, std::function<void(const QString &)> done)
{
    auto call = PeerAddress::methodCall(item.service, item.path, kItemInterface,
        item.itemIsMenu ? QStringLiteral("ContextMenu") : QStringLiteral("Activate"));
    if (!call) {
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(QStringLiteral("no usable item address")); }, Qt::QueuedConnection);
        return;
    }
    *call << x << y;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.connection().asyncCall(*call, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<> reply = *w;
        done(reply.isError() ? reply.error().message() : QString());
    });
}
