#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class LauncherSource;

// One launchable application: its desktop entry.
struct LauncherApp
{
    QString id; // the desktop file's path
    QString name; // its Name as written (dots and all)
    QUrl url; // the desktop file
    QString iconName; // theme icon name or icon file; may be empty

    // The same application whatever its name or icon.
    bool operator==(const LauncherApp &other) const { return id == other.id; }
};

// The dashboard's row of applications: the desktop's favourites in their order, or, when there
// are none, the applications with windows open (without this one). One entry per desktop file.
class LauncherModel final : public QObject
{
    Q_OBJECT
public:
    // Window-list changes come in bursts (one per window mapped or unmapped): they are gathered
    // for this long before the row is rebuilt.
    static constexpr int kCoalesceMs = 300;

    explicit LauncherModel(LauncherSource &source, QObject *parent = nullptr);

    [[nodiscard]] const QList<LauncherApp> &apps() const { return m_apps; }
    [[nodiscard]] bool started() const { return m_started; }

    // Follows the favourites and the windows from now on (once).
    void start();
    // Rebuilds the row; appsChanged() only when it differs.
    void reload();
    // A failure is written to the log ("Launcher open failed: …") and told through openFailed();
    // the row stays.
    void open(const LauncherApp &app);
    // "Couldn't open <name> — <cause>", the cause left out when unknown.
    [[nodiscard]] static QString failureLine(const QString &name, const QString &cause);

signals:
    void appsChanged();
    // An application did not start; line says so in a few words.
    void openFailed(const QString &line);

private:
    LauncherSource &m_source;
    QList<LauncherApp> m_apps;
    QTimer m_coalesce;
    bool m_started = false;
};
