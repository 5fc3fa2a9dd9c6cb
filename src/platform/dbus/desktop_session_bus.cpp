#include "platform/dbus/desktop_session_bus.h"

#include "platform/clock/clock.h"
#include "platform/dbus/bus_address.h"
#include "platform/files/folder_watch.h"
#include "platform/files/inotify_folder_watch.h"
#include "platform/worker/area_worker.h"

#include <QDBusError>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcBus, "velmora.bus")

QDBusConnection dialSession(const QString &, const QString &name)
{
    // The session bus as the bus library finds it: at the address prepareEnvironment() left,
    // which it reads once, or where it looks itself when none is named. (Connecting by address
    // instead ends the process when a bus takes the connection but refuses the greeting: QtDBus
    // lets go of that connection without closing it.)
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

} // namespace

void DesktopSessionBus::prepareEnvironment()
{
    const QByteArray named = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (named.isEmpty())
        return;
    const QByteArray bare = BusAddress::withoutGuid(QString::fromUtf8(named)).toUtf8();
    if (bare != named)
        qputenv("DBUS_SESSION_BUS_ADDRESS", bare);
}

DesktopSessionBus::Options DesktopSessionBus::Options::forThisSession(
    Clock &clock, std::function<void(const QString &)> log)
{
    Options o;
    o.address = BusAddress::sessionFromEnvironment();
    o.dial = &dialSession;
    o.folderWatch = [](QObject *parent) -> FolderWatch * { return new InotifyFolderWatch(parent); };
    o.clock = &clock;
    o.log = std::move(log);
    return o;
}

DesktopSessionBus::DesktopSessionBus(Options options, QObject *parent)
    : SessionBus(options.dial(BusAddress::withoutGuid(options.address), QStringLiteral("velmora-session-0")), parent)
    , m_options(std::move(options))
    , m_address(BusAddress::withoutGuid(m_options.address))
    , m_socket(BusAddress::socketPath(m_address))
    , m_lastName(QStringLiteral("velmora-session-0"))
{
    m_pause = m_options.clock->createTimer(this);
    m_pause->setSingleShot(true);
    connect(m_pause, &ClockTimer::timeout, this, &DesktopSessionBus::tryNow);
    connect(this, &SessionBus::gone, this, &DesktopSessionBus::onGone);
    if (isConnected())
        return;
    const QString why = connection().lastError().message();
    QDBusConnection::disconnectFromBus(std::exchange(m_lastName, QString()));
    // Only in the app's own log: a launch that hands over to a running copy ends with one line.
    if (m_options.log)
        m_options.log(m_address.isEmpty()
                ? QStringLiteral("session bus: none (%1); the app goes on without it").arg(why)
                : QStringLiteral("session bus: none at %1 yet (%2); connecting once one is there").arg(m_address, why));
    if (!m_address.isEmpty())
        awaitBus();
}

DesktopSessionBus::~DesktopSessionBus()
{
    // A connection still being made is waited for here; it is not kept.
    m_worker.reset();
    QDBusConnection::disconnectFromBus(m_lastName);
}

void DesktopSessionBus::log(const QString &line) const
{
    qCInfo(lcBus).noquote() << line;
    if (m_options.log)
        m_options.log(line);
}

QString DesktopSessionBus::nextName()
{
    return QStringLiteral("velmora-session-%1").arg(++m_names);
}

void DesktopSessionBus::onGone()
{
    if (!m_lastName.isEmpty())
        QDBusConnection::disconnectFromBus(std::exchange(m_lastName, QString()));
    if (m_address.isEmpty()) {
        log(QStringLiteral("session bus: went away; it named no address to connect to again"));
        return;
    }
    log(QStringLiteral("session bus: went away; connecting again once a bus is back at %1").arg(m_address));
    awaitBus();
}

void DesktopSessionBus::awaitBus()
{
    m_nextPauseMs = kFirstPauseMs;
    if (!m_socket.isEmpty() && m_options.folderWatch) {
        if (!m_watch) {
            m_watch = m_options.folderWatch(this);
            connect(m_watch, &FolderWatch::changed, this, [this](const QList<FolderEvent> &events) {
                const QString name = QFileInfo(m_socket).fileName();
                for (const FolderEvent &e : events) {
                    if (e.name == name
                        && (e.kind == FolderEvent::Kind::created || e.kind == FolderEvent::Kind::movedIn)) {
                        m_nextPauseMs = kFirstPauseMs;
                        tryNow();
                        return;
                    }
                }
            });
            // The folder came back, events were lost, or no events can be had: look now.
            connect(m_watch, &FolderWatch::folderBack, this, &DesktopSessionBus::tryNow);
            connect(m_watch, &FolderWatch::overflowed, this, &DesktopSessionBus::tryNow);
            connect(m_watch, &FolderWatch::liveChanged, this, &DesktopSessionBus::tryNow);
        }
        m_watch->start(QFileInfo(m_socket).absolutePath());
    }
    tryNow();
}

void DesktopSessionBus::tryNow()
{
    if (isConnected())
        return;
    if (m_dialling) {
        m_tryAgain = true;
        return;
    }
    m_pause->stop();
    // While the folder is watched and has no socket, its creation is what to wait for.
    if (m_watch && m_watch->isLive() && !BusAddress::isSocket(m_socket))
        return;
    if (!m_worker)
        m_worker = std::make_unique<AreaWorker>(QStringLiteral("bus"));
    m_dialling = true;
    m_tryAgain = false;
    const QString name = nextName();
    m_worker->run<QDBusConnection>([dial = m_options.dial, address = m_address, name] { return dial(address, name); },
        this, [this, name](QDBusConnection connection) { dialled(std::move(connection), name); });
}

void DesktopSessionBus::dialled(QDBusConnection connection, const QString &name)
{
    m_dialling = false;
    if (connection.isConnected()) {
        m_lastName = name;
        if (m_watch)
            m_watch->stop();
        m_pause->stop();
        log(QStringLiteral("session bus: back; connected again at %1").arg(m_address));
        replace(std::move(connection));
        return;
    }
    QDBusConnection::disconnectFromBus(name);
    if (std::exchange(m_tryAgain, false)) {
        tryNow();
        return;
    }
    m_pause->start(m_nextPauseMs);
    m_nextPauseMs = std::min(m_nextPauseMs * 2, kLongestPauseMs);
}
