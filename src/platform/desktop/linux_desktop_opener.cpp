#include "platform/desktop/linux_desktop_opener.h"
#include "platform/dbus/session_bus.h"
#include "platform/desktop/desktop_entries.h"
#include "platform/worker/area_worker.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What is kept of a program's output: its last lines.
constexpr qsizetype kKeptOutput = 2048;
// xdg-open's and xdg-email's "a required tool could not be found": nothing handles the thing.
constexpr int kNoHandler = 3;
// The shell's "command not found".
constexpr int kNotFound = 127;

// One started program, watched on the opener's thread: its output, read as it comes so that a
// long-running handler never blocks on a full pipe, and its end, through a process fd.
class ChildWatch final : public QObject
{
public:
    using Done = std::function<void(const LinuxDesktopOpener::Outcome &)>;

    ChildWatch(pid_t pid, int output, Done done, QObject *parent)
        : QObject(parent)
        , m_pid(pid)
        , m_output(output)
        , m_done(std::move(done))
    {
        m_reading = new QSocketNotifier(m_output, QSocketNotifier::Read, this);
        connect(m_reading, &QSocketNotifier::activated, this, [this] { read(); });
        m_pidfd = int(::syscall(SYS_pidfd_open, m_pid, 0));
        if (m_pidfd >= 0) {
            auto *ended = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
            connect(ended, &QSocketNotifier::activated, this, [this] { reap(); });
        } else {
            // A kernel without process fds: asked twice a second until it ends.
            auto *poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [this] { reap(); });
            poll->start(500);
        }
    }
    ~ChildWatch() override
    {
        if (m_output >= 0)
            ::close(m_output);
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }

private:
    void read()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_output, buffer, sizeof buffer);
            if (n > 0) {
                m_kept.append(buffer, n);
                if (m_kept.size() > kKeptOutput)
                    m_kept.remove(0, m_kept.size() - kKeptOutput);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // Nothing more for now; at the end, what the program's own children may still write
            // goes nowhere (they ignore the broken pipe).
            if (n == 0)
                m_reading->setEnabled(false);
            return;
        }
    }
    void reap()
    {
        int status = 0;
        const pid_t got = ::waitpid(m_pid, &status, WNOHANG);
        if (got == m_pid)
            ended(status);
    }
    void ended(int status)
    {
        read();
        LinuxDesktopOpener::Outcome outcome;
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.output = m_kept;
        m_done(outcome);
        deleteLater();
    }

    pid_t m_pid;
    int m_output;
    int m_pidfd = -1;
    QSocketNotifier *m_reading = nullptr;
    QByteArray m_kept;
    Done m_done;
};

// Starts program with arguments in a session of its own, input from /dev/null, output into a
// pipe; through the shell, which ignores SIGPIPE for it and its children: what they write once
// the app is gone must not end them. Returns the pid and the pipe's reading end, or the errno.
struct Started
{
    pid_t pid = -1;
    int output = -1;
    int error = 0;
};

Started spawn(const QString &program, const QStringList &arguments, const QStringList &environment)
{
    Started out;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        out.error = errno;
        return out;
    }
    // Only this end: the program writes as to any pipe, and waits when it is full.
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    std::vector<QByteArray> strings {QByteArrayLiteral("sh"), QByteArrayLiteral("-c"),
        QByteArrayLiteral("trap '' PIPE; exec \"$0\" \"$@\""), QFile::encodeName(program)};
    for (const QString &a : arguments)
        strings.push_back(a.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> variables;
    for (const QString &v : environment)
        variables.push_back(QFile::encodeName(v));
    std::vector<char *> envp;
    for (QByteArray &v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (error != 0) {
        ::close(pipeFds[0]);
        out.error = error;
        return out;
    }
    out.pid = pid;
    out.output = pipeFds[0];
    return out;
}

// The last non-empty line of a program's output, as plain text, short.
QString lastLine(const QByteArray &output)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromUtf8(lines.last().trimmed()).left(200);
}

} // namespace

LinuxDesktopOpener::LinuxDesktopOpener(SessionBus &bus, QObject *parent, int revealTimeoutMs, Sink warn)
    : DesktopOpener(parent)
    , m_bus(bus)
    , m_revealTimeoutMs(revealTimeoutMs)
    , m_warn(warn ? std::move(warn)
                  : Sink([](const QString &line) { std::fprintf(stderr, "warning: %s\n", qPrintable(line)); }))
{ }

LinuxDesktopOpener::~LinuxDesktopOpener()
{
    if (!m_worker)
        return;
    // The watches go on their own thread; the programs go on without them.
    m_worker->post([watches = m_watches] { delete watches; });
    m_worker->drain();
    m_worker.reset();
}

void LinuxDesktopOpener::start(
    const QString &program, const QStringList &arguments, const QString &what, const QString &kind, bool quoteOutput)
{
    if (!m_worker) {
        m_worker = std::make_unique<AreaWorker>(QStringLiteral("com.halvardon.velmora.desktop"));
        m_watches = new QObject;
        m_watches->moveToThread(m_worker->thread());
    }
    // Delivered to this object, which outlives every watch (see the destructor).
    const auto done = [this, program, what, kind, quoteOutput](const Outcome &outcome) {
        QMetaObject::invokeMethod(
            this,
            [this, program, what, kind, quoteOutput, outcome] { finished(program, what, kind, quoteOutput, outcome); },
            Qt::QueuedConnection);
    };
    // The environment as it is at the call, PATH included.
    m_worker->post([program, arguments, environment = QProcessEnvironment::systemEnvironment().toStringList(),
                       watches = m_watches, done] {
        const Started started = spawn(program, arguments, environment);
        if (started.pid < 0) {
            Outcome outcome;
            outcome.startError = started.error;
            done(outcome);
            return;
        }
        new ChildWatch(started.pid, started.output, done, watches);
    });
}

void LinuxDesktopOpener::finished(
    const QString &program, const QString &what, const QString &kind, bool quoteOutput, const Outcome &outcome)
{
    if (outcome.exitCode == 0 && outcome.startError == 0)
        return;
    QString warning;
    QString message;
    if (outcome.startError != 0 || outcome.exitCode == kNotFound) {
        const QString why = outcome.startError != 0 ? QString::fromLocal8Bit(std::strerror(outcome.startError))
                                                    : QStringLiteral("not installed");
        message = QStringLiteral("desktop: cannot start %1 to open %2 (%3)").arg(program, what, why);
        warning = QStringLiteral("desktop: cannot start %1 (%2)").arg(program, why);
    } else if (outcome.exitCode == kNoHandler) {
        message = QStringLiteral("desktop: no application opens %1").arg(what);
        warning = QStringLiteral("desktop: no application is set to open %1").arg(kind);
    } else {
        message = QStringLiteral("desktop: %1 could not open %2 (%3)")
                      .arg(program, what,
                          outcome.exitCode < 0 ? QStringLiteral("ended by a signal")
                                               : QStringLiteral("exit status %1").arg(outcome.exitCode));
        warning = QStringLiteral("desktop: %1 could not open %2").arg(program, kind);
    }
    if (quoteOutput && !lastLine(outcome.output).isEmpty())
        message += QStringLiteral(": ") + lastLine(outcome.output);
    emit failed(message);
    if (!m_said.contains(warning)) {
        m_said.insert(warning);
        m_warn(warning);
    }
}

namespace {

// An address as a failure may name it: what it is and where it leads, never what it carries. A
// mail link holds a whole message, a web address may hold a token in its query.
QString describe(const QUrl &url)
{
    const qsizetype bytes = url.toEncoded().size();
    if (url.scheme() == QLatin1String("mailto"))
        return QStringLiteral("a mail link of %1 bytes").arg(bytes);
    const QString where = url.toString(
        QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded);
    return QStringLiteral("an address on %1 of %2 bytes").arg(where.left(200)).arg(bytes);
}

// What has no application, in the user's words.
QString kindOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return QStringLiteral("mail links");
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return QStringLiteral("web pages");
    return QStringLiteral("%1 links").arg(scheme.left(40));
}

QString kindOf(const QString &path)
{
    if (QFileInfo(path).isDir())
        return QStringLiteral("folders");
    // By the name alone: the file is not read on the caller's thread.
    return QStringLiteral("files of type %1")
        .arg(QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name());
}

} // namespace

void LinuxDesktopOpener::openUrl(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty()) {
        emit failed(QStringLiteral("desktop: not an address: ") + describe(url));
        return;
    }
    start(QStringLiteral("xdg-open"), {QString::fromUtf8(url.toEncoded())}, describe(url), kindOf(url), false);
}

void LinuxDesktopOpener::openFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        emit failed(QStringLiteral("desktop: no file at ") + path);
        return;
    }
    const QString url = QString::fromUtf8(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
    start(QStringLiteral("xdg-open"), {url}, path, kindOf(path), true);
}

void LinuxDesktopOpener::revealFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QStringList uris;
    for (const QString &path : paths)
        uris << QString::fromUtf8(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
    QDBusConnection bus = m_bus.connection();
    if (!bus.isConnected()) {
        openFolders(paths);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << uris << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, m_revealTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, paths] {
        watcher->deleteLater();
        // No file manager on the bus, one that refused or one that never answers: the folders
        // still show the files.
        if (!watcher->isError())
            return;
        const QDBusError error = watcher->error();
        const bool silent = error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout;
        if (error.type() != QDBusError::ServiceUnknown)
            emit failed(QStringLiteral("desktop: the file manager did not show the files (%1); opening their folder")
                            .arg(silent ? QStringLiteral("no answer") : error.message()));
        openFolders(paths);
    });
}

void LinuxDesktopOpener::openFolders(const QStringList &paths)
{
    QStringList folders;
    for (const QString &path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    for (const QString &folder : std::as_const(folders))
        openFile(folder);
}

void LinuxDesktopOpener::launchDesktopEntry(const QString &idOrPath)
{
    QString path = idOrPath;
    if (!idOrPath.contains(QLatin1Char('/')))
        path = DesktopEntries::locate(idOrPath);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        emit failed(QStringLiteral("desktop: no desktop entry ") + idOrPath);
        return;
    }
    // gio runs the entry as the desktop would (its Exec line, activation, startup notice).
    start(QStringLiteral("gio"), {QStringLiteral("launch"), path}, path, QFileInfo(path).fileName(), true);
}

void LinuxDesktopOpener::composeEmail(const QString &subject, const QString &body, const QStringList &attachments)
{
    QStringList arguments {QStringLiteral("--utf8")};
    if (!subject.isEmpty())
        arguments << QStringLiteral("--subject") << subject;
    if (!body.isEmpty())
        arguments << QStringLiteral("--body") << body;
    for (const QString &path : attachments) {
        // A missing attachment would make the mail program refuse the whole message.
        if (!QFileInfo(path).isFile()) {
            emit failed(QStringLiteral("desktop: no file to attach at ") + path);
            return;
        }
        arguments << QStringLiteral("--attach") << QFileInfo(path).absoluteFilePath();
    }
    start(QStringLiteral("xdg-email"), arguments, QStringLiteral("a new mail"), QStringLiteral("new mails"), false);
}
