#include "tools/launcher_model.h"

#include "core/debug_log.h"
#include "platform/launcher/launcher_source.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

LauncherModel::LauncherModel(LauncherSource &source, QObject *parent)
    : QObject(parent)
    , m_source(source)
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(kCoalesceMs);
    connect(&m_coalesce, &QTimer::timeout, this, &LauncherModel::reload);
    connect(&m_source, &LauncherSource::launchFailed, this,
        [this](const QString &path, const QString &error, const QString &cause) {
            const QString log = QStringLiteral("Launcher open failed: %1 (%2)").arg(error, path);
            qWarning().noquote() << log;
            DebugLog::write(log);
            QString name = QFileInfo(path).completeBaseName();
            for (const LauncherApp &app : std::as_const(m_apps))
                if (app.id == QDir::cleanPath(path))
                    name = app.name;
            emit openFailed(failureLine(name, cause));
        });
    reload();
}

void LauncherModel::start()
{
    if (m_started)
        return;
    m_started = true;
    connect(&m_source, &LauncherSource::favouritesChanged, this, &LauncherModel::reload);
    connect(&m_source, &LauncherSource::runningChanged, this, [this] {
        if (!m_coalesce.isActive())
            m_coalesce.start();
    });
    m_source.start();
    reload();
}

void LauncherModel::reload()
{
    m_coalesce.stop();
    // Running apps are only the stand-in for an empty favourites list, never added to one.
    QList<DesktopApp> candidates = m_source.favourites();
    if (candidates.isEmpty())
        candidates = m_source.runningApps();
    QList<LauncherApp> apps;
    QSet<QString> taken;
    for (const DesktopApp &c : std::as_const(candidates)) {
        const QString path = QDir::cleanPath(c.path);
        if (path.isEmpty() || taken.contains(path))
            continue;
        taken.insert(path);
        apps << LauncherApp {path, c.name, QUrl::fromLocalFile(path), c.iconName};
    }
    const auto same = [](const QList<LauncherApp> &a, const QList<LauncherApp> &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const LauncherApp &x, const LauncherApp &y) {
            return x.id == y.id && x.name == y.name && x.iconName == y.iconName;
        });
    };
    if (same(apps, m_apps))
        return;
    m_apps = std::move(apps);
    emit appsChanged();
}

QString LauncherModel::failureLine(const QString &name, const QString &cause)
{
    const QString line = QStringLiteral("Couldn't open ") + name;
    return cause.isEmpty() ? line : line + QStringLiteral(" — ") + cause;
}

void LauncherModel::open(const LauncherApp &app)
{
    m_source.launch(DesktopApp {app.id, app.name, app.iconName});
}
