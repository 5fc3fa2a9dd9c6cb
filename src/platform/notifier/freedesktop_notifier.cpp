#include "platform/notifier/freedesktop_notifier.h"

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

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QObject *parent)
    : UserNotifier(parent)
    , m_bus(std::move(bus))
{
    m_bus.connect(
        kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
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
        m_bus.asyncCall(call(QStringLiteral("GetCapabilities")), kCapabilitiesTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_fetchingCapabilities = false;
        QDBusPendingReply<QStringList> reply = *w;
        QString error;
        bool available = true;
        if (reply.isError()) {
            error = reply.error().message();
            // A slow server is still a server: post without buttons rather than not at all.
            const auto type = reply.error().type();
            available = type == QDBusError::NoReply || type == QDBusError::Timeout || type == QDBusError::TimedOut;
        } else {
            m_capabilities = reply.value();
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

    // A server that reads the body as markup would draw tags and live links from the texts the
    // body quotes (event titles, project names): they are sent escaped, so it shows them as written.
    const bool markup = m_capabilities && m_capabilities->contains(QStringLiteral("body-markup"));
    const QString body = markup ? request.body.toHtmlEscaped() : request.body;

    QDBusMessage message = call(QStringLiteral("Notify"));
    message << kAppName << entry.serverId << QString() << request.title << body << actions << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    const QString identifier = request.identifier;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, identifier](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<uint> reply = *w;
        Entry &e = m_entries[identifier];
        e.inFlight = false;
        if (reply.isError()) {
            emit postFailed(identifier, reply.error().message());
        } else {
            const uint id = reply.value();
            if (e.serverId != 0 && e.serverId != id)
                m_identifierById.remove(e.serverId);
            e.serverId = id;
            m_identifierById.insert(id, identifier);
            emit accepted(identifier, id);
        }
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
    m_bus.asyncCall(message);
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
