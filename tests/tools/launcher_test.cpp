// The launcher's row over a scripted source, and the Linux source over fixture desktop entries,
// favourites files and a stand-in gsettings.
#include "core/debug_log.h"
#include "platform/clock/clock.h"
#include "platform/launcher/fake_launcher_source.h"
#include "platform/launcher/linux_launcher_source.h"
#include "support/test_env.h"
#include "tools/demo_launcher_source.h"
#include "tools/launcher_model.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

DesktopApp app(const QString &name)
{
    return DesktopApp {QStringLiteral("/apps/%1.desktop").arg(name.toLower()), name, name.toLower()};
}

QStringList names(const QList<LauncherApp> &apps)
{
    QStringList out;
    for (const LauncherApp &a : apps)
        out << a.name;
    return out;
}

TEST(LauncherModel, FavouritesFirstRunningOnlyWhenThereAreNone)
{
    FakeLauncherSource source;
    source.favouriteApps
        = {app(QStringLiteral("Files")), app(QStringLiteral("Terminal")), app(QStringLiteral("Files"))};
    source.running = {app(QStringLiteral("Browser"))};
    LauncherModel model(source);
    EXPECT_EQ(names(model.apps()), (QStringList {QStringLiteral("Files"), QStringLiteral("Terminal")}))
        << "a duplicate keeps its first place; running apps are never added to favourites";
    EXPECT_EQ(model.apps().first().url, QUrl::fromLocalFile(QStringLiteral("/apps/files.desktop")));

    source.setFavourites({});
    EXPECT_EQ(names(model.apps()), (QStringList {QStringLiteral("Files"), QStringLiteral("Terminal")}))
        << "not started: no change followed";
    model.start();
    EXPECT_TRUE(source.started);
    EXPECT_EQ(names(model.apps()), QStringList {QStringLiteral("Browser")});
}

TEST(LauncherModel, WindowBurstsRebuildOnceAndOnlyChangesPublish)
{
    FakeLauncherSource source;
    LauncherModel model(source);
    model.start();
    QSignalSpy changed(&model, &LauncherModel::appsChanged);
    const int readsBefore = source.runningReads;
    for (int i = 0; i < 20; ++i)
        source.setRunning({app(QStringLiteral("Browser")), app(QStringLiteral("Editor"))});
    EXPECT_EQ(source.runningReads, readsBefore) << "nothing read while the burst lasts";
    ASSERT_TRUE(changed.wait(10'000));
    EXPECT_EQ(source.runningReads, readsBefore + 1);
    EXPECT_EQ(names(model.apps()), (QStringList {QStringLiteral("Browser"), QStringLiteral("Editor")}));

    model.reload();
    EXPECT_EQ(changed.size(), 1) << "the same row publishes nothing";
    source.running[1].name = QStringLiteral("Editor 2.1");
    model.reload();
    EXPECT_EQ(changed.size(), 2) << "a renamed entry does";
    EXPECT_EQ(model.apps().at(1).name, QStringLiteral("Editor 2.1")) << "dots stay in names";
}

TEST(LauncherModel, FailedOpenIsLoggedAndTheRowStays)
{
    static QStringList warnings;
    warnings.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &m) {
        if (type == QtWarningMsg)
            warnings << m;
    });
    FakeLauncherSource source;
    source.favouriteApps = {app(QStringLiteral("Files")), app(QStringLiteral("Broken"))};
    source.failing = {QStringLiteral("/apps/broken.desktop")};
    LauncherModel model(source);
    model.open(model.apps().at(0));
    model.open(model.apps().at(1));
    qInstallMessageHandler(previous);
    EXPECT_EQ(
        source.launched, (QStringList {QStringLiteral("/apps/files.desktop"), QStringLiteral("/apps/broken.desktop")}));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().startsWith(QStringLiteral("Launcher open failed: exited with status 1")));
    EXPECT_EQ(model.apps().size(), 2);
}

TEST(LauncherModel, AFailedOpenIsToldInOneLineNamingTheApp)
{
    FakeLauncherSource source;
    source.favouriteApps = {app(QStringLiteral("Files")), app(QStringLiteral("Broken"))};
    source.failing = {QStringLiteral("/apps/broken.desktop"), QStringLiteral("/apps/gone.desktop")};
    LauncherModel model(source);
    QSignalSpy failed(&model, &LauncherModel::openFailed);
    model.open(model.apps().at(0));
    EXPECT_EQ(failed.size(), 0);
    model.open(model.apps().at(1));
    source.failureCause.clear();
    model.open(LauncherApp {QStringLiteral("/apps/gone.desktop"), QStringLiteral("Gone"), {}, {}});
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed[0][0].toString(), QStringLiteral("Couldn't open Broken — nope isn't installed"));
    EXPECT_EQ(failed[1][0].toString(), QStringLiteral("Couldn't open gone")) << "no cause known, not in the row";
}

TEST(LauncherModel, DemoSourceShowsTheSamplesAndStartsNothing)
{
    const QString log = testenv::freshDir(QStringLiteral("launcher-log")) + QStringLiteral("/debug.log");
    DebugLog::configureForTesting(log);
    DemoLauncherSource source;
    LauncherModel model(source);
    model.start();
    QSignalSpy failed(&model, &LauncherModel::openFailed);
    model.open(model.apps().at(0));
    EXPECT_EQ(names(model.apps()),
        (QStringList {QStringLiteral("Files"), QStringLiteral("Web Browser"), QStringLiteral("Terminal"),
            QStringLiteral("Text Editor"), QStringLiteral("Calendar"), QStringLiteral("Music"),
            QStringLiteral("Settings")}))
        << "two pages in the dashboard";
    EXPECT_EQ(model.apps().at(0).iconName, QStringLiteral("system-file-manager"));
    EXPECT_EQ(failed.size(), 0) << "a sample starts as if it worked";
    DebugLog::flush();
    EXPECT_TRUE(testenv::readFile(log).contains("demo: would start Files"));
    DebugLog::configureForTesting(std::nullopt);
}

// A data folder of desktop entries, a config folder and a stand-in gsettings.
class LinuxSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_data = testenv::freshDir(QStringLiteral("data"));
        m_config = testenv::freshDir(QStringLiteral("config"));
        m_bin = testenv::freshDir(QStringLiteral("bin"));
        entry(QStringLiteral("org.example.Files"), "Name=Files\nName[de]=Dateien\nIcon=folder\n");
        entry(QStringLiteral("editor"), "Name=Editor 2.1\nIcon=/icons/editor.png\n");
        entry(QStringLiteral("kde/notes"), "Name=Notes\n"); // the id kde-notes
        entry(QStringLiteral("My App"), "Name=My App\n");
        entry(QStringLiteral("gone"), "Name=Gone\nHidden=true\n");
        entry(QStringLiteral("needs"), "Name=Needs\nTryExec=velmora-no-such-program\n");
        entry(QStringLiteral("shell"), "Name=Shell\nTryExec=sh\n");
        entry(QStringLiteral("broken"), "this is not a desktop entry at all\n\x01\x02");
    }

    void entry(const QString &relative, const char *body)
    {
        testenv::writeFile(m_data + QStringLiteral("/applications/") + relative + QStringLiteral(".desktop"),
            QByteArray("[Desktop Entry]\nType=Application\nExec=true\n") + body);
    }
    QString path(const QString &relative) const
    {
        return m_data + QStringLiteral("/applications/") + relative + QStringLiteral(".desktop");
    }
    // A gsettings that prints the given answer (or fails, as for a missing schema).
    QString gsettings(const QByteArray &answer, int exitCode = 0)
    {
        const QString script = m_bin + QStringLiteral("/gsettings");
        testenv::writeFile(script,
            "#!/bin/sh\necho \"$@\" >> " + (m_bin + QStringLiteral("/calls")).toUtf8() + "\ncat <<'EOF'\n" + answer
                + "\nEOF\nexit " + QByteArray::number(exitCode) + "\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        return script;
    }
    std::unique_ptr<LinuxLauncherSource> source(const QString &gsettingsPath, bool kdeFirst = false)
    {
        LinuxLauncherSource::Options o;
        o.dataDirs = {m_data};
        o.configDir = m_config;
        o.gsettings = gsettingsPath;
        o.kdeFirst = kdeFirst;
        return std::make_unique<LinuxLauncherSource>(Clock::system(), o);
    }
    static QStringList paths(const QList<DesktopApp> &apps)
    {
        QStringList out;
        for (const DesktopApp &a : apps)
            out << QFileInfo(a.path).fileName() + QLatin1Char('=') + a.name;
        return out;
    }

    QString m_data, m_config, m_bin;
};

TEST_F(LinuxSourceTest, GnomeFavouritesInOrderWithoutDeletedApps)
{
    auto s = source(gsettings("['editor.desktop', 'gone.desktop', 'missing.desktop', 'org.example.Files.desktop', "
                              "'needs.desktop', 'kde-notes.desktop', 'shell.desktop', 'broken.desktop']"));
    QSignalSpy changed(s.get(), &LauncherSource::favouritesChanged);
    s->start();
    ASSERT_TRUE(changed.wait(10'000));
    EXPECT_EQ(paths(s->favourites()),
        (QStringList {QStringLiteral("editor.desktop=Editor 2.1"), QStringLiteral("org.example.Files.desktop=Files"),
            QStringLiteral("notes.desktop=Notes"), QStringLiteral("shell.desktop=Shell")}));
    EXPECT_EQ(testenv::readFile(m_bin + QStringLiteral("/calls")), "get org.gnome.shell favorite-apps\n");

    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("de_AT")));
    const auto files = s->resolve(QStringLiteral("org.example.Files.desktop"));
    QLocale::setDefault(before);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->name, QStringLiteral("Dateien")) << "the language's name, without a country";
}

TEST_F(LinuxSourceTest, MissingSchemaOrToolFallsToKdeLaunchers)
{
    testenv::writeFile(m_config + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"),
        "[Containments][2][Applets][5][Configuration][General]\n"
        "launchers=applications:editor.desktop,file://"
            + m_data.toUtf8() + "/applications/My%20App.desktop,preferred://browser," + m_data.toUtf8()
            + "/applications/My%20App.desktop,applications:editor.desktop\n");
    for (const QString &tool : {gsettings("No such schema \xe2\x80\x9corg.gnome.shell\xe2\x80\x9d", 1),
             m_bin + QStringLiteral("/no-such-gsettings")}) {
        auto s = source(tool);
        QSignalSpy changed(s.get(), &LauncherSource::favouritesChanged);
        s->start();
        QTest::qWait(0);
        // Each plain or encoded spelling resolves to the file with a real space.
        EXPECT_EQ(paths(s->favourites()),
            (QStringList {QStringLiteral("editor.desktop=Editor 2.1"), QStringLiteral("My App.desktop=My App"),
                QStringLiteral("My App.desktop=My App"), QStringLiteral("editor.desktop=Editor 2.1")}))
            << tool.toStdString();
    }
    // The model keeps one of each.
    auto s = source(m_bin + QStringLiteral("/no-such-gsettings"));
    LauncherModel model(*s);
    EXPECT_EQ(names(model.apps()), (QStringList {QStringLiteral("Editor 2.1"), QStringLiteral("My App")}));
}

// A gsettings that never ends, deaf to polite signals, is stopped at the limit with one line;
// the next read asks again.
TEST_F(LinuxSourceTest, HangingGsettingsIsStoppedAndAskedAgainLater)
{
    static QStringList infos;
    infos.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &m) {
        if (type == QtInfoMsg && m.startsWith(QLatin1String("launcher:")))
            infos << m;
    });
    const QString script = m_bin + QStringLiteral("/gsettings");
    testenv::writeFile(script, "#!/bin/sh\ntrap '' TERM INT HUP\nwhile :; do sleep 1; done\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    LinuxLauncherSource::Options o;
    o.dataDirs = {m_data};
    o.configDir = m_config;
    o.gsettings = script;
    o.kdeFirst = false;
    // Long enough for the answering script below to start on a machine with every core busy.
    o.queryTimeoutMs = 3000;
    LinuxLauncherSource s(Clock::system(), o);
    s.start();
    EXPECT_TRUE(QTest::qWaitFor([] { return !infos.isEmpty(); }, 20'000));
    EXPECT_TRUE(s.favourites().isEmpty());

    gsettings("['editor.desktop']");
    QSignalSpy changed(&s, &LauncherSource::favouritesChanged);
    s.readGnomeFavourites();
    EXPECT_TRUE(changed.wait(10'000));
    qInstallMessageHandler(previous);
    EXPECT_EQ(paths(s.favourites()), (QStringList {QStringLiteral("editor.desktop=Editor 2.1")}));
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos.first(),
        QStringLiteral("launcher: %1 did not answer in time; GNOME favourites are not read").arg(script));
}

// A launch that fails says why when the entry tells: its program is missing, or it wants a
// terminal; a missing gio says so too.
TEST_F(LinuxSourceTest, AFailedLaunchNamesItsCause)
{
    testenv::writeFile(path(QStringLiteral("missing")),
        "[Desktop Entry]\nType=Application\nName=Missing\nExec=velmora-no-such-program %U\n");
    testenv::writeFile(path(QStringLiteral("quoted")),
        "[Desktop Entry]\nType=Application\nName=Quoted\nExec=\"/opt/no such/app\" --go\n");
    testenv::writeFile(
        path(QStringLiteral("console")), "[Desktop Entry]\nType=Application\nName=Console\nExec=sh\nTerminal=true\n");
    const QString failingGio = m_bin + QStringLiteral("/gio");
    testenv::writeFile(failingGio, "#!/bin/sh\nexit 2\n");
    QFile::setPermissions(failingGio, QFile::permissions(failingGio) | QFileDevice::ExeOwner);
    const struct
    {
        const char *entry;
        QString gio;
        QString cause;
    } cases[] = {
        {"missing", failingGio, QStringLiteral("velmora-no-such-program isn't installed")},
        {"quoted", failingGio, QStringLiteral("app isn't installed")},
        {"console", failingGio, QStringLiteral("no terminal to run it in")},
        {"shell", failingGio, QString()}, // nothing in the entry explains it
        {"shell", m_bin + QStringLiteral("/no-such-gio"), QStringLiteral("no-such-gio isn't installed")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        LinuxLauncherSource::Options o;
        o.dataDirs = {m_data};
        o.configDir = m_config;
        o.gsettings = m_bin + QStringLiteral("/no-such-gsettings");
        o.gio = c.gio;
        LinuxLauncherSource s(Clock::system(), o);
        QSignalSpy failed(&s, &LauncherSource::launchFailed);
        const auto app = s.resolve(QString::fromLatin1(c.entry) + QStringLiteral(".desktop"));
        ASSERT_TRUE(app);
        s.launch(*app);
        ASSERT_TRUE(failed.wait(10'000));
        EXPECT_EQ(failed[0][2].toString(), c.cause);
    }
}

TEST_F(LinuxSourceTest, KdeLaunchersFirstOnKde)
{
    testenv::writeFile(m_config + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"),
        "[General]\nlaunchers=applications:shell.desktop\n");
    auto s = source(gsettings("['editor.desktop']"), true);
    QSignalSpy changed(s.get(), &LauncherSource::favouritesChanged);
    s->start();
    ASSERT_TRUE(changed.wait(10'000));
    EXPECT_EQ(paths(s->favourites()), QStringList {QStringLiteral("shell.desktop=Shell")});
    auto g = source(gsettings("@as []"), true);
    EXPECT_EQ(paths(g->favourites()), QStringList {QStringLiteral("shell.desktop=Shell")});
}

TEST_F(LinuxSourceTest, ChangedFavouritesFileIsReadAgain)
{
    const QString appletsrc = m_config + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc");
    testenv::writeFile(appletsrc, "launchers=applications:shell.desktop\n");
    auto s = source(gsettings("@as []"));
    QSignalSpy changed(s.get(), &LauncherSource::favouritesChanged);
    s->start();
    ASSERT_TRUE(changed.wait(10'000));
    changed.clear();
    // Saved the way desktops save: a new file renamed over the old one.
    testenv::writeFile(appletsrc + QStringLiteral(".new"), "launchers=applications:editor.desktop\n");
    QFile::remove(appletsrc);
    QFile::rename(appletsrc + QStringLiteral(".new"), appletsrc);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return paths(s->favourites()) == QStringList {QStringLiteral("editor.desktop=Editor 2.1")}; }, 10'000));
    EXPECT_TRUE(changed.size() >= 1 || changed.wait(10'000));
}

TEST(LinuxLauncherParsing, GVariantStringArrays)
{
    EXPECT_EQ(LinuxLauncherSource::parseStringArray(QStringLiteral("@as []")), QStringList {});
    EXPECT_EQ(LinuxLauncherSource::parseStringArray(QStringLiteral("['a.desktop', \"b'c.desktop\", 'd\\'e.desktop']")),
        (QStringList {QStringLiteral("a.desktop"), QStringLiteral("b'c.desktop"), QStringLiteral("d'e.desktop")}));
}

TEST_F(LinuxSourceTest, LaunchFailureComesBack)
{
    LinuxLauncherSource::Options o;
    o.dataDirs = {m_data};
    o.configDir = m_config;
    o.gsettings = m_bin + QStringLiteral("/none");
    o.gio = m_bin + QStringLiteral("/no-such-gio");
    LinuxLauncherSource s(Clock::system(), o);
    QSignalSpy failed(&s, &LauncherSource::launchFailed);
    s.launch(DesktopApp {path(QStringLiteral("editor")), {}, {}});
    ASSERT_TRUE(failed.wait(10'000));
    EXPECT_EQ(failed.first().at(0).toString(), path(QStringLiteral("editor")));
}

} // namespace
