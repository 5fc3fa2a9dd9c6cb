#pragma once

#include "platform/notifier/user_notifier.h"

#include <QHash>

// Records what was posted and removed; tests answer availability and respond by hand.
class FakeUserNotifier final : public UserNotifier
{
    Q_OBJECT
public:
    using UserNotifier::UserNotifier;

    void checkAvailability(std::function<void(bool, const QString &)> done) override
    {
        ++m_availabilityChecks;
        if (m_answerAtOnce)
            done(m_available, m_available ? QString() : QStringLiteral("no notification server"));
        else
            m_pendingCheck = std::move(done);
    }
    void post(const UserNotificationRequest &request) override
    {
        m_posted.append(request);
        if (!m_postFailure.isEmpty()) {
            emit postFailed(request.identifier, m_postFailure);
            return;
        }
        m_shown.insert(request.identifier, request);
        emit accepted(request.identifier, ++m_lastId);
    }
    void remove(const QStringList &identifiers) override
    {
        m_removed.append(identifiers);
        for (const QString &id : identifiers)
            m_shown.remove(id);
    }

    // Control surface.
    void setAvailable(bool available) { m_available = available; }
    void setAnswerAtOnce(bool atOnce) { m_answerAtOnce = atOnce; }
    // Every later post fails with this message, as a refusing server would; empty = succeed.
    void setPostFailure(const QString &message) { m_postFailure = message; }
    void answerPendingCheck()
    {
        if (auto done = std::exchange(m_pendingCheck, {}))
            done(m_available, {});
    }
    void respond(const QString &identifier, const QString &action)
    {
        emit responded(identifier, action, m_shown.value(identifier).userInfo);
    }
    [[nodiscard]] const QList<UserNotificationRequest> &posted() const { return m_posted; }
    [[nodiscard]] const QList<QStringList> &removed() const { return m_removed; }
    [[nodiscard]] bool isShown(const QString &identifier) const { return m_shown.contains(identifier); }
    [[nodiscard]] int availabilityChecks() const { return m_availabilityChecks; }
    void clear()
    {
        m_posted.clear();
        m_removed.clear();
    }

private:
    bool m_available = true;
    bool m_answerAtOnce = true;
    int m_availabilityChecks = 0;
    uint m_lastId = 0;
    QString m_postFailure;
    std::function<void(bool, const QString &)> m_pendingCheck;
    QList<UserNotificationRequest> m_posted;
    QList<QStringList> m_removed;
    QHash<QString, UserNotificationRequest> m_shown;
};
