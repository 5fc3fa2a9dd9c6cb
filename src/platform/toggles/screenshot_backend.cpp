#include "platform/toggles/screenshot_backend.h"

#include "platform/dbus/session_bus.h"
#include "platform/files/whole_file.h"
#include "platform/toggles/display_sleep_backend.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// Waits for one portal request's Response.
class PortalRequest final : public QObject
{
    Q_OBJECT
public:
    PortalRequest(SessionBus &bus, std::function<void(uint code, const QVariantMap &results)> done, QObject *parent)
        : QObject(parent)
        , m_bus(bus.connection())
        , m_done(std::move(done))
    {
        // The answer would have come on the bus that went.
        connect(&bus, &SessionBus::gone, this, [this] {
            finish(2, {{QStringLiteral("error"), QStringLiteral("the session bus went away")}});
        });
    }
    bool listen(const QString &path)
    {
        m_path = path;
        return m_bus.connect(
            kPortal, path, kRequest, QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    }
    void finish(uint code, const QVariantMap &results)
    {
        if (!m_path.isEmpty())
            m_bus.disconnect(
                kPortal, m_path, kRequest, QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
        if (auto done = std::exchange(m_done, nullptr))
            done(code, results);
        deleteLater();
    }

public slots:
    void onResponse(uint code, const QVariantMap &results) { finish(code, results); }

private:
    QDBusConnection m_bus;
    std::function<void(uint, const QVariantMap &)> m_done;
    QString m_path;
};

bool cancelledByUser(const CommandResult &r)
{
    const QString text = QString::fromUtf8(r.err + r.out).toLower();
    return r.started && !r.timedOut && r.exitCode != 0
        && (text.contains(QLatin1String("cancel")) || text.contains(QLatin1String("abort")));
}

} // namespace

ScreenshotBackend::ScreenshotBackend(
    CommandRunner runner, SessionBus &sessionBus, ToClipboard toClipboard, QObject *parent)
    : ToggleBackend(parent)
    , m_runner(std::move(runner))
    , m_bus(sessionBus)
    , m_toClipboard(std::move(toClipboard))
{
    // The portal went with the bus; the one on a bus that comes back is asked for again.
    connect(&m_bus, &SessionBus::gone, this, [this] {
        const bool was = isAvailable();
        m_portal = false;
        if (isAvailable() != was)
            Q_EMIT availableChanged(false);
    });
    connect(&m_bus, &SessionBus::back, this, &ScreenshotBackend::probePortal);
}

void ScreenshotBackend::probePortal()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kPortal, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kScreenshot << QStringLiteral("version");
    auto *call = new QDBusPendingCallWatcher(m_bus.connection().asyncCall(get, 5000), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError() || m_portal)
            return;
        const bool was = isAvailable();
        m_portal = true;
        if (!was)
            Q_EMIT availableChanged(true);
    });
}

QString ScreenshotBackend::tool() const
{
    QStringList tools {QStringLiteral("gnome-screenshot")};
    if (!DisplaySleepBackend::isWaylandSession())
        tools << QStringLiteral("maim") << QStringLiteral("scrot");
    for (const QString &t : tools)
        if (m_runner.has(t))
            return t;
    return {};
}

QStringList ScreenshotBackend::toolArguments(const QString &tool, const QString &file)
{
    if (tool == QLatin1String("gnome-screenshot"))
        return file.isEmpty() ? QStringList {QStringLiteral("-a"), QStringLiteral("-c")}
                              : QStringList {QStringLiteral("-a"), QStringLiteral("-f"), file};
    if (tool == QLatin1String("maim"))
        return {QStringLiteral("-s"), file};
    return {QStringLiteral("-s"), file}; // scrot
}

void ScreenshotBackend::trigger(const QString &target, Done done)
{
    if (m_portal)
        viaPortal(target, std::move(done));
    else
        viaTool(target, std::move(done));
}

void ScreenshotBackend::viaPortal(const QString &target, Done done)
{
    const QString token = QStringLiteral("velmora%1").arg(++m_token);
    QString sender = m_bus.connection().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString expected = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    QPointer<ScreenshotBackend> self(this);
    auto *request = new PortalRequest(
        m_bus,
        [self, target, done](uint code, const QVariantMap &results) {
            if (!self)
                return;
            if (code == 1) {
                done(ToggleOutcome::cancelled());
                return;
            }
            const QString file = QUrl(results.value(QStringLiteral("uri")).toString()).toLocalFile();
            if (code != 0 || file.isEmpty()) {
                done(ToggleOutcome::failed(QStringLiteral("the screenshot portal answered %1").arg(code)));
                return;
            }
            self->deliver(file, target, done);
        },
        this);
    // Listen before asking, so an early answer is not missed.
    request->listen(expected);
    QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPortalPath, kScreenshot, QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap {{QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), true},
                {QStringLiteral("modal"), true}};
    auto *watcher = new QDBusPendingCallWatcher(m_bus.connection().asyncCall(call, 10000), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request, expected](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError())
            request->finish(2, {{QStringLiteral("error"), reply.error().message()}});
        else if (reply.value().path() != expected)
            request->listen(reply.value().path()); // an older portal picks its own path
    });
}

void ScreenshotBackend::viaTool(const QString &target, Done done)
{
    const QString name = tool();
    if (name.isEmpty()) {
        done(ToggleOutcome::failed(QStringLiteral("no screenshot tool")));
        return;
    }
    // The tool writes a file of its own, which is then saved under the target's name or put on
    // the clipboard; gnome-screenshot fills the clipboard itself.
    auto scratch = std::make_shared<QTemporaryDir>();
    const bool selfClipboard = target.isEmpty() && name == QLatin1String("gnome-screenshot");
    const QString file = selfClipboard ? QString() : scratch->filePath(QStringLiteral("capture.png"));
    QPointer<ScreenshotBackend> self(this);
    m_runner.run(
        this, name, toolArguments(name, file),
        [self, name, file, target, scratch, done](const CommandResult &r) {
            if (!self)
                return;
            if (cancelledByUser(r)) {
                done(ToggleOutcome::cancelled());
                return;
            }
            if (!r.ok()) {
                done(ToggleOutcome::failed(name + QLatin1Char(' ') + r.describe()));
                return;
            }
            if (file.isEmpty()) {
                done(ToggleOutcome::ok());
                return;
            }
            // Finished without a picture: the selection was given up.
            if (!QFileInfo::exists(file)) {
                done(ToggleOutcome::cancelled());
                return;
            }
            self->deliver(file, target, done);
        },
        kInteractiveLimitMs);
}

void ScreenshotBackend::deliver(const QString &captured, const QString &target, const Done &done)
{
    if (target.isEmpty()) {
        if (m_toClipboard && m_toClipboard(captured))
            done(ToggleOutcome::ok());
        else
            done(ToggleOutcome::failed(QStringLiteral("could not put %1 on the clipboard").arg(captured)));
        return;
    }
    const QFileInfo into(target);
    if (QFileInfo(captured).absoluteFilePath() == into.absoluteFilePath()) {
        done(ToggleOutcome::ok());
        return;
    }
    const WholeFile::Read picture = WholeFile::read(captured, kMaxPictureBytes);
    if (!picture) {
        done(ToggleOutcome::failed(QStringLiteral("could not read the capture %1: %2").arg(captured, picture.error)));
        return;
    }
    // Never over a file already there: where the name is taken (the user's own file, or a
    // capture in the same second) the picture takes the next free one, "<name> 2.png", rather
    // than fail the save.
    QDir().mkpath(into.absolutePath());
    const Result<QString> saved
        = WholeFile::writeNew(into.absolutePath(), into.completeBaseName(), into.suffix(), picture.bytes);
    if (!saved) {
        done(ToggleOutcome::failed(QStringLiteral("could not save %1: %2").arg(target, saved.error())));
        return;
    }
    // Moved, not copied: the capture was made for this request.
    QFile::remove(captured);
    done(ToggleOutcome::ok());
}

#include "screenshot_backend.moc"
