// The Linux desktop opener on a private session bus (run under dbus-run-session): a stand-in file
// manager from python-dbusmock, a stand-in xdg-open on PATH that writes down what it was given,
// and desktop entries whose Exec line leaves a marker file.
#include "platform/dbus/session_bus.h"
#include "platform/desktop/linux_desktop_opener.h"
#include "support/child_process.h"
#include "support/dbusmock.h"
#include "support/silent_bus_name.h"
#include "support/test_env.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

using testenv::waitUntil;

bool onBus(const QString &name)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

// A file manager that answers ShowItems and logs each call.
class MockFileManager
{
public:
    MockFileManager()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), kService, kPath, kService});
        m_ok = waitUntil([] { return onBus(kService); }, 10000);
        if (!m_ok)
            return;
        QDBusMessage add
            = QDBusMessage::createMethodCall(kService, kPath, testenv::kDbusMockInterface, QStringLiteral("AddMethod"));
        add << kService << QStringLiteral("ShowItems") << QStringLiteral("ass") << QString() << QString();
        m_ok = QDBusConnection::sessionBus().call(add).type() == QDBusMessage::ReplyMessage;
    }
    ~MockFileManager()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
        waitUntil([] { return !onBus(kService); });
    }
    [[nodiscard]] bool ok() const { return m_ok; }

    // The arguments of each ShowItems call: the URI list, then the startup id.
    QList<QVariantList> showItemsCalls() const
    {
        return testenv::dbusmockCalls(kService, kPath, QStringLiteral("ShowItems"));
    }

private:
    testenv::ChildProcess m_process;
    bool m_ok = false;
};

class LinuxDesktopOpenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        m_dir = testenv::freshDir(QStringLiteral("desktop"));
        m_opened = m_dir + QStringLiteral("/xdg-open.log");
        const QString bin = m_dir + QStringLiteral("/bin");
        QDir().mkpath(bin);
        const QString script = bin + QStringLiteral("/xdg-open");
        testenv::writeFile(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(m_opened).toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_mailed = m_dir + QStringLiteral("/xdg-email.log");
        const QString mail = bin + QStringLiteral("/xdg-email");
        testenv::writeFile(
            mail, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" end >> '%1'\n").arg(m_mailed).toUtf8());
        QFile::setPermissions(mail, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_path = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8() + ':' + m_path);
    }
    void TearDown() override { qputenv("PATH", m_path); }

    // What the stand-in xdg-open was handed, one argument per line, once it has run.
    QStringList opened(int expected)
    {
        waitUntil([&] { return testenv::readFile(m_opened).count('\n') >= expected; });
        return QString::fromUtf8(testenv::readFile(m_opened)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString file(const QString &name)
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        testenv::writeFile(path, "x");
        return path;
    }
    // A desktop entry whose Exec line writes the marker file.
    QString entry(const QString &folder, const QString &id, const QString &marker)
    {
        const QString path = folder + QLatin1Char('/') + id + QStringLiteral(".desktop");
        testenv::writeFile(path,
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Marker\nExec=sh -c \"echo launched > %1\"\n")
                .arg(marker)
                .toUtf8());
        return path;
    }

    SessionBus bus {QDBusConnection::sessionBus()};
    LinuxDesktopOpener opener {bus};
    QString m_dir;
    QString m_opened;
    QString m_mailed;
    QByteArray m_path;
};

TEST_F(LinuxDesktopOpenerTest, RevealAsksTheFileManagerForTheFilesUris)
{
    MockFileManager manager;
    ASSERT_TRUE(manager.ok());
    QSignalSpy failed(&opener, &DesktopOpener::failed);
    const QString a = file(QStringLiteral("a log.jsonl"));
    const QString b = file(QStringLiteral("b.jsonl"));
    opener.revealFiles({a, b});
    ASSERT_TRUE(waitUntil([&] { return !manager.showItemsCalls().isEmpty(); }));
    const QVariantList call = manager.showItemsCalls().first();
    ASSERT_EQ(call.size(), 2);
    EXPECT_EQ(testenv::dbusmockStrings(call.at(0)),
        (QStringList {QStringLiteral("file://") + QString(a).replace(QLatin1Char(' '), QStringLiteral("%20")),
            QStringLiteral("file://") + b}));
    EXPECT_EQ(call.at(1).toString(), QString());
    // The answer has come back: no folder was opened on the side, nothing failed.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_TRUE(opened(0).isEmpty());
    EXPECT_TRUE(failed.isEmpty());
}

TEST_F(LinuxDesktopOpenerTest, WithoutAFileManagerRevealOpensTheFolderOnce)
{
    ASSERT_FALSE(onBus(kService));
    const QString a = file(QStringLiteral("a.jsonl"));
    const QString b = file(QStringLiteral("b.jsonl"));
    opener.revealFiles({a, b});
    EXPECT_EQ(opened(1), QStringList {QStringLiteral("file://") + m_dir});
}

// A file manager that owns its name but never answers: given up at the limit with one line,
// and the folder opens instead.
TEST_F(LinuxDesktopOpenerTest, AFileManagerThatNeverAnswersFallsBackToTheFolder)
{
    testenv::ChildProcess silent;
    ASSERT_TRUE(testenv::startSilentOwner(silent, kService));
    ASSERT_TRUE(onBus(kService));
    LinuxDesktopOpener impatient(bus, nullptr, 300);
    QSignalSpy failed(&impatient, &DesktopOpener::failed);
    impatient.revealFiles({file(QStringLiteral("a.jsonl"))});
    EXPECT_EQ(opened(1), QStringList {QStringLiteral("file://") + m_dir});
    silent.kill();
    silent.waitForFinished(5000);
    waitUntil([] { return !onBus(kService); });
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().first().toString(),
        QStringLiteral("desktop: the file manager did not show the files (no answer); opening their folder"));
}

TEST_F(LinuxDesktopOpenerTest, AddressesAndFilesGoToXdgOpen)
{
    QSignalSpy failed(&opener, &DesktopOpener::failed);
    const QString a = file(QStringLiteral("notes.txt"));
    opener.openUrl(QUrl(QStringLiteral("mailto:support@example.com?subject=Hello%20there")));
    opened(1);
    opener.openFile(a);
    EXPECT_EQ(opened(2),
        (QStringList {
            QStringLiteral("mailto:support@example.com?subject=Hello%20there"), QStringLiteral("file://") + a}));
    EXPECT_TRUE(failed.isEmpty());

    // What cannot be opened is reported, and nothing is started for it.
    opener.openFile(m_dir + QStringLiteral("/missing.txt"));
    opener.openUrl(QUrl());
    ASSERT_EQ(failed.size(), 2);
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(QStringLiteral("missing.txt")));
    EXPECT_EQ(opened(2).size(), 2);
}

// A failure names what could not be opened without quoting it: a mail link holds a whole message
// and a web address may hold a token, and failures go to the debug log.
TEST_F(LinuxDesktopOpenerTest, AFailureNeverQuotesWhatTheAddressCarries)
{
    const QString secret = QStringLiteral("secret");
    const QString huge = QString(200 * 1024, u'x'); // beyond what one program argument may hold
    struct Case
    {
        const char *name;
        QUrl url;
        bool noPrograms;
        QString says;
    };
    const Case cases[] = {
        {"huge mail link", QUrl(QStringLiteral("mailto:support@example.com?body=") + secret + huge), false,
            QStringLiteral("a mail link of ")},
        {"no xdg-open", QUrl(QStringLiteral("mailto:support@example.com?body=") + secret), true,
            QStringLiteral("a mail link of 38 bytes")},
        {"web address", QUrl(QStringLiteral("https://user:pw@example.com/reset?token=") + secret), true,
            QStringLiteral("an address on https://example.com of ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.noPrograms)
            qputenv("PATH", QFile::encodeName(testenv::freshDir(QStringLiteral("empty-path"))));
        QSignalSpy failed(&opener, &DesktopOpener::failed);
        opener.openUrl(c.url);
        qputenv("PATH", m_dir.toUtf8() + "/bin:" + m_path);
        ASSERT_TRUE(waitUntil([&] { return failed.size() == 1; }, 10000));
        const QString message = failed.first().first().toString();
        EXPECT_TRUE(message.contains(c.says)) << qPrintable(message);
        EXPECT_FALSE(message.contains(secret)) << qPrintable(message.left(300));
        EXPECT_LT(message.size(), 200);
    }
}

// No application for mail links or folders: the handler's lines stay off the terminal, each
// failed opening is reported, and each kind is said once, in one line.
TEST_F(LinuxDesktopOpenerTest, AMissingHandlerIsSaidOnceAndItsOutputKeptFromTheTerminal)
{
    const QString script = m_dir + QStringLiteral("/bin/xdg-open");
    testenv::writeFile(script,
        "#!/bin/sh\nfor b in www-browser links2 elinks lynx w3m; do echo \"xdg-open: $b: not found\" >&2; done\n"
        "echo \"xdg-open: no method available for opening '$1'\"\nexit 3\n");
    QStringList warnings;
    LinuxDesktopOpener quiet(
        bus, nullptr, LinuxDesktopOpener::kRevealTimeoutMs, [&](const QString &line) { warnings << line; });
    QSignalSpy failed(&quiet, &DesktopOpener::failed);

    const QString errors = m_dir + QStringLiteral("/stderr.txt");
    std::fflush(stderr);
    const int savedErr = ::dup(2);
    const int errFile = ::open(QFile::encodeName(errors).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(errFile, 0);
    ::dup2(errFile, 2);
    ::close(errFile);
    const QString secret = QStringLiteral("secret");
    quiet.openUrl(QUrl(QStringLiteral("mailto:support@example.com?body=") + secret));
    quiet.openUrl(QUrl(QStringLiteral("mailto:support@example.com")));
    quiet.openFile(m_dir);
    const bool allFailed = waitUntil([&] { return failed.size() == 3; }, 10000);
    std::fflush(stderr);
    ::dup2(savedErr, 2);
    ::close(savedErr);

    ASSERT_TRUE(allFailed) << failed.size();
    // In the order the programs end; a mail link is named by its size alone.
    QStringList messages;
    for (const QList<QVariant> &f : failed)
        messages << f.at(0).toString();
    messages.sort();
    ASSERT_EQ(messages.size(), 3);
    // A folder's failure quotes the handler's last line; a mail link's never does.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("desktop: no application opens ") + m_dir + QStringLiteral(": ")))
        << qPrintable(messages[0]);
    EXPECT_EQ(messages.mid(1),
        (QStringList {QStringLiteral("desktop: no application opens a mail link of 26 bytes"),
            QStringLiteral("desktop: no application opens a mail link of 38 bytes")}))
        << qPrintable(messages.join(QLatin1Char('\n')));
    warnings.sort();
    EXPECT_EQ(warnings,
        (QStringList {QStringLiteral("desktop: no application is set to open folders"),
            QStringLiteral("desktop: no application is set to open mail links")}));
    EXPECT_EQ(testenv::readFile(errors), QByteArray());
}

TEST_F(LinuxDesktopOpenerTest, LaunchRunsTheEntryByIdOrByPath)
{
    QSignalSpy failed(&opener, &DesktopOpener::failed);
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    const QString byId = m_dir + QStringLiteral("/by-id");
    entry(applications, QStringLiteral("org.example.Marker"), byId);
    opener.launchDesktopEntry(QStringLiteral("org.example.Marker"));
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(byId); }, 10000)) << "entry found by its id never ran";

    const QString byPath = m_dir + QStringLiteral("/by-path");
    opener.launchDesktopEntry(entry(m_dir, QStringLiteral("elsewhere"), byPath));
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(byPath); }, 10000)) << "entry given by path never ran";
    EXPECT_TRUE(failed.isEmpty());

    opener.launchDesktopEntry(QStringLiteral("org.example.NotInstalled"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().first().toString().contains(QStringLiteral("org.example.NotInstalled")));
}

TEST_F(LinuxDesktopOpenerTest, MailGoesToXdgEmailWithItsAttachments)
{
    QSignalSpy failed(&opener, &DesktopOpener::failed);
    const QString card = file(QStringLiteral("Velmora cursor 1.2 km.png"));
    opener.composeEmail(QStringLiteral("My cursor"), QStringLiteral("It went far -- really"), {card});
    ASSERT_TRUE(waitUntil([&] { return testenv::readFile(m_mailed).contains("end\n"); }, 10000));
    EXPECT_EQ(QString::fromUtf8(testenv::readFile(m_mailed)).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        (QStringList {QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("My cursor"),
            QStringLiteral("--body"), QStringLiteral("It went far -- really"), QStringLiteral("--attach"), card,
            QStringLiteral("end")}));
    EXPECT_TRUE(failed.isEmpty());

    // A vanished attachment is reported and no mail program is started for it.
    opener.composeEmail(QStringLiteral("x"), QString(), {m_dir + QStringLiteral("/gone.png")});
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().first().toString().contains(QStringLiteral("gone.png")));
}

} // namespace
