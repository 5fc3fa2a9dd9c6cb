#include "app/demo/demo_backends.h"

#include "agents/demo_ai_usage.h"
#include "app/focus_hooks.h"
#include "app/launch_options.h"
#include "app/ui/desktop_backends.h"
#include "calc/calc_history.h"
#include "core/debug_log.h"
#include "core/wrapped_history.h"
#include "insights/demo_mileage.h"
#include "insights/demo_screen_time.h"
#include "media/demo_media_players.h"
#include "media/ui/demo_artwork.h"
#include "platform/autostart/xdg_autostart_login_item.h"
#include "platform/clock/clock.h"
#include "platform/defaults/defaults_store.h"
#include "platform/files/memory_store_file.h"
#include "platform/files/read_only_store_file.h"
#include "platform/paths/app_paths.h"
#include "platform/session/logind_session.h"
#include "platform/tray/status_notifier_icon.h"
#include "settings/update_notice.h"
#include "settings/updater.h"
#include "shelf/demo_shelf.h"
#include "shelf/image_converter.h"
#include "today/notes_store.h"
#include "today/task_store.h"
#include "tools/demo_dev_servers.h"
#include "tools/demo_launcher_source.h"
#include "tools/demo_menu_bar_source.h"

#include <QDir>
#include <QSettings>

namespace {

void would(const QString &what)
{
    DebugLog::write(QStringLiteral("demo: would ") + what);
}

QString quoted(const QString &text)
{
    return u'\u201C' + text + u'\u201D';
}

// The toggles' own names, as the log says them.
QString switchName(QuickToggle toggle)
{
    switch (toggle) {
    case QuickToggle::darkMode:
        return QStringLiteral("dark mode");
    case QuickToggle::keepAwake:
        return QStringLiteral("keep awake");
    case QuickToggle::mute:
        return QStringLiteral("mute");
    case QuickToggle::hideDesktopIcons:
        return QStringLiteral("hiding the desktop icons");
    case QuickToggle::showHiddenFiles:
        return QStringLiteral("showing hidden files");
    case QuickToggle::dockAutohide:
        return QStringLiteral("hiding the dock");
    default:
        return QuickToggleNames::rawValue(toggle);
    }
}

} // namespace

DemoToggleBackend::DemoToggleBackend(QuickToggle toggle, ToggleBackend *real, QObject *parent)
    : ToggleBackend(parent)
    , m_toggle(toggle)
    , m_real(real)
{
    m_real->setParent(this);
    connect(m_real, &ToggleBackend::availableChanged, this, &ToggleBackend::availableChanged);
    // Once the demo has switched it, the desktop's own changes no longer say what it shows.
    connect(m_real, &ToggleBackend::stateChanged, this, [this](bool on) {
        if (!m_state)
            emit stateChanged(on);
    });
}

bool DemoToggleBackend::isAvailable() const
{
    return m_real->isAvailable();
}

void DemoToggleBackend::readState(std::function<void(std::optional<bool> on)> done)
{
    if (!m_state) {
        m_real->readState(std::move(done));
        return;
    }
    QMetaObject::invokeMethod(
        this, [done = std::move(done), on = *m_state] { done(on); }, Qt::QueuedConnection);
}

QString DemoToggleBackend::action(QuickToggle toggle, std::optional<bool> on, const QString &target)
{
    if (on)
        return QStringLiteral("turn %1 %2").arg(switchName(toggle), *on ? QStringLiteral("on") : QStringLiteral("off"));
    switch (toggle) {
    case QuickToggle::screenshot:
        return QStringLiteral("take a screenshot to the clipboard");
    case QuickToggle::screenshotToFile:
        return QStringLiteral("take a screenshot to ") + target;
    case QuickToggle::sleepDisplay:
        return QStringLiteral("sleep the display");
    case QuickToggle::lockScreen:
        return QStringLiteral("lock the screen");
    case QuickToggle::ejectDisks:
        return QStringLiteral("eject all disks");
    case QuickToggle::emptyTrash:
        return QStringLiteral("empty the trash");
    default:
        return QStringLiteral("carry out ") + QuickToggleNames::rawValue(toggle);
    }
}

void DemoToggleBackend::setOn(bool on, Done done)
{
    would(action(m_toggle, on, {}));
    m_state = on;
    succeed(std::move(done));
}

void DemoToggleBackend::trigger(const QString &target, Done done)
{
    would(action(m_toggle, std::nullopt, target));
    succeed(std::move(done));
}

void DemoToggleBackend::succeed(Done done)
{
    // Answered later, as the real back-ends do.
    QMetaObject::invokeMethod(
        this, [done = std::move(done)] { done(ToggleOutcome::ok()); }, Qt::QueuedConnection);
}

void DemoDesktopOpener::openUrl(const QUrl &url)
{
    would(QStringLiteral("open ") + url.toString());
}

void DemoDesktopOpener::revealFiles(const QStringList &paths)
{
    would(QStringLiteral("show %1 in the file manager").arg(paths.join(QStringLiteral(", "))));
}

void DemoDesktopOpener::openFile(const QString &path)
{
    would(QStringLiteral("open ") + path);
}

void DemoDesktopOpener::launchDesktopEntry(const QString &idOrPath)
{
    would(QStringLiteral("start ") + idOrPath);
}

void DemoDesktopOpener::composeEmail(const QString &subject, const QString &body, const QStringList &attachments)
{
    Q_UNUSED(body);
    would(QStringLiteral("write a mail %1 with %2 attachment(s)").arg(quoted(subject)).arg(attachments.size()));
}

DemoLoginItem::DemoLoginItem(bool enabled)
    : m_enabled(enabled)
{ }

Result<> DemoLoginItem::setEnabled(bool enabled)
{
    would(QStringLiteral("turn launch at login ") + (enabled ? QStringLiteral("on") : QStringLiteral("off")));
    m_enabled = enabled;
    return Result<>::success();
}

void DemoUserNotifier::checkAvailability(std::function<void(bool available, const QString &error)> done)
{
    QMetaObject::invokeMethod(
        this, [done = std::move(done)] { done(true, {}); }, Qt::QueuedConnection);
}

void DemoUserNotifier::post(const UserNotificationRequest &request)
{
    would(QStringLiteral("show the notification ") + quoted(request.title));
}

DemoAgentHooks::DemoAgentHooks(bool installed, QString settingsFile)
    : m_installed(installed)
    , m_settingsFile(std::move(settingsFile))
{ }

Result<> DemoAgentHooks::install()
{
    would(QStringLiteral("add the alert hook to ") + m_settingsFile);
    m_installed = true;
    return Result<>::success();
}

Result<> DemoAgentHooks::uninstall()
{
    would(QStringLiteral("take the alert hook out of ") + m_settingsFile);
    m_installed = false;
    return Result<>::success();
}

void DemoClipboard::setText(const QString &text)
{
    would(QStringLiteral("copy %1 characters of text").arg(text.size()));
}

void DemoClipboard::setImage(const QImage &image)
{
    would(QStringLiteral("copy a %1 × %2 picture").arg(image.width()).arg(image.height()));
}

void DemoClipboard::setFiles(const QList<QUrl> &files)
{
    QStringList paths;
    for (const QUrl &url : files)
        paths << url.toLocalFile();
    would(QStringLiteral("copy %1 to the clipboard").arg(paths.join(QStringLiteral(", "))));
}

DemoLoginSession::DemoLoginSession(LoginSession *listener, QObject *parent)
    : LoginSession(parent)
    , m_listener(listener)
{
    m_listener->setParent(this);
    connect(m_listener, &LoginSession::aboutToSleep, this, &LoginSession::aboutToSleep);
    connect(m_listener, &LoginSession::resumed, this, &LoginSession::resumed);
    connect(m_listener, &LoginSession::lockedChanged, this, [this](bool locked) { setLocked(locked); });
}

void DemoLoginSession::inhibitIdleAndSleep(const QString &why, InhibitDone done)
{
    would(QStringLiteral("keep the machine from sleeping (%1)").arg(why));
    done(std::make_unique<SessionInhibitor>(), {});
}

void DemoLoginSession::lockSession(std::function<void(const QString &)> done)
{
    would(QStringLiteral("ask the login manager to lock the session"));
    done({});
}

void DemoLoginSession::readLockedHint(std::function<void(std::optional<bool>)> done)
{
    m_listener->readLockedHint(std::move(done));
}

void DemoLoginSession::probeManager(std::function<void(bool)> done)
{
    m_listener->probeManager(std::move(done));
}

void DemoLoginSession::probeSession(std::function<void(bool)> done)
{
    m_listener->probeSession(std::move(done));
}

namespace {

QString demoFile(const QString &name)
{
    return QDir::tempPath() + QStringLiteral("/velmora-demo-") + name;
}

// A converted copy is named as the real one would be and never written.
ShelfStore::Convert sampleConversion(const HeifDecoder *heif)
{
    return [heif](const QString &source, ImageConversion conversion,
               const QStringList &folders) -> std::variant<QString, ImageConverter::Failure> {
        if (!ImageConverter::pixelSize(heif, source))
            return ImageConverter::Failure::unreadable;
        if (folders.isEmpty())
            return ImageConverter::Failure::unwritable;
        const QString path = QDir(folders.first()).filePath(ImageConverter::outputName(source, conversion));
        would(QStringLiteral("convert %1 into %2").arg(source, path));
        return path;
    };
}

// The sample day, its tasks and notes and the shelf, kept in memory, and never the user's
// calendars or files; the recap history is read and never added to. No alert is read from the
// agents, no recap announced, and the feed is never asked.
DesktopBackends::Inputs sampleInputs(const LaunchOptions &options, const QDateTime &now, const HeifDecoder *heif)
{
    return {
        .historyFile = std::make_shared<ReadOnlyStoreFile>(WrappedHistory::defaultPath(), WrappedHistory::kFile),
        .tasksFile = std::make_shared<MemoryStoreFile>(
            demoFile(QStringLiteral("tasks.json")), TaskStore::encode(TaskStore::sampleItems(now)), now),
        .notesFile = std::make_shared<MemoryStoreFile>(
            demoFile(QStringLiteral("notes.json")), NotesStore::encode(NotesStore::sampleNotes(now)), now),
        .notesLegacyPath = {},
        .shelfFile = std::make_shared<MemoryStoreFile>(demoFile(QStringLiteral("shelf.json"))),
        .downloadsDir = AppPaths::downloadsDir(),
        .convertedDir = {},
        .calendarServer = {},
        .calendarFolder = {},
        .folderWatch = {},
        // A demo's table holds only its samples: the app's own pid, whatever it is, is none of them.
        .ownPid = 0,
        .readsAgentAlerts = false,
        .announcesRecaps = false,
        .checksUpdatesOnSchedule = false,
        .recapSources = &WrappedSources::demo,
        .sampleDay = PresetCalendar::sampleDay(now),
        .convert = sampleConversion(heif),
        .stockShelf
        = [](ShelfStore &shelf) { DemoShelf::shelve(shelf, DemoShelf::urls(DemoShelf::Sources::installed())); },
        .calcSamples = &DemoMode::calcHistory,
        // The demo's focus block, unless the launch runs a timer of its own.
        .startFocusBlock = options.pomodoroTest ? nullptr : &FocusHooks::runDemoBlock,
    };
}

// A day and distances of its own: the desktop's activity is not followed, and nothing is read or
// saved. The tray item is the one users get, its menu over the demo's back-ends: being a tray item
// is the one thing a demo does on the bus.
class DemoAfterFirstFrame final : public AfterFirstFrame
{
public:
    DemoAfterFirstFrame(SessionBus &bus, Clock &clock)
        : AfterFirstFrame(bus, StatusNotifierIcon::forApp(bus))
        , m_screenTime(clock)
        , m_mileage(clock)
    { }

    Followed followed() override { return {m_trayIcons, m_screenTime, m_mileage}; }

private:
    DemoMenuBarSource m_trayIcons;
    DemoScreenTime m_screenTime;
    DemoMileage m_mileage;
};

// A demo's back-ends, each made once, after the readers, in the order of its members: what would
// act on the system is the demo's stand-in, and the tools show their samples.
class DemoBackends final : public DesktopBackends
{
public:
    DemoBackends(const LaunchOptions &options, SessionBus &bus, Clock &clock);

    Actors actors() override
    {
        return {m_loginItem, m_opener, m_clipboard, m_agentHooks, m_notifier, m_session, m_listeners, m_signaller,
            m_launcher, m_players};
    }
    const Inputs &inputs() const override { return m_inputs; }

    // The user's folders are left as they are (no migration).
    void prepareDataFolder() override { }
    std::unique_ptr<AfterFirstFrame> afterFirstFrame(X11EventWatcher &) override
    {
        return std::make_unique<DemoAfterFirstFrame>(m_bus, m_clock);
    }
    QHash<QuickToggle, ToggleBackend *> makeToggles() override;
    std::unique_ptr<AIUsageModel> makeUsage(AIUsageModel::Dependencies deps) const override
    {
        return std::make_unique<DemoAIUsageModel>(std::move(deps));
    }
    // The answer an up-to-date build gets.
    void checkForUpdates(UpdateNotice &, UpdateAlerts &alerts) override
    {
        would(QStringLiteral("check for updates"));
        alerts.showMessage(QStringLiteral("You're up to date"),
            QStringLiteral("Velmora %1 is the latest version.").arg(Updater::versionString()));
    }
    // Saved cards only say where they would go; the card hook logs the file it wrote, so a demo's
    // tells of none.
    std::optional<QString> saveCard(const QByteArray &, const QString &base) const override
    {
        const QString path = QDir(AppPaths::downloadsDir()).filePath(base + QStringLiteral(".png"));
        would(QStringLiteral("save ") + path);
        return path;
    }
    std::optional<QString> hookSaveCard(const QByteArray &png, const QString &base) const override
    {
        (void)saveCard(png, base);
        return std::nullopt;
    }

private:
    Clock &m_clock;
    // The switches start as the desktop has them; only reading them touches the system.
    DemoLoginItem m_loginItem;
    DemoDesktopOpener m_opener;
    DemoClipboard m_clipboard;
    DemoAgentHooks m_agentHooks;
    DemoUserNotifier m_notifier;
    DemoLoginSession m_session;
    // The tools' samples: dev servers and the launcher's row.
    DemoListenerTable m_listeners;
    DemoProcessSignaller m_signaller;
    DemoLauncherSource m_launcher;
    // One player with a sample track; the desktop's players are never asked.
    DemoMediaPlayers m_players;
    const Inputs m_inputs;
};

DemoBackends::DemoBackends(const LaunchOptions &options, SessionBus &bus, Clock &clock)
    // The settings file is read where it is and never written, moved or tidied.
    : DesktopBackends(Settings::onlyRead, options, bus, clock)
    , m_clock(clock)
    , m_loginItem(XdgAutostartLoginItem().isEnabled())
    , m_agentHooks(ClaudeSettingsHooks(hookFiles).isInstalled(), hookFiles.settings)
    , m_session(LogindSession::listening())
    , m_listeners(QDir::homePath())
    , m_players(clock, &DemoArtwork::draw)
    , m_inputs(sampleInputs(options, clock.now(), heif.get()))
{
    // The demo's finished focus blocks, where the timer reads the day's blocks.
    if (!options.pomodoroTest)
        FocusHooks::seedDemoBlocks(*defaults, clock.now());
}

QHash<QuickToggle, ToggleBackend *> DemoBackends::makeToggles()
{
    // Each toggle reads as the desktop's and changes nothing.
    QHash<QuickToggle, ToggleBackend *> toggles = desktopToggles(m_clock);
    for (auto it = toggles.begin(); it != toggles.end(); ++it)
        if (it.value())
            it.value() = new DemoToggleBackend(it.key(), it.value());
    return toggles;
}

} // namespace

Owned<DesktopBackends> DesktopBackends::forDemo(const LaunchOptions &options, SessionBus &bus, Clock &clock)
{
    // What Qt's own dialogs remember (the folder chooser's last folder and view) stays in the
    // run's scratch, never in the user's configuration.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
        AppPaths::privateDir(QStringLiteral("demo-settings")).value_or(QDir::tempPath()));
    return std::make_unique<DemoBackends>(options, bus, clock);
}
