#pragma once

#include "platform/linux_backend.h"

#include "platform/dbus/session_bus.h"
#include "platform/tray/tray_presence.h"

#include <QSet>

class QDBusError;
class QDBusServiceWatcher;
class QTimer;

// org.kde.StatusNotifierWatcher on the session bus: available while the watcher runs and says
// a host is registered. Follows the watcher's arrival, departure and change of owner and its host
// signals; while followed, reads the registered items and follows the watcher's and the items'
// signals (no polling). Every question is asynchronous. Whether a host is there is asked when a
// watcher appears, and again when an item registers while none is known (a host living in the
// watcher's own process may never say it registered); a question left without an answer is asked
// again after a pause that doubles up to a limit, until the watcher answers or goes. A watcher
// busy starting may answer seconds late: settled() comes after a short wait all the same, and the
// late answer still counts. When the bus goes, so do the watcher and the items; when it is back,
// all is asked again.
class StatusNotifierPresence final : public TrayPresence
{
    Q_OBJECT
public:
    static constexpr int kItemTimeoutMs = 2000;

    // How long the watcher is waited for.
    struct Timing
    {
        // Until the presence settles without an answer (the question stays open).
        int settleMs = kItemTimeoutMs;
        // Until a question counts as unanswered.
        int answerMs = 25000;
        // The pause before asking again, doubled at each unanswered question up to the limit.
        int retryMs = 1000;
        int retryMaxMs = 60000;
    };

    explicit StatusNotifierPresence(SessionBus &bus, QObject *parent = nullptr);
    StatusNotifierPresence(SessionBus &bus, Timing timing, QObject *parent = nullptr);

    [[nodiscard]] bool isAvailable() const override { return m_available; }
    [[nodiscard]] bool hasWatcher() const override { return m_hasWatcher; }
    [[nodiscard]] bool isSettled() const override { return m_settled; }
    [[nodiscard]] QList<StatusItem> items() const override { return m_items; }
    void followItems(bool follow) override;
    void rescan() override;
    void fetchMenu(const StatusItem &item, int timeoutMs, MenuDone done) override;
    void clickMenuEntry(const StatusItem &item, int entryId) override;
    void activate(
        const StatusItem &item, int x, int y, int timeoutMs, std::function<void(const QString &)> done) override;

private slots:
    void onHostRegistered();
    void onHostUnregistered();
    void onItemRegistered();
    void onItemsRegisteredOrGone();
    void onItemChanged();

private:
    // Watches the watcher's name and subscribes to its host signals on the bus now, then asks.
    void attach();
    void watcherCame();
    void watcherGone();
    void subscribeItems(bool on);
    void askForHost();
    void askAgainLater(const QDBusError &error);
    void setAvailable(bool available);
    void setHasWatcher(bool present);
    void settle();
    void readItems(const QStringList &entries, quint64 scan);
    void publish(QList<StatusItem> items);

    SessionBus &m_bus;
    const Timing m_timing;
    QDBusServiceWatcher *m_watcher = nullptr;
    QTimer *m_coalesce = nullptr;
    QTimer *m_retry = nullptr;
    int m_unanswered = 0; // questions in a row the watcher left without an answer
    bool m_asking = false; // a question is out
    bool m_saidUnanswered = false; // said once per watcher
    bool m_available = false;
    bool m_hasWatcher = false;
    bool m_settled = false;
    quint64 m_question = 0; // answers to older questions are dropped
    quint64 m_scan = 0;
    int m_followers = 0;
    QList<StatusItem> m_items;
    QSet<QString> m_silent; // items whose last description failed, said once
    QStringList m_unusable; // entries of the last scan that no call can be addressed to
};
