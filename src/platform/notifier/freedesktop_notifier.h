#pragma once

#include "platform/linux_backend.h"

#include "platform/notifier/user_notifier.h"

#include <QHash>

#include <optional>

class QDBusPendingCallWatcher;
class SessionBus;

// Notifications through the desktop's org.freedesktop.Notifications server. Every call is
// asynchronous; a vanished server shows as a failed post, never as a wait. A server slow to
// name its capabilities is posted to without buttons and asked again at the next post. The
// server on a session bus that comes back is asked and followed again.
class FreedesktopNotifier final : public UserNotifier
{
    Q_OBJECT
public:
    // Who the notifications come from: the icon a server shows with them (a theme icon's name or
    // a file:// URI) and the desktop entry's id, by which a server applies the user's settings
    // for the app. Either may be empty.
    struct Sender
    {
        QString icon;
        QString desktopEntry;
    };

    explicit FreedesktopNotifier(SessionBus &bus, Sender sender = {}, QObject *parent = nullptr);
    ~FreedesktopNotifier() override;

    void checkAvailability(std::function<void(bool, const QString &)> done) override;
    void post(const UserNotificationRequest &request) override;
    void remove(const QStringList &identifiers) override;

    // Known after the first availability check or post; empty before.
    [[nodiscard]] QStringList capabilities() const { return m_capabilities.value_or(QStringList()); }

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Entry
    {
        uint serverId = 0;
        bool inFlight = false;
        bool closeWhenKnown = false;
        std::optional<UserNotificationRequest> next;
        QVariantMap userInfo;
    };

    void fetchCapabilities();
    void listen();
    void send(const UserNotificationRequest &request);
    void closeServerId(uint id);

    SessionBus &m_bus;
    Sender m_sender;
    std::optional<QStringList> m_capabilities;
    bool m_fetchingCapabilities = false;
    bool m_listening = false;
    QList<std::function<void(bool, const QString &)>> m_capabilityWaiters;
    QHash<QString, Entry> m_entries;
    QHash<uint, QString> m_identifierById;
};
