#include "app/demo/demo_backends.h"
#include "app/launch_options.h"
#include "app/ui/app_delegate.h"
#include "insights/demo_mileage.h"
#include "insights/demo_screen_time.h"
#include "media/demo_media_players.h"
#include "platform/clock/clock.h"
#include "platform/dbus/session_bus.h"
#include "platform/files/quit_saves.h"
#include "tools/demo_dev_servers.h"
#include "tools/demo_launcher_source.h"
#include "tools/demo_menu_bar_source.h"

#include "support/test_env.h"
#include "support/wait_until.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every file and folder under a folder, with its size and last change.
QMap<QString, QString> listing(const QString &root)
{
    QMap<QString, QString> files;
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        files.insert(
            info.filePath(), QStringLiteral("%1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch()));
    }
    return files;
}

template <typename Stand, typename Base> bool is(Base &object)
{
    return dynamic_cast<Stand *>(&object) != nullptr;
}

} // namespace

// What the root made after the notch's first frame; none before.
struct AppRootProbe
{
    static AfterFirstFrame *late(const AppDelegate &root) { return root.m_late.get(); }
};

namespace {

// The app's root as a demo builds it, on a home of its own that holds the user's settings and an
// older version's data folder: every back-end that would act on the system is the demo's, nothing
// runs by itself that would, and after start-up and a save of every store, nothing under the home
// has changed.
TEST(AppRoot, ADemoActsOnNothingAndWritesNothingUnderTheHome)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", home.path().toUtf8());
    for (const auto &[name, folder] : {std::pair {"XDG_CONFIG_HOME", ".config"}, {"XDG_DATA_HOME", ".local/share"},
             {"XDG_CACHE_HOME", ".cache"}, {"XDG_STATE_HOME", ".local/state"}}) {
        const QString path = home.filePath(QString::fromLatin1(folder));
        QDir().mkpath(path);
        qputenv(name, path.toUtf8());
    }
    // A data folder from an older version, which a demo leaves where it is.
    testenv::writeFile(home.filePath(QStringLiteral(".local/share/Perchkit/tasks.json")), "[]");
    // A settings file of the user's, which a demo reads.
    const QString settings = home.filePath(QStringLiteral(".config/Velmora/defaults.json"));
    QDir().mkpath(QFileInfo(settings).path());
    testenv::writeFile(settings, R"({"focusMinutes": 25})");
    const QMap<QString, QString> before = listing(home.path());

    const LaunchOptions options = LaunchOptions::fromEnvironment();
    SessionBus bus(QDBusConnection::sessionBus());
    {
        // What the demo chose, as the root is handed it.
        Owned<DesktopBackends> b = DesktopBackends::forDemo(options, bus, Clock::system());
        const DesktopBackends::Actors acts = b->actors();
        EXPECT_TRUE(is<DemoDesktopOpener>(acts.opener));
        EXPECT_TRUE(is<DemoClipboard>(acts.clipboard));
        EXPECT_TRUE(is<DemoUserNotifier>(acts.notifier));
        EXPECT_TRUE(is<DemoLoginItem>(acts.loginItem));
        EXPECT_TRUE(is<DemoAgentHooks>(acts.agentHooks));
        EXPECT_TRUE(is<DemoLoginSession>(acts.session));
        EXPECT_TRUE(is<DemoListenerTable>(acts.listeners));
        EXPECT_TRUE(is<DemoProcessSignaller>(acts.signaller));
        EXPECT_TRUE(is<DemoLauncherSource>(acts.launcher));
        EXPECT_TRUE(is<DemoMediaPlayers>(acts.players));
        const DesktopBackends::Inputs &in = b->inputs();
        EXPECT_EQ(in.ownPid, 0);
        EXPECT_FALSE(in.calendarServer);
        EXPECT_FALSE(in.calendarFolder);
        EXPECT_FALSE(in.folderWatch);
        EXPECT_FALSE(in.readsAgentAlerts);
        EXPECT_FALSE(in.announcesRecaps);
        EXPECT_FALSE(in.checksUpdatesOnSchedule);
        // Saved cards only say where they would go.
        EXPECT_TRUE(b->saveCard(QByteArray("png"), QStringLiteral("card")));
        EXPECT_FALSE(b->hookSaveCard(QByteArray("png"), QStringLiteral("card")));

        // Every quick toggle reads as the desktop's and changes nothing.
        const QHash<QuickToggle, ToggleBackend *> toggles = b->makeToggles();
        EXPECT_FALSE(toggles.isEmpty());
        for (auto it = toggles.cbegin(); it != toggles.cend(); ++it)
            EXPECT_TRUE(!it.value() || dynamic_cast<DemoToggleBackend *>(it.value()))
                << QuickToggleNames::rawValue(it.key()).toStdString();
        qDeleteAll(toggles);

        QuitSaves &quit = b->quitSaves;
        AppDelegate root(options, std::move(b), Clock::system());
        EXPECT_FALSE(AppRootProbe::late(root));
        bool ready = false;
        root.start([&ready] { ready = true; });
        ASSERT_TRUE(testenv::waitUntil([&ready] { return ready; }));

        // After the first frame: the tray's icons are the demo's, and the desktop's activity is
        // not followed.
        AfterFirstFrame *late = AppRootProbe::late(root);
        ASSERT_TRUE(late);
        const AfterFirstFrame::Followed followed = late->followed();
        EXPECT_TRUE(is<DemoMenuBarSource>(followed.trayIcons));
        EXPECT_TRUE(is<DemoScreenTime>(followed.screenTime));
        EXPECT_TRUE(is<DemoMileage>(followed.mileage));

        // The demo's stores, each in memory or only read, have nothing the quit could not save.
        EXPECT_TRUE(quit.saveAll(QDeadlineTimer(10'000)).isEmpty());
    }
    // The root's end saved every store: nothing of it reached the home.
    EXPECT_EQ(listing(home.path()), before);
}

} // namespace
