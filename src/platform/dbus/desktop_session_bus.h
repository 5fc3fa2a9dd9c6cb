#pragma once

#include "platform/linux_backend.h"

#include "platform/dbus/session_bus.h"

#include <functional>
#include <memory>

class AreaWorker;
class Clock;
class ClockTimer;
class FolderWatch;

// The desktop's session bus, followed: connected at start at the session's address, and after
// the bus went, connected again once a bus answers there. Where the address is a socket path,
// the socket's folder is watched and nothing else runs while none is there; a socket that
// refuses (left behind, or not listening yet) and an address that is no path are tried again
// after pauses that grow to kLongestPauseMs. Every connection after the first is made on a
// thread of its own, so a bus that is slow to greet never holds the app.
class DesktopSessionBus final : public SessionBus
{
    Q_OBJECT
public:
    static constexpr int kFirstPauseMs = 250;
    static constexpr int kLongestPauseMs = 60000;

    // Connects to address under the given connection name; may run on any thread. The result
    // is not connected when it failed (its lastError() says why).
    using Dial = std::function<QDBusConnection(const QString &address, const QString &name)>;

    struct Options
    {
        // Where the bus listens; empty: the bus library looks for one itself, once, at start.
        QString address;
        Dial dial;
        // Watches the socket's folder while the bus is away; none: pauses only.
        std::function<FolderWatch *(QObject *parent)> folderWatch;
        Clock *clock = nullptr;
        // One line per change: gone, back, cannot come back.
        std::function<void(const QString &)> log;

        // The session's address (BusAddress::sessionFromEnvironment), QtDBus, inotify, over the
        // app's clock, which outlives the bus.
        [[nodiscard]] static Options forThisSession(Clock &clock, std::function<void(const QString &)> log);
    };

    // The session's address without the bus's guid, before anything in the process reads it:
    // a bus started again at the same address has another guid, and the bus library, which
    // reads the address once and is also what Qt's own session connections (the tray item's)
    // go through, would refuse it. Call first thing in main().
    static void prepareEnvironment();

    explicit DesktopSessionBus(Options options, QObject *parent = nullptr);
    ~DesktopSessionBus() override;

private:
    // Its tests wait until a connection being made on the dialling thread is done.
    friend class DesktopSessionBusTest;

    void onGone();
    // Waits for a bus at the address: watches the socket's folder, tries now and after pauses.
    void awaitBus();
    void tryNow();
    void dialled(QDBusConnection connection, const QString &name);
    [[nodiscard]] QString nextName();
    void log(const QString &line) const;

    Options m_options;
    QString m_address; // without the old bus's guid
    QString m_socket;
    FolderWatch *m_watch = nullptr;
    ClockTimer *m_pause = nullptr;
    std::unique_ptr<AreaWorker> m_worker;
    QString m_lastName;
    int m_nextPauseMs = kFirstPauseMs;
    int m_names = 0;
    bool m_dialling = false;
    bool m_tryAgain = false; // a reason to try came while dialling
};
