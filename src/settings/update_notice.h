#pragma once

#include "platform/net/http_client.h"
#include "settings/appcast_parser.h"

#include <QDateTime>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

class Clock;
class ClockTimer;
class DefaultsStore;
class DesktopOpener;
class LiveActivityCenter;

// Shows the update note's alerts. The app's presenter is non-modal; tests record and answer.
class UpdateAlerts
{
public:
    enum class Answer { download, whatsNew, later };
    virtual ~UpdateAlerts() = default;
    // "Velmora <version> is out" with Download, What's new and Later; answered through done.
    virtual void showUpdate(const QString &title, const QString &text, std::function<void(Answer)> done) = 0;
    // "You're up to date" or "Couldn't check for updates": one button that only closes.
    virtual void showMessage(const QString &title, const QString &text) = 0;
};

// The app's own update check: reads the update feed every few hours, offers a newer build until
// the user dismisses it, flashes it in the notch once per build and, when the user asked, says
// what it found. Nothing is downloaded or installed.
class UpdateNotice final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        Clock &clock;
        DefaultsStore &defaults;
        LiveActivityCenter &activities;
        DesktopOpener &opener;
        HttpClient &network;
        // The feed compiled in.
        QString configuredFeed;
        // Asked at every check: a feed that replaces the configured one, whatever it holds
        // (PERCHKIT_UPDATE_FEED); one given at start brings the first check forward to 1 s.
        std::function<std::optional<QString>()> feedOverride = {};
        qint64 currentBuild = 0;
        QString versionString; // "0.1.0 (1)"
        int timeoutMs = 20000;
    };

    inline static const QString dismissedBuildKey = QStringLiteral("updateNotice.dismissedBuild");
    inline static const QString flashedBuildKey = QStringLiteral("updateNotice.flashedBuild");
    static constexpr qint64 maxBodyBytes = 1024 * 1024;
    static constexpr qint64 repeatMs = 6LL * 60 * 60 * 1000;
    static constexpr int kMaxRedirects = 5;

    explicit UpdateNotice(Services services, QObject *parent = nullptr);
    ~UpdateNotice() override;

    // Null shows no alerts (the headless default); the app installs its presenter at start-up.
    void setAlerts(UpdateAlerts *alerts) { m_alerts = alerts; }

    // Schedules the first check (20 s, or 1 s when a feed overrides the configured one) and then one
    // every 6 hours; nothing in demo mode. Called once.
    void start();
    // One feed request at a time; a user check that meets a running one makes its reply speak.
    void check(bool userInitiated);
    // Remembers the offered build so later automatic checks do not offer it again.
    void dismiss();

    [[nodiscard]] const std::optional<UpdateOffer> &available() const { return m_available; }
    [[nodiscard]] const std::optional<QDateTime> &lastCheck() const { return m_lastCheck; }
    // Why the last check failed ("the server answered HTTP 500"); empty after one that worked.
    [[nodiscard]] const QString &lastFailure() const { return m_lastFailure; }
    [[nodiscard]] bool isChecking() const { return m_checking; }

    // The feed address for this check: the environment's, else the configured one.
    [[nodiscard]] std::optional<QUrl> feedUrl() const;

signals:
    void availableChanged();
    void checkingChanged();
    void lastCheckChanged();

private:
    void finish(const HttpReply &reply);
    void fail(const QString &reason, bool userInitiated);
    void offer(const UpdateOffer &newest, bool userInitiated);
    void setAvailable(std::optional<UpdateOffer> offer);
    void flashOnce(const UpdateOffer &offer);
    void setLastFailure(const QString &reason);

    Services m_s;
    UpdateAlerts *m_alerts = nullptr;
    bool m_checking = false;
    bool m_userInitiated = false;
    bool m_started = false;
    ClockTimer *m_firstCheck = nullptr;
    ClockTimer *m_repeat = nullptr;
    std::optional<UpdateOffer> m_available;
    std::optional<QDateTime> m_lastCheck;
    QString m_lastFailure;
};
