#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class AreaWorker;
class Clock;
class QObject;

// The installed desktop entries of the XDG data folders, to name the application behind a
// window. Read once and read again (at most once a minute) when a window names no known entry.
// Any entry may be written by anyone: a file is read up to kMaxEntryBytes, each value is cut at
// kMaxValueBytes and each list at kMaxListItems, and one parsed copy per file is kept for the
// process (read() answers from it while the file is unchanged).
class DesktopEntries final
{
public:
    // Real entries take a few kilobytes; translations of every key stay well within this.
    static constexpr qint64 kMaxEntryBytes = 256 * 1024;
    static constexpr qsizetype kMaxValueBytes = 4096;
    static constexpr qsizetype kMaxListItems = 64;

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
        QStringList categories; // Categories=, in the file's order
    };

    // dataDirs in order of precedence; empty means $XDG_DATA_HOME, then $XDG_DATA_DIRS. With
    // loaded, the folders are read on a worker thread: match() answers nothing until the first
    // reading is in, and a reading started by an unknown window answers it later; loaded runs on
    // this object's thread each time a reading is in, so the caller can ask again. Without it,
    // match() reads them in place. clock times the minute between readings.
    explicit DesktopEntries(Clock &clock, QStringList dataDirs = {}, std::function<void()> loaded = {});
    ~DesktopEntries();
    DesktopEntries(const DesktopEntries &) = delete;
    DesktopEntries &operator=(const DesktopEntries &) = delete;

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

    // How many parsed files the process keeps (tests).
    [[nodiscard]] static qsizetype cachedFiles();
    // Whether a reading runs on the worker now: a window that match() found nothing for may yet
    // be named when it is in.
    [[nodiscard]] bool isReading() const { return m_loading; }

private:
    struct Index
    {
        QList<Entry> entries; // in order of precedence
        QHash<QString, qsizetype> byId; // lower-case id -> index
    };
    [[nodiscard]] static Index scan(const QStringList &dirs, const std::atomic<bool> *stop);
    void startLoading();
    [[nodiscard]] std::optional<Entry> find(
        const QString &applicationId, const QString &wmInstance, const QString &wmClass, const QString &program) const;

    Clock &m_clock;
    QStringList m_dirs;
    std::shared_ptr<const Index> m_index;
    qint64 m_loadedAt = 0; // when the index was read, on the clock's monotonic time
    std::function<void()> m_onLoaded;
    std::unique_ptr<AreaWorker> m_worker; // with loaded only
    std::unique_ptr<QObject> m_receiver;
    std::shared_ptr<std::atomic<bool>> m_stop;
    bool m_loading = false;
};
