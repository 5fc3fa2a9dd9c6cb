#include "platform/instance/linux_running_copy.h"

#include "platform/dbus/session_bus.h"
#include "platform/paths/app_paths.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The object later launches call; only its scriptable slot is exported.
class RunningCopyObject final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.halvardon.Velmora")
public:
    explicit RunningCopyObject(std::function<bool()> open)
        : m_open(std::move(open))
    { }

public slots:
    // Opens the panel; answers whether this copy shows sample data.
    Q_SCRIPTABLE bool OpenPanel() { return m_open(); }

private:
    std::function<bool()> m_open;
};

namespace {

Q_LOGGING_CATEGORY(lcInstance, "velmora.instance")

const QString kBus = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

// RequestName's flag and answers.
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kExists = 3;
constexpr uint kAlreadyOwner = 4;

QDBusMessage busCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage m = QDBusMessage::createMethodCall(kBus, kBusPath, kBus, method);
    m.setArguments(arguments);
    return m;
}

QString errorText(const QDBusMessage &reply)
{
    return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
}

} // namespace

LinuxRunningCopy::Options LinuxRunningCopy::Options::forThisSession(bool demo, SessionBus &bus)
{
    Options o;
    o.display = qEnvironmentVariable("DISPLAY");
    o.dataFolder = AppPaths::dataDir();
    o.bus = &bus;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        o.lockFolder = runtime;
    else if (!demo)
        o.lockFolder = o.dataFolder;
    return o;
}

LinuxRunningCopy::LinuxRunningCopy(Options options, QObject *parent)
    : RunningCopy(parent)
    , m_options(std::move(options))
{
    if (!m_options.bus)
        return;
    // The name and the object went with the bus.
    connect(m_options.bus, &SessionBus::gone, this, [this] {
        m_ownsName = false;
        m_object.reset();
        ++m_claimRound;
    });
    connect(m_options.bus, &SessionBus::back, this, &LinuxRunningCopy::claimAgain);
}

QDBusConnection LinuxRunningCopy::bus() const
{
    return m_options.bus ? m_options.bus->connection() : QDBusConnection(QString());
}

LinuxRunningCopy::~LinuxRunningCopy()
{
    if (m_object)
        bus().unregisterObject(QString::fromLatin1(kObjectPath));
    if (m_ownsName)
        releaseName();
    if (m_lockFd >= 0)
        ::close(m_lockFd); // lets go of the lock
}

QString LinuxRunningCopy::busName() const
{
    return QString::fromLatin1(kInterface) + u'.' + displayKey(m_options.display) + u'.'
        + dataKey(m_options.dataFolder);
}

QString LinuxRunningCopy::lockPath() const
{
    if (m_options.lockFolder.isEmpty())
        return {};
    return m_options.lockFolder + QStringLiteral("/velmora-") + displayKey(m_options.display) + u'-'
        + dataKey(m_options.dataFolder) + QStringLiteral(".lock");
}

RunningCopy::Claim LinuxRunningCopy::claim(bool demo)
{
    m_demo = demo;
    Claim decided = [&] {
        if (!bus().isConnected())
            return claimByLock(QStringLiteral("no session bus; "));
        QString lockWhy;
        if (auto onBus = claimOnBus(lockWhy))
            return *onBus;
        return claimByLock(lockWhy);
    }();
    m_claimed = decided.outcome == Outcome::claimed;
    return decided;
}

void LinuxRunningCopy::claimAgain()
{
    if (!m_claimed || !bus().isConnected())
        return;
    exportObject();
    const QString name = busName();
    const quint64 round = ++m_claimRound;
    auto *asked = new QDBusPendingCallWatcher(
        bus().asyncCall(busCall(QStringLiteral("RequestName"), {name, kDoNotQueue}), m_options.answerTimeoutMs), this);
    connect(asked, &QDBusPendingCallWatcher::finished, this, [this, round, name](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (round != m_claimRound)
            return;
        const QDBusMessage reply = w->reply();
        const uint code = reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1
            ? reply.arguments().constFirst().toUInt()
            : 0;
        if (code == kPrimaryOwner || code == kAlreadyOwner) {
            m_ownsName = true;
            return;
        }
        // The lock still keeps a second copy from starting; only the hand-over is lost.
        unexportObject();
        qCInfo(lcInstance).noquote() << "instance:" << name << "is not this copy's on the new session bus:"
                                     << (code ? QStringLiteral("answer %1").arg(code) : errorText(reply));
    });
}

// Asks the bus for the name; nullopt when the bus cannot settle it and the lock alone must
// (`lockWhy` then says why).
std::optional<RunningCopy::Claim> LinuxRunningCopy::claimOnBus(QString &lockWhy)
{
    const QString name = busName();
    exportObject();
    const QString deaf = m_object ? QString() : QStringLiteral(", cannot answer later launches");
    // A second round only when the running copy left while it was asked.
    for (int round = 0; round < 2; ++round) {
        const QDBusMessage asked = awaitReply(busCall(QStringLiteral("RequestName"), {name, kDoNotQueue}));
        if (asked.type() != QDBusMessage::ReplyMessage || asked.arguments().size() != 1) {
            lockWhy = QStringLiteral("the bus did not give the name (%1); ").arg(errorText(asked));
            break;
        }
        const uint code = asked.arguments().constFirst().toUInt();
        if (code == kPrimaryOwner || code == kAlreadyOwner)
            return ownName(name, deaf);
        if (code != kExists) {
            lockWhy = QStringLiteral("the bus answered %1 for the name; ").arg(code);
            break;
        }
        if (auto answered = askToOpen(name)) {
            unexportObject();
            return answered;
        }
    }
    unexportObject();
    if (lockWhy.isEmpty())
        return Claim {Outcome::running, false, QStringLiteral("%1 kept changing hands").arg(name)};
    return std::nullopt;
}

void LinuxRunningCopy::exportObject()
{
    // Exported before the name is asked for, so no call to the name ever finds nothing.
    m_object = std::make_unique<RunningCopyObject>([this] { return answerOpen(); });
    if (!bus().registerObject(QString::fromLatin1(kObjectPath), m_object.get(), QDBusConnection::ExportScriptableSlots))
        m_object.reset();
}

void LinuxRunningCopy::unexportObject()
{
    if (m_object) {
        bus().unregisterObject(QString::fromLatin1(kObjectPath));
        m_object.reset();
    }
}

// The name is ours: the lock says whether a copy off this bus holds the display.
RunningCopy::Claim LinuxRunningCopy::ownName(const QString &name, const QString &deaf)
{
    m_ownsName = true;
    QString why;
    const Lock lock = takeLock(why);
    if (lock == Lock::busy) {
        releaseName();
        unexportObject();
        return {Outcome::running, false, QStringLiteral("%1 is held by a copy off this bus").arg(why)};
    }
    if (lock == Lock::held)
        return {Outcome::claimed, false, QStringLiteral("owns %1, lock %2%3").arg(name, why, deaf)};
    return {Outcome::claimed, false, QStringLiteral("owns %1, no lock (%2)%3").arg(name, why, deaf)};
}

// Asks the copy that owns the name to open its panel; nullopt when it left meanwhile.
std::optional<RunningCopy::Claim> LinuxRunningCopy::askToOpen(const QString &name)
{
    QDBusMessage open = QDBusMessage::createMethodCall(
        name, QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface), QStringLiteral("OpenPanel"));
    const QDBusMessage answer = awaitReply(open);
    if (answer.type() == QDBusMessage::ReplyMessage) {
        const QVariantList args = answer.arguments();
        if (args.size() == 1 && args.constFirst().metaType() == QMetaType::fromType<bool>())
            return Claim {Outcome::handedOver, args.constFirst().toBool(), QStringLiteral("asked %1").arg(name)};
        return Claim {Outcome::running, false, QStringLiteral("%1 answered something else").arg(name)};
    }
    const QString error = answer.errorName();
    const bool left = error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
        || (error == QLatin1String("org.freedesktop.DBus.Error.NoReply") && !nameHasOwner());
    if (left)
        return std::nullopt;
    if (error == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || error == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return Claim {Outcome::notAnswering, false, QStringLiteral("%1: %2").arg(name, errorText(answer))};
    return Claim {Outcome::running, false, QStringLiteral("%1: %2").arg(name, errorText(answer))};
}

// Without the bus's word, the lock file alone tells whether another copy runs.
RunningCopy::Claim LinuxRunningCopy::claimByLock(const QString &lockWhy)
{
    QString why;
    switch (takeLock(why)) {
    case Lock::busy:
        return {Outcome::running, false, lockWhy + QStringLiteral("lock %1 is held").arg(why)};
    case Lock::held:
        return {Outcome::claimed, false, lockWhy + QStringLiteral("lock %1").arg(why)};
    case Lock::unavailable:
        break;
    }
    return {
        Outcome::claimed, false, lockWhy + QStringLiteral("no lock (%1): another copy would go unnoticed").arg(why)};
}

LinuxRunningCopy::Lock LinuxRunningCopy::takeLock(QString &why)
{
    const QString path = lockPath();
    if (path.isEmpty()) {
        why = QStringLiteral("no folder for it");
        return Lock::unavailable;
    }
    why = path;
    QDir().mkpath(m_options.lockFolder);
    // Non-blocking and never through a link: a FIFO or a device planted there is refused at
    // once. Close-on-exec, so nothing the app starts keeps the lock after the app is gone.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        why = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return Lock::unavailable;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = path + QStringLiteral(": not a regular file");
        return Lock::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Lock::busy;
        why = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
        return Lock::unavailable;
    }
    m_lockFd = fd;
    return Lock::held;
}

QDBusMessage LinuxRunningCopy::awaitReply(const QDBusMessage &call) const
{
    // The call's own timeout ends it; the guard only keeps a lost reply from holding the loop.
    QDBusPendingCallWatcher watcher(bus().asyncCall(call, m_options.answerTimeoutMs));
    if (!watcher.isFinished()) {
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(m_options.answerTimeoutMs + 1000, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!watcher.isFinished())
        return call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NoReply"), QStringLiteral("no answer"));
    return watcher.reply();
}

bool LinuxRunningCopy::nameHasOwner() const
{
    const QDBusMessage reply = awaitReply(busCall(QStringLiteral("NameHasOwner"), {busName()}));
    // When even the bus does not say, count the name as owned: the copy is then not answering.
    return reply.type() != QDBusMessage::ReplyMessage || reply.arguments().value(0).toBool();
}

void LinuxRunningCopy::releaseName()
{
    m_ownsName = false;
    bus().send(busCall(QStringLiteral("ReleaseName"), {busName()}));
}

bool LinuxRunningCopy::answerOpen()
{
    requestOpen();
    return m_demo;
}

#include "linux_running_copy.moc"
