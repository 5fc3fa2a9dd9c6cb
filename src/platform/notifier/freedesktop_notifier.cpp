#include "platform/notifier/freedesktop_notifier.h"

#include "platform/dbus/session_bus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kAppName = QStringLiteral("Velmora");
// A server that does not say what it supports within this is posted to without buttons, and
// asked again at the next post.
constexpr int kCapabilitiesTimeoutMs = 2000;
// A server that takes longer to show a notification is taken not to show it.
constexpr int kCallTimeoutMs = 5000;

bool noServer(QDBusError::ErrorType type)
{
    return type == QDBusError::ServiceUnknown || type == QDBusError::Disconnected;
}

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

} // namespace

FreedesktopNotifier::FreedesktopNotifier(SessionBus &bus, Sender sender, QObject *parent)
    : UserNotifier(parent)
    , m_bus(bus)
    , m_sender(std::move(sender))
{
    // The server's notifications, its ids and what it can do went with the bus; the server on
    // a bus that comes back is asked again at the next post, and its signals followed again.
    connect(&m_bus, &SessionBus::gone, this, [this] {
        m_capabilities.reset();
        m_identifierById.clear();
        for (Entry &entry : m_entries)
            entry.serverId = 0;
    });
    connect(&m_bus, &SessionBus::back, this, [this] {
        if (std::exchange(m_listening, false))
            listen();
    });
}

void FreedesktopNotifier::listen()
{
    // Clicks and closings concern only what this app posted: followed from the first post on,
    // so a start that posts nothing asks the bus nothing (each subscription waits for it).
    if (m_listening)
        return;
    m_listening = true;
    QDBusConnection bus = m_bus.connection();
    bus.connect(
        kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(uint, uint)));
}

FreedesktopNotifier::~FreedesktopNotifier() = default;

void FreedesktopNotifier::checkAvailability(std::function<void(bool, const QString &)> done)
{
    if (m_capabilities) {
        done(true, {});
        return;
    }
    m_capabilityWaiters.append(std::move(done));
    fetchCapabilities();
}

void FreedesktopNotifier::fetchCapabilities()
{
    if (m_fetchingCapabilities)
        return;
    if (!m_bus.isConnected()) {
        const auto waiters = std::exchange(m_capabilityWaiters, {});
        for (const auto &w : waiters)
            w(false, QStringLiteral("no session bus"));
        return;
    }
    m_fetchingCapabilities = true;
    auto *watcher = new QDBusPendingCallWatcher(
        m_bus.connection().asyncCall(call(QStringLiteral("GetCapabilities")), kCapabilitiesTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_fetchingCapabilities = false;
        const QDBusMessage reply = w->reply();
        QString error;
        bool available = true;
        if (reply.type() == QDBusMessage::ReplyMessage) {
            // An answer of another shape says nothing about buttons: post without them.
            const QVariantList args = reply.arguments();
            m_capabilities = reply.signature() == QLatin1String("as") ? args.first().toStringList() : QStringList();
        } else {
            // Only a server that is not there refuses the post; a slow or failing one is still
            // posted to, without buttons, and a post that fails then says so.
            const QDBusError failure = w->error();
            error = failure.message();
            available = !noServer(failure.type());
        }
        const auto waiters = std::exchange(m_capabilityWaiters, {});
        for (const auto &waiter : waiters)
            waiter(available, error);
    });
}

void FreedesktopNotifier::post(const UserNotificationRequest &request)
{
    Entry &entry = m_entries[request.identifier];
    entry.closeWhenKnown = false;
    if (entry.inFlight) {
        // The server id of the earlier post is not known yet: replace it once it is.
        entry.next = request;
        return;
    }
    if (!m_capabilities) {
        entry.inFlight = true;
        const QString identifier = request.identifier;
        m_capabilityWaiters.append([this, request](bool available, const QString &error) {
            Entry &e = m_entries[request.identifier];
            e.inFlight = false;
            if (!available) {
                e.next.reset();
                emit postFailed(request.identifier, error);
                return;
            }
            if (e.closeWhenKnown) {
                e.closeWhenKnown = false;
                return;
            }
            send(e.next ? *std::exchange(e.next, std::nullopt) : request);
        });
        fetchCapabilities();
        return;
    }
    send(request);
}

void FreedesktopNotifier::send(const UserNotificationRequest &request)
{
    listen();
    Entry &entry = m_entries[request.identifier];
    entry.inFlight = true;
    entry.userInfo = request.userInfo;

    // A click on any notification opens the panel, buttons or not; unknown capabilities get none.
    QStringList actions;
    if (m_capabilities && m_capabilities->contains(QStringLiteral("actions"))) {
        actions << kDefaultAction << QStringLiteral("Open");
        for (const NotificationAction &a : request.actions)
            actions << a.identifier << a.title;
    }
    QVariantMap hints;
    // The app plays its own sound.
    hints.insert(QStringLiteral("suppress-sound"), true);
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    if (!m_sender.desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), m_sender.desktopEntry);

    // A server that reads the body as markup would draw tags and live links from the texts the
    // body quotes (event titles, project names): they are sent escaped, so it shows them as written.
    const bool markup = m_capabilities && m_capabilities->contains(QStringLiteral("body-markup"));
    const QString body = markup ? request.body.toHtmlEscaped() : request.body;

    QDBusMessage message = call(QStringLiteral("Notify"));
    message << kAppName << entry.serverId << m_sender.icon << request.title << body << actions << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.connection().asyncCall(message, kCallTimeoutMs), this);
    const QString identifier = request.identifier;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, identifier](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        m_entries[identifier].inFlight = false;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            const QDBusError failure = w->error();
            const bool silent = failure.type() == QDBusError::NoReply || failure.type() == QDBusError::Timeout;
            emit postFailed(identifier,
                silent ? QStringLiteral("the notification server did not answer within %1 s").arg(kCallTimeoutMs / 1000)
                       : failure.message());
        } else {
            // An id of another type is no id: the notification shows, but cannot be replaced.
            const uint id = reply.signature() == QLatin1String("u") ? reply.arguments().first().toUInt() : 0;
            Entry &e = m_entries[identifier];
            if (e.serverId != 0 && e.serverId != id)
                m_identifierById.remove(e.serverId);
            e.serverId = id;
            if (id != 0)
                m_identifierById.insert(id, identifier);
            emit accepted(identifier, id);
        }
        // A receiver may have posted meanwhile, and the entries moved.
        Entry &e = m_entries[identifier];
        if (e.closeWhenKnown) {
            e.closeWhenKnown = false;
            e.next.reset();
            if (e.serverId != 0) {
                closeServerId(e.serverId);
                e.serverId = 0;
            }
            return;
        }
        if (e.next) {
            // Capabilities still unknown: the replacement asks again, as a new post would.
            const UserNotificationRequest next = *std::exchange(e.next, std::nullopt);
            if (m_capabilities)
                send(next);
            else
                post(next);
        }
    });
}

void FreedesktopNotifier::remove(const QStringList &identifiers)
{
    for (const QString &identifier : identifiers) {
        auto it = m_entries.find(identifier);
        if (it == m_entries.end())
            continue;
        it->next.reset();
        if (it->inFlight) {
            it->closeWhenKnown = true;
        } else if (it->serverId != 0) {
            closeServerId(it->serverId);
            it->serverId = 0;
        }
    }
}

void FreedesktopNotifier::closeServerId(uint id)
{
    m_identifierById.remove(id);
    QDBusMessage message = call(QStringLiteral("CloseNotification"));
    message << id;
    // Fire and forget: a notification already gone is no error worth reporting.
    m_bus.connection().asyncCall(message, kCallTimeoutMs);
}

void FreedesktopNotifier::onActionInvoked(uint id, const QString &actionKey)
{
    const auto it = m_identifierById.constFind(id);
    if (it == m_identifierById.constEnd())
        return; // another application's notification
    const QString identifier = *it;
    emit responded(identifier, actionKey, m_entries.value(identifier).userInfo);
}

void FreedesktopNotifier::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    const auto it = m_identifierById.find(id);
    if (it == m_identifierById.end())
        return;
    auto entry = m_entries.find(*it);
    if (entry != m_entries.end() && entry->serverId == id)
        entry->serverId = 0;
    m_identifierById.erase(it);
}
