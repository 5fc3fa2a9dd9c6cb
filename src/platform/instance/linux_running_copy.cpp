#include "platform/instance/linux_running_copy.h"

#include "platform/paths/app_paths.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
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

LinuxRunningCopy::Options LinuxRunningCopy::Options::forThisSession(bool demo)
{
    Options o;
    o.display = qEnvironmentVariable("DISPLAY");
    o.dataFolder = AppPaths::dataDir();
    o.bus = QDBusConnection::sessionBus();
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
{ }

LinuxRunningCopy::~LinuxRunningCopy()
{
    if (m_object)
        m_options.bus.unregisterObject(QString::fromLatin1(kObjectPath));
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
    QString lockWhy;
    if (m_options.bus.isConnected()) {
        const QString name = busName();
        const QString path = QString::fromLatin1(kObjectPath);
        // Exported before the name is asked for, so no call to the name ever finds nothing.
        m_object = std::make_unique<RunningCopyObject>([this] { return answerOpen(); });
        if (!m_options.bus.registerObject(path, m_object.get(), QDBusConnection::ExportScriptableSlots))
            m_object.reset();
        const auto unexport = [&] {
            if (m_object) {
                m_options.bus.unregisterObject(path);
                m_object.reset();
            }
        };
        const auto endAs = [&](Claim c) {
            unexport();
            return c;
        };
        const QString deaf = m_object ? QString() : QStringLiteral(", cannot answer later launches");
        // A second round only when the running copy left while it was asked.
        for (int round = 0; round < 2; ++round) {
            const QDBusMessage asked = awaitReply(busCall(QStringLiteral("RequestName"), {name, kDoNotQueue}));
            if (asked.type() != QDBusMessage::ReplyMessage || asked.arguments().size() != 1) {
                lockWhy = QStringLiteral("the bus did not give the name (%1); ").arg(errorText(asked));
                break;
            }
            const uint code = asked.arguments().constFirst().toUInt();
            if (code == kPrimaryOwner || code == kAlreadyOwner) {
                m_ownsName = true;
                QString why;
                switch (takeLock(why)) {
                case Lock::busy:
                    // A copy that is not on this bus holds the display.
                    releaseName();
                    return endAs(
                        {Outcome::running, false, QStringLiteral("%1 is held by a copy off this bus").arg(why)});
                case Lock::held:
                    return {Outcome::claimed, false, QStringLiteral("owns %1, lock %2%3").arg(name, why, deaf)};
                case Lock::unavailable:
                    return {Outcome::claimed, false, QStringLiteral("owns %1, no lock (%2)%3").arg(name, why, deaf)};
                }
            }
            if (code != kExists) {
                lockWhy = QStringLiteral("the bus answered %1 for the name; ").arg(code);
                break;
            }
            QDBusMessage open = QDBusMessage::createMethodCall(
                name, path, QString::fromLatin1(kInterface), QStringLiteral("OpenPanel"));
            const QDBusMessage answer = awaitReply(open);
            if (answer.type() == QDBusMessage::ReplyMessage) {
                const QVariantList args = answer.arguments();
                if (args.size() == 1 && args.constFirst().metaType() == QMetaType::fromType<bool>())
                    return endAs(
                        {Outcome::handedOver, args.constFirst().toBool(), QStringLiteral("asked %1").arg(name)});
                return endAs({Outcome::running, false, QStringLiteral("%1 answered something else").arg(name)});
            }
            const QString error = answer.errorName();
            const bool left = error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
                || error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
                || (error == QLatin1String("org.freedesktop.DBus.Error.NoReply") && !nameHasOwner());
            if (left)
                continue;
            if (error == QLatin1String("org.freedesktop.DBus.Error.NoReply")
                || error == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
                return endAs({Outcome::notAnswering, false, QStringLiteral("%1: %2").arg(name, errorText(answer))});
            return endAs({Outcome::running, false, QStringLiteral("%1: %2").arg(name, errorText(answer))});
        }
        if (lockWhy.isEmpty())
            return endAs({Outcome::running, false, QStringLiteral("%1 kept changing hands").arg(name)});
        unexport();
    } else {
        lockWhy = QStringLiteral("no session bus; ");
    }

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
    QDBusPendingCallWatcher watcher(m_options.bus.asyncCall(call, m_options.answerTimeoutMs));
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
    m_options.bus.send(busCall(QStringLiteral("ReleaseName"), {busName()}));
}

bool LinuxRunningCopy::answerOpen()
{
    requestOpen();
    return m_demo;
}

#include "linux_running_copy.moc"
