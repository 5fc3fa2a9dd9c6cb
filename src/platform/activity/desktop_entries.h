#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The installed desktop entries of the XDG data folders, to name the application behind a
// window. Read once and read again (at most once a minute) when a window names no known entry.
class DesktopEntries final
{
public:
    struct Entry
    {
        QString id; // "org.gnome.Terminal" for org.gnome.Terminal.desktop
        QString name;
        QString iconName;
        QString path;
        QString startupWMClass;
        QString execName; // the program of Exec=, without folder
        QString execProgram; // the program of Exec= as written (a name or a path)
        bool terminal = false; // Terminal=true: it runs in a terminal window
        QString tryExec; // TryExec= as written: the entry is not installed without it
    };

    // dataDirs in order of precedence; empty means $XDG_DATA_HOME, then $XDG_DATA_DIRS.
    explicit DesktopEntries(QStringList dataDirs = {});

    // The entry for a window: its application id first, then the window class (either part)
    // against StartupWMClass and the entry's id, then the program's name against Exec.
    [[nodiscard]] std::optional<Entry> match(
        const QString &applicationId, const QString &wmInstance, const QString &wmClass, const QString &program);

    // One desktop file read on its own (nothing when it is not one, or is Hidden). The name is the
    // one for the user's language when the file has it.
    [[nodiscard]] static std::optional<Entry> read(const QString &path, const QString &id = {});
    // The file that a desktop-file id names ("kde-foo.desktop" may be applications/kde/foo.desktop),
    // the first folder of dataDirs that has one; empty when none has.
    [[nodiscard]] static QString pathForId(const QString &desktopId, const QStringList &dataDirs);
    [[nodiscard]] static QStringList defaultDataDirs();

private:
    void load();
    [[nodiscard]] std::optional<Entry> find(
        const QString &applicationId, const QString &wmInstance, const QString &wmClass, const QString &program) const;

    QStringList m_dirs;
    QList<Entry> m_entries; // in order of precedence
    QHash<QString, qsizetype> m_byId; // lower-case id -> index
    QElapsedTimer m_loaded;
};
