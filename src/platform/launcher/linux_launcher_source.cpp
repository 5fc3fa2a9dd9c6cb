#include "platform/launcher/linux_launcher_source.h"

#include "platform/files/linux_file_watch.h"
#include "platform/files/whole_file.h"

#include "platform/activity/x11_window_identity.h"
#include "platform/process/command_runner.h"
#include "platform/x11/xcb_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

QString defaultConfigDir()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    return config.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : config;
}

bool tryExecMissing(const QString &tryExec)
{
    if (tryExec.isEmpty())
        return false;
    if (QDir::isAbsolutePath(tryExec))
        return !QFileInfo(tryExec).isExecutable();
    return QStandardPaths::findExecutable(tryExec).isEmpty();
}

// Folders for their entries, files for edits in place; a path already watched stays as it is.
void watchPath(FileWatch &watch, const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        watch.watchFolder(path);
    else if (info.exists())
        watch.watchFile(path);
}

} // namespace

struct LinuxLauncherSource::Private
{
    Options options;
    QString kdeFile;
    QString dconfDir;
    QStringList gnomeIds;
    bool gnomeRead = false;
    bool gnomeFailureLogged = false;
    bool gnomeQuerying = false;
    bool gnomeAgain = false;
    LinuxFileWatch *watcher = nullptr; // through the app's one inotify instance
    QList<DesktopApp> lastFavourites;
    bool started = false;

    // Read on a worker: the folders may hold many entries, and any of them may be huge.
    std::optional<DesktopEntries> entries;
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t clientList = XCB_NONE;
    xcb_atom_t windowType = XCB_NONE;
    xcb_atom_t typeNormal = XCB_NONE;
    xcb_atom_t state = XCB_NONE;
    xcb_atom_t skipTaskbar = XCB_NONE;
    std::optional<WindowIdentityReader> identity;
    QSocketNotifier *notifier = nullptr;

    explicit Private(Options o)
        : options(std::move(o))
    { }
};

LinuxLauncherSource::LinuxLauncherSource(Clock &clock, QObject *parent)
    : LinuxLauncherSource(clock, Options(), parent)
{ }

LinuxLauncherSource::LinuxLauncherSource(Clock &clock, Options options, QObject *parent)
    : LauncherSource(parent)
    , d(std::make_unique<Private>(std::move(options)))
{
    if (d->options.dataDirs.isEmpty())
        d->options.dataDirs = DesktopEntries::defaultDataDirs();
    if (d->options.configDir.isEmpty())
        d->options.configDir = defaultConfigDir();
    if (!d->options.kdeFirst)
        d->options.kdeFirst = qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"));
    d->kdeFile = d->options.configDir + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc");
    d->dconfDir = d->options.configDir + QStringLiteral("/dconf");
    // Windows whose entries were not known yet are named once the entries are in.
    d->entries.emplace(clock, d->options.dataDirs, [this] { emit runningChanged(); });
}

LinuxLauncherSource::~LinuxLauncherSource()
{
    if (d->c)
        xcb_disconnect(d->c);
}

void LinuxLauncherSource::start()
{
    if (d->started)
        return;
    d->started = true;

    // Both desktops save by replacing the file: the folders tell of that, the files of edits in place.
    d->watcher = new LinuxFileWatch(this);
    for (const QString &path : {d->options.configDir, d->dconfDir, d->kdeFile, d->dconfDir + QStringLiteral("/user")})
        watchPath(*d->watcher, path);
    connect(d->watcher, &FileWatch::folderChanged, this, &LinuxLauncherSource::configChanged);
    connect(d->watcher, &FileWatch::fileChanged, this, &LinuxLauncherSource::configChanged);
    readGnomeFavourites();

    d->c = Xcb::connect();
    if (!d->c)
        return;
    d->root = Xcb::rootWindow(d->c);
    d->clientList = Xcb::internAtom(d->c, "_NET_CLIENT_LIST");
    d->windowType = Xcb::internAtom(d->c, "_NET_WM_WINDOW_TYPE");
    d->typeNormal = Xcb::internAtom(d->c, "_NET_WM_WINDOW_TYPE_NORMAL");
    d->state = Xcb::internAtom(d->c, "_NET_WM_STATE");
    d->skipTaskbar = Xcb::internAtom(d->c, "_NET_WM_STATE_SKIP_TASKBAR");
    d->identity.emplace(d->c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(d->c, d->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(d->c);
    d->notifier = new QSocketNotifier(xcb_get_file_descriptor(d->c), QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, &LinuxLauncherSource::readEvents);
}

void LinuxLauncherSource::configChanged()
{
    // A replaced file drops out of the watch: watch it again.
    for (const QString &path : {d->kdeFile, d->dconfDir + QStringLiteral("/user"), d->dconfDir})
        watchPath(*d->watcher, path);
    readGnomeFavourites();
    // KDE's file is read on every favourites() call; tell the model when the list may differ.
    const QList<DesktopApp> now = favourites();
    if (now != d->lastFavourites) {
        d->lastFavourites = now;
        emit favouritesChanged();
    }
}

void LinuxLauncherSource::readEvents()
{
    bool changed = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(d->c)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<xcb_property_notify_event_t *>(event)->atom == d->clientList)
            changed = true;
        free(event);
    }
    if (xcb_connection_has_error(d->c))
        d->notifier->setEnabled(false);
    if (changed)
        emit runningChanged();
}

void LinuxLauncherSource::readGnomeFavourites()
{
    if (d->gnomeQuerying) {
        d->gnomeAgain = true;
        return;
    }
    d->gnomeQuerying = true;
    CommandRunner().run(
        this, d->options.gsettings,
        {QStringLiteral("get"), QStringLiteral("org.gnome.shell"), QStringLiteral("favorite-apps")},
        [this](const CommandResult &r) {
            d->gnomeQuerying = false;
            if (!r.started || r.timedOut) {
                // Said once: the favourites stay as they were.
                if (!d->gnomeFailureLogged) {
                    d->gnomeFailureLogged = true;
                    qInfo("launcher: %s %s; GNOME favourites are not read", qPrintable(d->options.gsettings),
                        r.timedOut ? "did not answer in time" : "cannot be started");
                }
                d->gnomeRead = true;
                d->gnomeAgain = false;
                return;
            }
            // A missing schema (no GNOME Shell installed) is an error answer, not a failure worth a line.
            const QStringList ids = r.ok() ? parseStringArray(QString::fromUtf8(r.out)) : QStringList();
            const bool differs = ids != d->gnomeIds || !d->gnomeRead;
            d->gnomeIds = ids;
            d->gnomeRead = true;
            if (d->gnomeAgain) {
                d->gnomeAgain = false;
                readGnomeFavourites();
            }
            if (differs) {
                d->lastFavourites = favourites();
                emit favouritesChanged();
            }
        },
        d->options.queryTimeoutMs);
}

QStringList LinuxLauncherSource::parseStringArray(const QString &text)
{
    // GVariant text: ['a.desktop', "b'c.desktop"], or @as [] when empty.
    static const QRegularExpression item(QStringLiteral(R"re('((?:[^'\\]|\\.)*)'|"((?:[^"\\]|\\.)*)")re"));
    QStringList ids;
    for (auto it = item.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        QString s = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
        s.replace(QRegularExpression(QStringLiteral(R"(\\(.))")), QStringLiteral("\\1"));
        if (!s.isEmpty())
            ids << s;
    }
    return ids;
}

QStringList LinuxLauncherSource::kdeLaunchers(const QString &appletsrcPath)
{
    // A panel's layout takes tens of kilobytes; a pipe or a device is not read.
    constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    const WholeFile::Read file = WholeFile::read(appletsrcPath, kMaxBytes);
    if (!file)
        return {};
    // The first task manager with launchers is the panel's.
    const QList<QByteArray> lines = file.bytes.split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.startsWith(QLatin1String("launchers=")))
            continue;
        QStringList out;
        for (const QString &entry : line.mid(10).split(QLatin1Char(','), Qt::SkipEmptyParts))
            out << entry.trimmed();
        if (!out.isEmpty())
            return out;
    }
    return {};
}

std::optional<DesktopApp> LinuxLauncherSource::resolve(const QString &favourite) const
{
    QString path;
    QString id;
    if (favourite.startsWith(QLatin1String("applications:"))) {
        id = favourite.mid(13);
    } else if (favourite.startsWith(QLatin1String("file:"))) {
        path = QUrl(favourite).toLocalFile();
    } else if (favourite.startsWith(QLatin1Char('/'))) {
        // A plain path may still carry a URL's encoding ("My%20App.desktop").
        path = QFileInfo::exists(favourite) ? favourite : QUrl::fromPercentEncoding(favourite.toUtf8());
    } else if (favourite.contains(QLatin1String("://"))) {
        return std::nullopt; // "preferred://browser" and the like name no one entry
    } else {
        id = favourite;
    }
    if (!id.isEmpty())
        path = DesktopEntries::pathForId(id, d->options.dataDirs);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    const auto entry = DesktopEntries::read(path);
    if (!entry || tryExecMissing(entry->tryExec))
        return std::nullopt;
    return DesktopApp {QDir::cleanPath(QFileInfo(path).absoluteFilePath()), entry->name, entry->iconName};
}

QList<DesktopApp> LinuxLauncherSource::favourites()
{
    const QStringList kde = kdeLaunchers(d->kdeFile);
    const QStringList &first = *d->options.kdeFirst ? kde : d->gnomeIds;
    const QStringList &second = *d->options.kdeFirst ? d->gnomeIds : kde;
    QList<DesktopApp> apps;
    for (const QString &f : first.isEmpty() ? second : first)
        if (auto app = resolve(f))
            apps << *app;
    return apps;
}

QList<DesktopApp> LinuxLauncherSource::runningApps()
{
    if (!d->c)
        return {};
    const QList<uint32_t> windows = Xcb::windowProperty32(d->c, d->root, d->clientList, XCB_ATOM_WINDOW);
    QList<DesktopApp> apps;
    const qint64 ownPid = getpid();
    for (const uint32_t w : windows) {
        const QList<uint32_t> types = Xcb::windowProperty32(d->c, w, d->windowType, XCB_ATOM_ATOM, 16);
        if (!types.isEmpty() && !types.contains(d->typeNormal))
            continue;
        if (Xcb::windowProperty32(d->c, w, d->state, XCB_ATOM_ATOM, 32).contains(d->skipTaskbar))
            continue;
        if (!Xcb::windowProperty32(d->c, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1).isEmpty())
            continue;
        const WindowIdentity id = d->identity->read(w);
        if (id.pid == ownPid)
            continue;
        const auto entry = d->entries->match(id.applicationId, id.instance, id.wmClass, id.program);
        if (!entry || entry->id == d->options.ownDesktopId || tryExecMissing(entry->tryExec))
            continue;
        apps << DesktopApp {QDir::cleanPath(entry->path), entry->name, entry->iconName};
    }
    return apps;
}

void LinuxLauncherSource::launch(const DesktopApp &app)
{
    auto *process = new QProcess(this);
    const QString path = app.path;
    // The app inherits gio's output: a pipe of ours would kill it with SIGPIPE once gio is gone.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this, [this, process, path](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status == QProcess::NormalExit && code == 0)
            return;
        emit launchFailed(path, QStringLiteral("%1 launch exited with status %2").arg(d->options.gio).arg(code),
            launchFailureCause(path));
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, path](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        emit launchFailed(path, QStringLiteral("%1 cannot be started").arg(d->options.gio),
            QStringLiteral("%1 isn't installed").arg(QFileInfo(d->options.gio).fileName()));
    });
    process->start(d->options.gio, {QStringLiteral("launch"), path});
}
