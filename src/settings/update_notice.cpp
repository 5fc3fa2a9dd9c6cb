#include "settings/update_notice.h"

#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "platform/clock/clock.h"
#include "platform/defaults/defaults_store.h"
#include "platform/desktop/desktop_opener.h"
#include "settings/app_info.h"
#include "settings/updater.h"

UpdateNotice::UpdateNotice(Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
{ }

// A check in flight is dropped with the notice.
UpdateNotice::~UpdateNotice() = default;

std::optional<QUrl> UpdateNotice::feedUrl() const
{
    const std::optional<QString> override = m_s.feedOverride ? m_s.feedOverride() : std::nullopt;
    const QString raw = override.value_or(m_s.configuredFeed);
    const QUrl url(raw, QUrl::StrictMode);
    if (raw.isEmpty() || !url.isValid() || url.scheme().isEmpty() || url.isRelative())
        return std::nullopt;
    return url;
}

void UpdateNotice::start()
{
    if (m_started)
        return;
    m_started = true;
    const bool overridden = m_s.feedOverride && m_s.feedOverride();
    const qint64 firstDelay = overridden ? 1000 : 20000;
    m_firstCheck = m_s.clock.createTimer(this);
    m_firstCheck->setSingleShot(true);
    connect(m_firstCheck, &ClockTimer::timeout, this, [this] { check(false); });
    m_firstCheck->start(firstDelay);
    // The repeat runs on its own schedule, whatever became of the first check.
    m_repeat = m_s.clock.createTimer(this);
    m_repeat->setSingleShot(false);
    connect(m_repeat, &ClockTimer::timeout, this, [this] { check(false); });
    m_repeat->start(repeatMs);
}

void UpdateNotice::check(bool userInitiated)
{
    const std::optional<QUrl> url = feedUrl();
    if (!url)
        return;
    if (m_checking) {
        m_userInitiated = m_userInitiated || userInitiated;
        return;
    }
    m_userInitiated = userInitiated;

    HttpRequest request;
    request.url = *url;
    // Each hop is looked at: the feed may move, but only to an https address.
    request.redirects = HttpRequest::Redirects::httpsOnly;
    request.maxRedirects = kMaxRedirects;
    request.headers.append(
        {QByteArrayLiteral("User-Agent"), (QStringLiteral("Velmora/") + m_s.versionString).toUtf8()});
    request.maxBytes = maxBodyBytes;
    request.deadlineMs = m_s.timeoutMs;
    m_checking = true;
    m_s.network.get(request, this, [this](const HttpReply &reply) { finish(reply); });
    emit checkingChanged();
}

void UpdateNotice::finish(const HttpReply &reply)
{
    const bool userInitiated = m_userInitiated;
    m_userInitiated = false;
    m_checking = false;
    m_lastCheck = m_s.clock.now();
    emit checkingChanged();
    emit lastCheckChanged();

    if (const std::optional<QUrl> &to = reply.refusedRedirect)
        return fail(QStringLiteral("the feed moved to an address that is not https (%1)")
                        .arg(to->scheme().isEmpty() ? QStringLiteral("no scheme") : to->scheme().left(16)),
            userInitiated);
    if (!reply.cutOffText.isEmpty())
        return fail(reply.cutOffText, userInitiated);
    // The status is that of the last answer received: after a redirect whose next hop failed it
    // is the redirect's own, so a failure to reach the next hop comes first.
    const std::optional<int> status = reply.status;
    const bool answered = status && !(*status >= 300 && *status <= 399);
    if (reply.failed && !answered)
        return fail(reply.errorText, userInitiated);
    if (status && (*status < 200 || *status > 299))
        return fail(QStringLiteral("the server answered HTTP %1").arg(*status), userInitiated);
    if (reply.failed)
        return fail(reply.errorText, userInitiated);
    setLastFailure(QString());

    const std::optional<QList<UpdateOffer>> items = AppcastParser::parse(reply.body);
    if (!items)
        return fail(QStringLiteral("the reply is not an update feed"), userInitiated);

    const std::optional<UpdateOffer> newest = AppcastParser::newest(*items);
    if (newest && newest->build > m_s.currentBuild)
        return offer(*newest, userInitiated);

    setAvailable(std::nullopt);
    if (userInitiated && m_alerts)
        m_alerts->showMessage(QStringLiteral("You're up to date"),
            QStringLiteral("Velmora %1 is the latest version.").arg(m_s.versionString));
}

// A failed check says nothing about the feed: what was offered stays offered.
void UpdateNotice::fail(const QString &reason, bool userInitiated)
{
    setLastFailure(reason);
    DebugLog::write([&] { return QStringLiteral("update notice: check failed ") + reason; });
    if (userInitiated && m_alerts)
        m_alerts->showMessage(
            QStringLiteral("Couldn't check for updates"), reason.left(1).toUpper() + reason.mid(1) + u'.');
}

void UpdateNotice::offer(const UpdateOffer &newest, bool userInitiated)
{
    const qint64 dismissed = m_s.defaults.intValue(dismissedBuildKey, 0);
    setAvailable(userInitiated || dismissed < newest.build ? std::optional(newest) : std::nullopt);
    DebugLog::write([&] {
        return QStringLiteral("update notice: %1 (%2) is out, this is %3")
            .arg(newest.version)
            .arg(newest.build)
            .arg(m_s.currentBuild);
    });
    if (userInitiated && m_alerts) {
        m_alerts->showUpdate(QStringLiteral("Velmora %1 is out").arg(newest.version),
            QStringLiteral("You have %1. Download the new version and install it over the old "
                           "one. Your settings and data stay put.")
                .arg(m_s.versionString),
            [opener = &m_s.opener](UpdateAlerts::Answer answer) {
                if (answer == UpdateAlerts::Answer::download)
                    opener->openUrl(AppInfo::downloadUrl());
                else if (answer == UpdateAlerts::Answer::whatsNew)
                    opener->openUrl(AppInfo::changelogUrl());
            });
    }
    flashOnce(newest);
}

void UpdateNotice::flashOnce(const UpdateOffer &offer)
{
    if (m_s.defaults.intValue(flashedBuildKey, 0) >= offer.build)
        return;
    m_s.defaults.setValue(flashedBuildKey, offer.build);
    m_s.activities.flash(Activity::Update {offer.version}, 6);
}

void UpdateNotice::dismiss()
{
    if (m_available)
        m_s.defaults.setValue(dismissedBuildKey, m_available->build);
    setAvailable(std::nullopt);
}

void UpdateNotice::setAvailable(std::optional<UpdateOffer> offer)
{
    if (offer == m_available)
        return;
    m_available = std::move(offer);
    emit availableChanged();
}

void UpdateNotice::setLastFailure(const QString &reason)
{
    if (reason == m_lastFailure)
        return;
    m_lastFailure = reason;
    emit lastCheckChanged();
}
