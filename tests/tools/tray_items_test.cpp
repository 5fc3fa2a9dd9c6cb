// The tray-icons model with the desktop's real pieces: status-notifier-watcher with a host
// registered (started by tray_items_run.sh under dbus-run-session and Xvfb) and the tests' own
// tray application. The model lists it with title, tooltip and icon, opens its menu and clicks
// an entry (the application logs it), and forgets it when the application quits.
#include "platform/clock/clock.h"
#include "platform/tray/status_notifier_presence.h"
#include "support/child_process.h"
#include "tools/menu_bar_icons.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class FixtureApp
{
public:
    FixtureApp()
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // A real X client: the test's own process may run without a display plugin.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(TRAY_FIXTURE_APP), QStringList {});
    }
    ~FixtureApp() { quit(); }
    void quit()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    [[nodiscard]] bool logged(const QString &line)
    {
        m_log += QString::fromUtf8(m_process.readAll());
        return m_log.contains(line);
    }
    [[nodiscard]] const QString &log() const { return m_log; }

private:
    testenv::ChildProcess m_process;
    QString m_log;
};

int findByLabel(const QList<StatusMenuEntry> &entries, const QString &label)
{
    for (const auto &e : entries)
        if (QString(e.label).remove(QLatin1Char('&')) == label)
            return e.id;
    return -1;
}

} // namespace

TEST(TrayItems, ListsOpensAndForgetsAnotherApplicationsIcon)
{
    SessionBus bus(QDBusConnection::sessionBus());
    StatusNotifierPresence tray(bus);
    TrayMenuBarSource source(tray);
    MenuBarIcons model({source, Clock::system()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.hasWatcher() && tray.isAvailable(); }, 20000));
    model.setActive(true);

    FixtureApp app;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model.icons().size() == 1 || app.logged(QStringLiteral("never")); }, 30000))
        << app.log().toStdString();
    const MenuBarIcon icon = model.icons().first();
    EXPECT_EQ(icon.appName, QStringLiteral("fixture-tray")); // Qt names its item by the application name
    EXPECT_EQ(icon.label, QStringLiteral("fixture-tray"));
    EXPECT_FALSE(icon.isHidden);
    ASSERT_FALSE(icon.pixmaps.isEmpty());
    EXPECT_EQ(icon.pixmaps.first().argb.size(), icon.pixmaps.first().width * icon.pixmaps.first().height * 4);
    EXPECT_EQ(tray.items().first().tooltip, QStringLiteral("Fixture tray tooltip"));

    std::optional<StatusMenuEntry> shown;
    model.showMenu = [&](const StatusMenuEntry &root, std::function<void(std::optional<int>)> done) {
        shown = root;
        done(findByLabel(root.children, QStringLiteral("Alpha item")));
    };
    model.open(icon, [] {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.logged(QStringLiteral("fixture: Alpha item chosen")); }, 20000))
        << app.log().toStdString();
    ASSERT_TRUE(shown.has_value());
    EXPECT_GE(shown->children.size(), 3); // Alpha item, a separator, Quit fixture
    EXPECT_FALSE(model.status().has_value());

    app.quit();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.icons().isEmpty(); }, 20000));
    model.setActive(false);
}
