#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

struct NotificationAction
{
    QString identifier;
    QString title;
    friend bool operator==(const NotificationAction &, const NotificationAction &) = default;
};

// One user notification. A new one with the same identifier replaces the earlier one.
struct UserNotificationRequest
{
    QString identifier;
    QString title;
    QString body;
    // Shown as buttons where the desktop supports them; the panel keeps its own controls.
    QList<NotificationAction> actions;
    // Handed back with the response.
    QVariantMap userInfo;
};

// Desktop notifications with action buttons. Responses arrive as responded(); a notification
// that expires or is dismissed is not a response.
class UserNotifier : public QObject
{
    Q_OBJECT
public:
    // The action of a click on the notification's body.
    static inline const QString kDefaultAction = QStringLiteral("default");

    using QObject::QObject;

    // Whether notifications can be shown at all. Answers exactly once, possibly later.
    virtual void checkAvailability(std::function<void(bool available, const QString &error)> done) = 0;
    virtual void post(const UserNotificationRequest &request) = 0;
    // Withdraws shown notifications by identifier; others are left alone.
    virtual void remove(const QStringList &identifiers) = 0;

signals:
    void responded(const QString &identifier, const QString &actionIdentifier, const QVariantMap &userInfo);
    void postFailed(const QString &identifier, const QString &message);
    // The desktop took the notification and gave it this id.
    void accepted(const QString &identifier, uint notificationId);
};
