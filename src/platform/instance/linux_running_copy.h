#pragma once

#include "platform/linux_backend.h"

#include "platform/instance/running_copy.h"

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <optional>

class QDBusMessage;
class RunningCopyObject;
class SessionBus;

// The running copy as the session bus and a lock file see it. The first copy owns the well-known
// name "com.halvardon.Velmora.<display key>.<data key>" and answers OpenPanel on it (with whether
// it shows sample data); a later launch on the same bus finds the name taken and calls OpenPanel,
// waiting at most the answer timeout. A lock (flock on "velmora-<display key>-<data key>.lock",
// held for the whole run) also counts: it covers copies that do not share a session bus, and
// decides alone when there is none. The running copy owns the name again, and answers on it, on
// every session bus that comes after the one it started on.
class LinuxRunningCopy final : public RunningCopy
{
    Q_OBJECT
public:
    struct Options
    {
        // $DISPLAY as the copy sees it.
        QString display;
        // The folder of the app's data.
        QString dataFolder;
        // Where the lock file goes; empty: no lock.
        QString lockFolder;
        // None, or not connected: no session bus.
        SessionBus *bus = nullptr;
        // How long a launch waits for each answer: the bus's to the name, the running copy's.
        int answerTimeoutMs = 3000;

        // $DISPLAY, the app's data folder, the session bus given, and the lock in $XDG_RUNTIME_DIR, else in the
        // app's data folder; in demo mode only in the runtime folder, which goes at logout, so
        // the demo leaves no file behind.
        [[nodiscard]] static Options forThisSession(bool demo, SessionBus &bus);
    };

    explicit LinuxRunningCopy(Options options, QObject *parent = nullptr);
    ~LinuxRunningCopy() override;

    [[nodiscard]] Claim claim(bool demo) override;

    [[nodiscard]] QString busName() const;
    // Empty without a lock folder.
    [[nodiscard]] QString lockPath() const;

    static constexpr const char *kObjectPath = "/com/halvardon/Velmora";
    static constexpr const char *kInterface = "com.halvardon.Velmora";

private:
    enum class Lock { held, busy, unavailable };
    std::optional<Claim> claimOnBus(QString &lockWhy);
    Claim ownName(const QString &name, const QString &deaf);
    std::optional<Claim> askToOpen(const QString &name);
    Claim claimByLock(const QString &lockWhy);
    void exportObject();
    void unexportObject();
    Lock takeLock(QString &why);
    QDBusMessage awaitReply(const QDBusMessage &call) const;
    [[nodiscard]] bool nameHasOwner() const;
    void releaseName();
    bool answerOpen();
    // A new session bus: the name is asked for again, without waiting.
    void claimAgain();
    [[nodiscard]] QDBusConnection bus() const;

    Options m_options;
    std::unique_ptr<RunningCopyObject> m_object;
    int m_lockFd = -1;
    bool m_ownsName = false;
    bool m_demo = false;
    bool m_claimed = false; // this launch is the running copy
    quint64 m_claimRound = 0; // answers to an earlier round are dropped
};
