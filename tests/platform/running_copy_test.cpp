// One running copy per user and display, on a private session bus (run under dbus-run-session)
// and with lock files in temporary folders. Each copy gets a connection of its own, as a process
// of its own would.
#include "platform/dbus/fake_session_bus.h"
#include "platform/instance/linux_running_copy.h"
#include "support/child_process.h"
#include "support/silent_bus_name.h"
#include "support/test_env.h"
#include "support/wait_until.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace {

using Outcome = RunningCopy::Outcome;

TEST(RunningCopyKey, OneDisplayOneKey)
{
    struct Case
    {
        const char *a;
        const char *b;
        bool same;
    };
    const Case cases[] = {
        {":0", ":0.0", true},
        {":0", "unix:0", true},
        {":0", ":00", true},
        {"", "  ", true},
        {":0", ":1", false},
        {":1", ":1.1", false},
        {":10", "localhost:10.0", false},
        {"localhost:10", "otherhost:10", false},
        {":99999999999999999999999", ":0", false},
        {":0", "", false},
    };
    for (const Case &c : cases) {
        const QString a = RunningCopy::displayKey(QString::fromUtf8(c.a));
        const QString b = RunningCopy::displayKey(QString::fromUtf8(c.b));
        EXPECT_EQ(a == b, c.same) << "'" << c.a << "' -> " << a.toStdString() << ", '" << c.b << "' -> "
                                  << b.toStdString();
    }
}

TEST(RunningCopyKey, AnyDisplayMakesAValidBusNameAndFileName)
{
    const QString longOne = QString(5000, u'x') + QStringLiteral(":1");
    const QString longTwo = QString(5000, u'x') + QStringLiteral(":2");
    // A bus-name element: letters, digits and underscores, not starting with a digit.
    static const QRegularExpression element(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,100}$"));
    for (const QString &display :
        {QStringLiteral(":0"), QStringLiteral("host name/with.dots:3.1"), QStringLiteral("/tmp/.X11-unix/X0"),
            QStringLiteral("häusle:2"), QStringLiteral("..:..:"), QStringLiteral("wayland-0"), longOne}) {
        const QString key = RunningCopy::displayKey(display);
        EXPECT_TRUE(element.match(key).hasMatch()) << display.left(40).toStdString() << " -> " << key.toStdString();
    }
    EXPECT_NE(RunningCopy::displayKey(longOne), RunningCopy::displayKey(longTwo));
}

TEST(RunningCopyKey, OneDataFolderOneKey)
{
    const QString root = testenv::freshDir(QStringLiteral("profiles"));
    QDir().mkpath(root + QStringLiteral("/real/share"));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/real"), root + QStringLiteral("/link")));
    struct Case
    {
        QString a;
        QString b;
        bool same;
    };
    const Case cases[] = {
        {root + "/real/share/Velmora", root + "/real/share/Velmora/", true},
        {root + "/real/share/Velmora", root + "/real/share/../share/Velmora", true},
        // Through a link, before and after the first launch has made the folder.
        {root + "/real/share/Velmora", root + "/link/share/Velmora", true},
        {root + "/real/share", root + "/link/share", true},
        {root + "/real/share/Velmora", root + "/other/share/Velmora", false},
        {root + "/real/share/Velmora", root + "/real/share/velmora", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RunningCopy::dataKey(c.a) == RunningCopy::dataKey(c.b), c.same)
            << c.a.toStdString() << " / " << c.b.toStdString();
    static const QRegularExpression element(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,100}$"));
    EXPECT_TRUE(element.match(RunningCopy::dataKey(root + QStringLiteral("/ä ö/.x"))).hasMatch());
}

class RunningCopyTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_copies.clear();
        m_buses.clear();
        for (const QString &name : m_connections)
            QDBusConnection::disconnectFromBus(name);
    }

    // A copy as a process of its own would make it: its own bus connection (none when onBus is
    // false) and a lock in folder.
    LinuxRunningCopy &copy(const QString &display, const QString &folder, bool onBus = true,
        const QString &data = QStringLiteral("/home/user/.local/share/Velmora"), int answerTimeoutMs = 5000)
    {
        LinuxRunningCopy::Options o;
        o.display = display;
        o.dataFolder = data;
        o.lockFolder = folder;
        // Generous: a loaded machine may take a while to answer; only the stuck copy waits it out.
        o.answerTimeoutMs = answerTimeoutMs;
        m_buses.push_back(std::make_unique<FakeSessionBus>(onBus ? connection() : QDBusConnection(QString())));
        o.bus = m_buses.back().get();
        m_copies.push_back(std::make_unique<LinuxRunningCopy>(o));
        return *m_copies.back();
    }
    // A connection of its own to the session bus.
    QDBusConnection connection()
    {
        const QString name = QStringLiteral("copy-%1").arg(m_connections.size());
        m_connections << name;
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    }
    // The bus of the copy made last, and the name of the connection made last.
    FakeSessionBus &lastBus() { return *m_buses.back(); }
    QString lastConnection() const { return m_connections.value(m_connections.size() - 1); }
    // Ends a copy, as its process's exit would.
    void quit(LinuxRunningCopy &c)
    {
        for (std::size_t i = 0; i < m_copies.size(); ++i) {
            if (m_copies[i].get() == &c) {
                m_copies.erase(m_copies.begin() + qsizetype(i));
                break;
            }
        }
    }
    static bool owned(const QString &name)
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
    }

    QString m_folder = testenv::freshDir(QStringLiteral("locks"));

private:
    std::vector<std::unique_ptr<FakeSessionBus>> m_buses;
    std::vector<std::unique_ptr<LinuxRunningCopy>> m_copies;
    QStringList m_connections;
};

TEST_F(RunningCopyTest, ALaterLaunchOnTheSameDisplayOpensTheRunningCopysPanel)
{
    for (const bool demo : {false, true}) {
        LinuxRunningCopy &first = copy(QStringLiteral(":5"), m_folder);
        int opened = 0;
        first.setOpenHandler([&] { ++opened; });
        ASSERT_EQ(first.claim(demo).outcome, Outcome::claimed);
        EXPECT_TRUE(owned(first.busName()));

        const RunningCopy::Claim second = copy(QStringLiteral(":5.0"), m_folder).claim(false);
        EXPECT_EQ(second.outcome, Outcome::handedOver) << second.detail.toStdString();
        EXPECT_EQ(second.otherIsDemo, demo);
        EXPECT_TRUE(testenv::waitUntil([&] { return opened == 1; }));

        // Another display of the same user has a notch of its own, and so has a copy with a data
        // folder of its own.
        EXPECT_EQ(copy(QStringLiteral(":6"), m_folder).claim(false).outcome, Outcome::claimed);
        EXPECT_EQ(copy(QStringLiteral(":5"), m_folder, true, QStringLiteral("/elsewhere")).claim(false).outcome,
            Outcome::claimed);
        // Asked of the name, not of the copy: quitting destroys it.
        const QString name = first.busName();
        quit(first);
        ASSERT_TRUE(testenv::waitUntil([&] { return !owned(name); }));
        TearDown();
    }
}

TEST_F(RunningCopyTest, LaunchesWhileTheAppStartsOpenThePanelOnceItIsUp)
{
    LinuxRunningCopy &first = copy(QStringLiteral(":5"), m_folder);
    ASSERT_EQ(first.claim(false).outcome, Outcome::claimed);
    EXPECT_EQ(copy(QStringLiteral(":5"), m_folder).claim(false).outcome, Outcome::handedOver);
    EXPECT_EQ(copy(QStringLiteral(":5"), m_folder).claim(false).outcome, Outcome::handedOver);
    QCoreApplication::processEvents();

    int opened = 0;
    first.setOpenHandler([&] { ++opened; });
    EXPECT_EQ(opened, 0) << "the handler runs from the event loop, not inside the setter";
    ASSERT_TRUE(testenv::waitUntil([&] { return opened >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
}

TEST_F(RunningCopyTest, ACopyThatHoldsTheNameButNeverAnswersIsNotWaitedForLong)
{
    LinuxRunningCopy &launch
        = copy(QStringLiteral(":7"), m_folder, true, QStringLiteral("/home/user/.local/share/Velmora"), 500);
    testenv::ChildProcess stuck;
    ASSERT_TRUE(testenv::startSilentOwner(stuck, launch.busName()));
    const RunningCopy::Claim claim = launch.claim(false);
    EXPECT_EQ(claim.outcome, Outcome::notAnswering) << claim.detail.toStdString();
    // It took neither the lock nor, later, the name: no second notch once the stuck one goes.
    EXPECT_EQ(copy(QStringLiteral(":7"), m_folder, false).claim(false).outcome, Outcome::claimed);
    stuck.kill();
    stuck.waitForFinished();
}

TEST_F(RunningCopyTest, WhatElseHoldsTheNameIsNotTakenForAFreeDisplay)
{
    LinuxRunningCopy &launch = copy(QStringLiteral(":8"), m_folder);
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    ASSERT_TRUE(other.registerService(launch.busName()));
    const RunningCopy::Claim claim = launch.claim(false);
    EXPECT_EQ(claim.outcome, Outcome::running) << claim.detail.toStdString();
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

TEST_F(RunningCopyTest, ACopyThatQuitsWhileAskedLeavesTheDisplayToTheLaunch)
{
    LinuxRunningCopy &launch = copy(QStringLiteral(":9"), m_folder);
    testenv::ChildProcess leaving;
    leaving.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
            QStringLiteral(
                "import dbus, dbus.mainloop.glib, os, sys\nfrom gi.repository import GLib\n"
                "dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)\n"
                "bus = dbus.SessionBus()\nbus.request_name(sys.argv[1])\n"
                "bus.add_message_filter(lambda b, m: os._exit(0) if m.get_member() == 'OpenPanel' else None)\n"
                "print('owned', flush=True)\nGLib.MainLoop().run()\n"),
            launch.busName()});
    ASSERT_TRUE(leaving.waitForReadyRead(10000));
    const RunningCopy::Claim claim = launch.claim(false);
    EXPECT_EQ(claim.outcome, Outcome::claimed) << claim.detail.toStdString();
    EXPECT_TRUE(owned(launch.busName()));
    leaving.waitForFinished();
}

TEST_F(RunningCopyTest, WithoutASessionBusTheLockDecides)
{
    LinuxRunningCopy &first = copy(QStringLiteral(":0"), m_folder, false);
    ASSERT_EQ(first.claim(false).outcome, Outcome::claimed);
    EXPECT_EQ(copy(QStringLiteral(":0.0"), m_folder, false).claim(false).outcome, Outcome::running);
    EXPECT_EQ(copy(QStringLiteral(":1"), m_folder, false).claim(false).outcome, Outcome::claimed);
    EXPECT_EQ(copy(QStringLiteral(":0"), m_folder, false, QStringLiteral("/elsewhere")).claim(false).outcome,
        Outcome::claimed);
    // A launch on a bus still sees the copy off it, and leaves the name free again.
    LinuxRunningCopy &onBus = copy(QStringLiteral(":0"), m_folder);
    EXPECT_EQ(onBus.claim(false).outcome, Outcome::running);
    EXPECT_TRUE(testenv::waitUntil([&] { return !owned(onBus.busName()); }));

    // Something the running copy started outlives it: the lock goes with the copy all the same.
    testenv::ChildProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    quit(first);
    EXPECT_EQ(copy(QStringLiteral(":0"), m_folder, false).claim(false).outcome, Outcome::claimed);
    child.kill();
    child.waitForFinished();
}

// The session bus ends under the running copy and a new one starts: the copy owns its name
// there and answers on it, whether it started on the old bus or on none at all.
TEST_F(RunningCopyTest, TheRunningCopyOwnsItsNameAgainOnEveryBusThatComesBack)
{
    for (const bool startedOnBus : {true, false}) {
        SCOPED_TRACE(startedOnBus ? "started on a bus" : "started without one");
        const QString folder = testenv::freshDir(QStringLiteral("again"));
        LinuxRunningCopy &first = copy(QStringLiteral(":7"), folder, startedOnBus);
        FakeSessionBus &bus = lastBus();
        const QString formerName = lastConnection();
        ASSERT_EQ(first.claim(false).outcome, Outcome::claimed);
        int opened = 0;
        first.setOpenHandler([&opened] { ++opened; });
        if (startedOnBus) {
            ASSERT_TRUE(owned(first.busName()));
            // The bus ends, and with it every name its connections held.
            bus.goAway();
            QDBusConnection::disconnectFromBus(formerName);
            ASSERT_TRUE(testenv::waitUntil([&] { return !owned(first.busName()); }));
        }
        const QDBusConnection again = connection();
        bus.comeBack(again);
        ASSERT_TRUE(testenv::waitUntil([&] {
            return QDBusConnection::sessionBus().interface()->serviceOwner(first.busName()).value()
                == again.baseService();
        }));
        // A later launch finds it there, and hands over.
        EXPECT_EQ(copy(QStringLiteral(":7"), folder).claim(false).outcome, Outcome::handedOver);
        EXPECT_TRUE(testenv::waitUntil([&] { return opened == 1; }));
        quit(first);
    }
}

TEST_F(RunningCopyTest, SomethingStrangeWhereTheLockGoesNeitherHangsNorIsFollowed)
{
    struct Case
    {
        const char *what;
        std::function<void(const QString &path)> plant;
    };
    const QString elsewhere = testenv::freshDir(QStringLiteral("elsewhere")) + QStringLiteral("/target");
    const Case cases[] = {
        {"a FIFO", [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a link", [&](const QString &path) { ASSERT_TRUE(QFile::link(elsewhere, path)); }},
        {"a folder", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); }},
    };
    for (const Case &c : cases) {
        const QString folder = testenv::freshDir(QStringLiteral("planted"));
        LinuxRunningCopy &launch = copy(QStringLiteral(":3"), folder, false);
        c.plant(launch.lockPath());
        const RunningCopy::Claim claim = launch.claim(false);
        EXPECT_EQ(claim.outcome, Outcome::claimed) << c.what;
        EXPECT_TRUE(claim.detail.contains(QStringLiteral("no lock"))) << c.what << ": " << claim.detail.toStdString();
        EXPECT_FALSE(QFile::exists(elsewhere)) << c.what;
    }
}

TEST(RunningCopyOptions, TheLockGoesInTheRuntimeFolderElseTheDataFolderButNeverForTheDemo)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString data = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Velmora");
    SessionBus noBus {QDBusConnection(QString())};
    EXPECT_EQ(LinuxRunningCopy::Options::forThisSession(false, noBus).dataFolder, data);
    struct Case
    {
        const char *runtime;
        bool demo;
        QString folder;
    };
    const Case cases[] = {
        {runtime.constData(), false, QString::fromUtf8(runtime)},
        {runtime.constData(), true, QString::fromUtf8(runtime)},
        {"", false, data},
        {"", true, QString()},
        {"relative/runtime", false, data},
        {"/nonexistent/runtime", false, data},
    };
    for (const Case &c : cases) {
        qputenv("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(LinuxRunningCopy::Options::forThisSession(c.demo, noBus).lockFolder, c.folder)
            << "runtime '" << c.runtime << "', demo " << c.demo;
    }
    qputenv("XDG_RUNTIME_DIR", runtime);
}

} // namespace
