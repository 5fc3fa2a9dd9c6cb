#pragma once

#include "agents/claude_hooks.h"
#include "core/quick_toggle.h"
#include "platform/autostart/login_item.h"
#include "platform/clipboard/clipboard.h"
#include "platform/desktop/desktop_opener.h"
#include "platform/notifier/user_notifier.h"
#include "platform/session/login_session.h"
#include "platform/toggles/toggle_backend.h"

#include <memory>

// Demo mode touches nothing outside the app. Each back-end here stands in for the desktop's
// where it would act on the system: it answers as the real one would, so the interface shows the
// same outcome, and writes one "demo: would …" line to the debug log instead. What is only read
// (a toggle's availability and state, whether the hook or the login item is there) is still
// asked of the real back-end. DesktopBackends::forDemo, beside them, puts them together.

// A quick toggle that reads like the real one and changes nothing: its state is the desktop's
// until the demo first switches it, and the demo's own from then on.
class DemoToggleBackend final : public ToggleBackend
{
    Q_OBJECT
public:
    // Takes real over (as a child).
    DemoToggleBackend(QuickToggle toggle, ToggleBackend *real, QObject *parent = nullptr);

    [[nodiscard]] bool isAvailable() const override;
    void readState(std::function<void(std::optional<bool> on)> done) override;
    void setOn(bool on, Done done) override;
    void trigger(const QString &target, Done done) override;
    void release() override { }

    // "would empty the trash", "would turn dark mode on"…
    [[nodiscard]] static QString action(QuickToggle toggle, std::optional<bool> on, const QString &target);

private:
    void succeed(Done done);

    QuickToggle m_toggle;
    ToggleBackend *m_real;
    std::optional<bool> m_state;
};

// Opens, shows and starts nothing.
class DemoDesktopOpener final : public DesktopOpener
{
    Q_OBJECT
public:
    using DesktopOpener::DesktopOpener;
    void openUrl(const QUrl &url) override;
    void revealFiles(const QStringList &paths) override;
    void openFile(const QString &path) override;
    void launchDesktopEntry(const QString &idOrPath) override;
    void composeEmail(const QString &subject, const QString &body, const QStringList &attachments) override;
};

// Launch at login as the switch last left it in this run; the autostart entry is only read.
class DemoLoginItem final : public LoginItem
{
public:
    explicit DemoLoginItem(bool enabled);
    [[nodiscard]] bool isEnabled() const override { return m_enabled; }
    Result<> setEnabled(bool enabled) override;

private:
    bool m_enabled;
};

// Notifications the desktop never sees.
class DemoUserNotifier final : public UserNotifier
{
    Q_OBJECT
public:
    using UserNotifier::UserNotifier;
    void checkAvailability(std::function<void(bool available, const QString &error)> done) override;
    void post(const UserNotificationRequest &request) override;
    void remove(const QStringList &identifiers) override { Q_UNUSED(identifiers); }
};

// The agent's alert hook as the switch last left it in this run; its settings file is only read.
class DemoAgentHooks final : public AgentHooks
{
public:
    // `settingsFile`: the file the real hook would be written into (for the log line).
    DemoAgentHooks(bool installed, QString settingsFile);
    [[nodiscard]] bool isInstalled() const override { return m_installed; }
    Result<> install() override;
    Result<> uninstall() override;

private:
    bool m_installed;
    QString m_settingsFile;
};

// A clipboard that keeps nothing.
class DemoClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override;
    void setImage(const QImage &image) override;
    void setFiles(const QList<QUrl> &files) override;
};

// The login session as the desktop's reports it (sleeps, wakes, the lock), over a back-end that
// only listens: no inhibitor is taken and nothing is locked; both are answered as granted.
class DemoLoginSession final : public LoginSession
{
    Q_OBJECT
public:
    // Takes listener over (as a child).
    explicit DemoLoginSession(LoginSession *listener, QObject *parent = nullptr);

    void inhibitIdleAndSleep(const QString &why, InhibitDone done) override;
    void lockSession(std::function<void(const QString &error)> done) override;
    void readLockedHint(std::function<void(std::optional<bool> locked)> done) override;
    void probeManager(std::function<void(bool answers)> done) override;
    void probeSession(std::function<void(bool known)> done) override;

private:
    LoginSession *m_listener;
};
