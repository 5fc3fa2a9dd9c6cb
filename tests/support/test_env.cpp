#include "test_env.h"

#include <QAtomicInt>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace testenv {
namespace {
QTemporaryDir *g_root = nullptr;
QAtomicInt g_counter;
} // namespace

QString root()
{
    return g_root ? g_root->path() : QString();
}

void isolate()
{
    if (g_root)
        return;
    g_root = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/velmora-test-XXXXXX"));
    // Keep the folder of a crashed or failed run for inspection only when asked.
    g_root->setAutoRemove(qEnvironmentVariableIsEmpty("VELMORA_KEEP_TEST_DIRS"));
    const QString base = g_root->path();
    const auto set = [&](const char *name, const QString &sub) {
        const QString path = base + sub;
        QDir().mkpath(path);
        qputenv(name, path.toUtf8());
        return path;
    };
    set("HOME", QStringLiteral("/home"));
    set("XDG_CONFIG_HOME", QStringLiteral("/home/.config"));
    set("XDG_DATA_HOME", QStringLiteral("/home/.local/share"));
    set("XDG_CACHE_HOME", QStringLiteral("/home/.cache"));
    const QString runtime = set("XDG_RUNTIME_DIR", QStringLiteral("/runtime"));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Test hooks and diagnostics of the app must not leak in from the caller's shell.
    for (const char *name : {"PERCHKIT_DEMO", "PERCHKIT_DEBUG_LOG", "PERCHKIT_AI_HOME", "PERCHKIT_CLAUDE_EVENTS",
             "PERCHKIT_CLAUDE_SETTINGS"})
        qunsetenv(name);
    // Nor the caller's locale: dates read as under LANG=C.UTF-8 (US English) unless a test says otherwise.
    qunsetenv("LC_ALL");
    qunsetenv("LC_TIME");
    qputenv("LANG", "C.UTF-8");
}

void cleanUp()
{
    if (!g_root)
        return;
    if (g_root->autoRemove()) {
        // Removing an entry needs write access to its folder.
        QDirIterator it(g_root->path(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
            QDirIterator::Subdirectories);
        while (it.hasNext())
            QFile::setPermissions(it.next(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    delete g_root;
    g_root = nullptr;
}

QString freshDir(const QString &hint)
{
    const QString path = root() + QStringLiteral("/t/%1-%2").arg(hint).arg(g_counter.fetchAndAddRelaxed(1));
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

HeldFolderLock::HeldFolderLock(const QString &folder)
    : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        release();
}

void HeldFolderLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

SavesAt::SavesAt(const QString &path)
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    , m_name(QFile::encodeName(QFileInfo(path).fileName()))
{
    // Moves out are watched too: the queue merges an event into the one before it when the two
    // are alike, as two saves in a row, each moving a file in under the name, would be.
    if (m_fd >= 0
        && ::inotify_add_watch(
               m_fd, QFile::encodeName(QFileInfo(path).absolutePath()).constData(), IN_MOVED_TO | IN_MOVED_FROM)
            < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

SavesAt::~SavesAt()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int SavesAt::count()
{
    if (m_fd < 0)
        return -1;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->mask & IN_Q_OVERFLOW)
                m_count = -1;
            else if (m_count >= 0 && (event->mask & IN_MOVED_TO) && event->len > 0 && QByteArray(event->name) == m_name)
                ++m_count;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return m_count;
}

} // namespace testenv
