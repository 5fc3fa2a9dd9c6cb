// The app's own status-notifier item on a private session bus (run under dbus-run-session), as a
// host sees it: registered with a stand-in watcher (python3-dbusmock), described by its
// properties, its menu read, opened and clicked through com.canonical.dbusmenu, and a bus that
// comes back.
#include "platform/dbus/fake_session_bus.h"
#include "platform/tray/status_item.h"
#include "platform/tray/status_notifier_icon.h"
#include "support/child_process.h"
#include "support/dbusmock.h"

#include <QAction>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// The watcher, with the registration method a host's watcher has.
class MockWatcher
{
public:
    MockWatcher()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                QStringLiteral(PLATFORM_TEST_DIR "/status_notifier_watcher.py")});
        auto *bus = QDBusConnection::sessionBus().interface();
        m_ok = QTest::qWaitFor([bus] { return bus->isServiceRegistered(kWatcher).value(); }, 10000);
        QDBusMessage add = QDBusMessage::createMethodCall(
            kWatcher, kWatcherPath, testenv::kDbusMockInterface, QStringLiteral("AddMethod"));
        add << kWatcher << QStringLiteral("RegisterStatusNotifierItem") << QStringLiteral("s") << QString()
            << QString();
        m_ok = m_ok && QDBusConnection::sessionBus().call(add).type() == QDBusMessage::ReplyMessage;
    }
    ~MockWatcher()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] QStringList registered() const
    {
        QStringList out;
        for (const QVariantList &args :
            testenv::dbusmockCalls(kWatcher, kWatcherPath, QStringLiteral("RegisterStatusNotifierItem")))
            out << args.value(0).toString();
        return out;
    }

private:
    testenv::ChildProcess m_process;
    bool m_ok = false;
};

// A host on a connection of its own: the item answers on the app's, so a call waits for the
// answer while events run.
class Host
{
public:
    Host()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("test-host")))
    { }
    ~Host() { QDBusConnection::disconnectFromBus(QStringLiteral("test-host")); }

    QDBusMessage call(const QString &service, const QString &path, const QString &interface, const QString &method,
        const QVariantList &args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
        m.setArguments(args);
        QDBusPendingCallWatcher watcher(m_bus.asyncCall(m, 5000));
        if (!QTest::qWaitFor([&] { return watcher.isFinished(); }, 6000))
            return {};
        return watcher.reply();
    }

private:
    QDBusConnection m_bus;
};

QIcon redSquare()
{
    QPixmap pixmap(22, 22);
    pixmap.fill(QColor(255, 0, 0));
    return QIcon(pixmap);
}

} // namespace

TEST(StatusNotifierIcon, RegistersDescribesItselfAndServesItsMenu)
{
    MockWatcher watcher;
    ASSERT_TRUE(watcher.ok());
    SessionBus session(QDBusConnection::sessionBus());
    QMenu menu;
    QAction *open = menu.addAction(QStringLiteral("Open notch"));
    menu.addSeparator();
    QAction *updates = menu.addAction(QStringLiteral("Check for Updates…"));
    updates->setEnabled(false);
    bool updatesAvailable = false;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] { updates->setEnabled(updatesAvailable); });
    QAction *quit = menu.addAction(QStringLiteral("&Quit Velmora"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QSignalSpy quitChosen(quit, &QAction::triggered);
    QSignalSpy openChosen(open, &QAction::triggered);

    const QString themes = QStringLiteral("/opt/velmora/share/icons");
    auto icon = std::make_unique<StatusNotifierIcon>(session, redSquare(), QStringLiteral("Velmora"), &menu, themes);
    QSignalSpy taps(icon.get(), &TrayIcon::tapped);
    const QString service = icon->serviceName();
    EXPECT_TRUE(service.startsWith(QStringLiteral("org.kde.StatusNotifierItem-"))) << service.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.registered().contains(service); }, 5000))
        << watcher.registered().join(u' ').toStdString();
    EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(service).value());

    // Its properties, as the app's own reader of other items reads them.
    Host host;
    const QDBusMessage all
        = host.call(service, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("GetAll"), {QStringLiteral("org.kde.StatusNotifierItem")});
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    const StatusItem item = StatusItems::readItem(
        {service, QStringLiteral("/StatusNotifierItem")}, qdbus_cast<QVariantMap>(all.arguments().value(0)));
    EXPECT_EQ(item.title, QStringLiteral("Velmora"));
    EXPECT_EQ(item.tooltip, QStringLiteral("Velmora"));
    EXPECT_EQ(item.status, QStringLiteral("Active"));
    EXPECT_EQ(item.menuPath, QStringLiteral("/MenuBar"));
    EXPECT_FALSE(item.itemIsMenu);
    // The pictures are the icon's, in network byte order: a red square is A R G B = ff ff 00 00.
    const auto picture = std::find_if(item.pixmaps.cbegin(), item.pixmaps.cend(),
        [](const StatusItemPixels &p) { return p.width == 22 && p.height == 22; });
    ASSERT_NE(picture, item.pixmaps.cend()) << item.pixmaps.size() << " pictures, none of 22 px";
    EXPECT_EQ(picture->argb.left(4), QByteArray::fromHex("ffff0000"));
    const auto itemProperty = [&](const QString &name) {
        return host
            .call(service, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"), {QStringLiteral("org.kde.StatusNotifierItem"), name})
            .arguments()
            .value(0)
            .value<QDBusVariant>()
            .variant();
    };
    EXPECT_EQ(itemProperty(QStringLiteral("Id")).toString(), QCoreApplication::applicationName());
    // A host that draws by name looks in the app's own folder of themes too.
    EXPECT_EQ(itemProperty(QStringLiteral("IconThemePath")).toString(), themes);

    // Hosts and tools that type their calls by the object's description find both interfaces.
    const QString described
        = host.call(service, QStringLiteral("/StatusNotifierItem"),
                  QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"))
              .arguments()
              .value(0)
              .toString();
    EXPECT_TRUE(described.contains(QStringLiteral("<interface name=\"org.kde.StatusNotifierItem\">")));
    EXPECT_TRUE(host.call(service, item.menuPath, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                        QStringLiteral("Introspect"))
                    .arguments()
                    .value(0)
                    .toString()
                    .contains(QStringLiteral("name=\"GetLayout\"")));

    // The menu's layout, opened and clicked as a host does.
    const auto layout = [&] {
        const QDBusMessage reply = host.call(service, item.menuPath, QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("GetLayout"), {0, -1, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return StatusItems::readLayout(reply.arguments().value(1).value<QDBusArgument>());
    };
    StatusMenuEntry root = layout();
    ASSERT_EQ(root.children.size(), 4);
    EXPECT_EQ(root.children[0].label, QStringLiteral("Open notch"));
    EXPECT_TRUE(root.children[1].separator);
    EXPECT_EQ(root.children[2].label, QStringLiteral("Check for Updates…"));
    EXPECT_FALSE(root.children[2].enabled);
    EXPECT_EQ(root.children[3].label, QStringLiteral("&Quit Velmora")) << "the mnemonic travels";
    // The shortcut the app's own menu shows, as the host shows it beside the label; none where the
    // action has none.
    const auto shortcut = [&](int id) {
        const QDBusMessage reply = host.call(service, item.menuPath, QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("GetProperty"), {id, QStringLiteral("shortcut")});
        return reply.type() == QDBusMessage::ReplyMessage
            ? qdbus_cast<QList<QStringList>>(reply.arguments().value(0).value<QDBusVariant>().variant())
            : QList<QStringList> {{QStringLiteral("none")}};
    };
    EXPECT_EQ(shortcut(root.children[3].id), (QList<QStringList> {{QStringLiteral("Control"), QStringLiteral("q")}}));
    EXPECT_EQ(shortcut(root.children[0].id), (QList<QStringList> {{QStringLiteral("none")}}));

    const auto aboutToShow = [&] {
        return host
            .call(service, item.menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("AboutToShow"), {0})
            .arguments()
            .value(0)
            .toBool();
    };
    EXPECT_FALSE(aboutToShow()) << "nothing changed";
    updatesAvailable = true;
    EXPECT_TRUE(aboutToShow()) << "the menu's own preparation enabled an entry";
    EXPECT_TRUE(layout().children[2].enabled);

    host.call(service, item.menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
        {root.children[3].id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(QTest::qWaitFor([&] { return quitChosen.size() == 1; }, 2000));
    EXPECT_EQ(openChosen.size(), 0);
    host.call(service, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
        QStringLiteral("Activate"), {10, 10});
    EXPECT_TRUE(QTest::qWaitFor([&] { return taps.size() == 1; }, 2000));
    const QDBusMessage unknown = host.call(service, item.menuPath, QStringLiteral("com.canonical.dbusmenu"),
        QStringLiteral("GetLayout"), {99, -1, QStringList()});
    EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage) << "no entry 99";

    // Gone with the item: the watcher drops what has no name.
    icon.reset();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(service).value(); }, 5000));
}

// A bus that comes back (here: another connection to the same bus) has the item exported and
// registered again, under its name, without the item being made again.
TEST(StatusNotifierIcon, RegistersAgainOnABusThatCameBack)
{
    MockWatcher watcher;
    ASSERT_TRUE(watcher.ok());
    FakeSessionBus session(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("first")));
    QMenu menu;
    menu.addAction(QStringLiteral("Open notch"));
    StatusNotifierIcon icon(session, redSquare(), QStringLiteral("Velmora"), &menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.registered().size() == 1; }, 5000));

    session.goAway();
    QDBusConnection::disconnectFromBus(QStringLiteral("first"));
    session.comeBack(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.registered().size() == 2; }, 5000));
    EXPECT_EQ(watcher.registered().last(), icon.serviceName());
    Host host;
    const QDBusMessage title = host.call(icon.serviceName(), QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Title")});
    EXPECT_EQ(title.arguments().value(0).value<QDBusVariant>().variant().toString(), QStringLiteral("Velmora"));
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
}

// Shortcuts as the menu interface names their keys: the modifiers, then the key's keysym name, one
// list per key of the sequence; a key without such a name gives none rather than a wrong one.
TEST(StatusNotifierIcon, ShortcutsAreNamedAsKeysyms)
{
    struct Case
    {
        QKeySequence sequence;
        QList<QStringList> keys;
    };
    const Case cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Comma), {{QStringLiteral("Control"), QStringLiteral("comma")}}},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), {{QStringLiteral("Control"), QStringLiteral("q")}}},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5),
            {{QStringLiteral("Control"), QStringLiteral("Shift"), QStringLiteral("F5")}}},
        {QKeySequence(Qt::META | Qt::ALT | Qt::Key_Space),
            {{QStringLiteral("Alt"), QStringLiteral("Super"), QStringLiteral("space")}}},
        {QKeySequence(Qt::CTRL | Qt::Key_K, Qt::CTRL | Qt::Key_7),
            {{QStringLiteral("Control"), QStringLiteral("k")}, {QStringLiteral("Control"), QStringLiteral("7")}}},
        {QKeySequence(Qt::CTRL | Qt::Key_Eacute), {}},
        {QKeySequence(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StatusNotifierIcon::shortcutKeys(c.sequence), c.keys) << c.sequence.toString().toStdString();
}
