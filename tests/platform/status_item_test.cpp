// Tray items' values as they arrive over D-Bus: the protocol's shapes are read, and a value of
// any other shape reads as empty instead of aborting inside libdbus (as a structure read as the
// layout's integer did). The values travel over a private peer connection, so the readers get
// the demarshalled arguments a real item's answer gives.
#include "platform/tray/status_item.h"
#include "platform/tray/status_item_wire.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServer>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

struct Pair // (ii): another structure again
{
    int a = 0;
    int b = 0;
};
QDBusArgument &operator<<(QDBusArgument &a, const Pair &p)
{
    a.beginStructure();
    a << p.a << p.b;
    a.endStructure();
    return a;
}
const QDBusArgument &operator>>(const QDBusArgument &a, Pair &p)
{
    a.beginStructure();
    a >> p.a >> p.b;
    a.endStructure();
    return a;
}

} // namespace

Q_DECLARE_METATYPE(Pair)

using namespace StatusItemWire;

namespace {

// Sends a value to the other end of a peer connection and hands back what arrived there.
class PeerLoop final : public QDBusVirtualObject
{
public:
    PeerLoop()
        : m_server(QStringLiteral("unix:dir=") + testenv::freshDir(QStringLiteral("peer")))
    {
        QObject::connect(&m_server, &QDBusServer::newConnection, &m_server, [this](const QDBusConnection &c) {
            m_serverSide = c;
            m_serverSide.registerVirtualObject(QStringLiteral("/peer"), this);
        });
        m_client = QDBusConnection::connectToPeer(m_server.address(), QStringLiteral("status-item-test"));
        m_ready = QTest::qWaitFor([this] { return m_serverSide.isConnected(); }, 10000);
    }
    ~PeerLoop() override { QDBusConnection::disconnectFromPeer(QStringLiteral("status-item-test")); }
    [[nodiscard]] bool ready() const { return m_ready; }

    QVariant echo(const QVariant &value)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString(), QStringLiteral("/peer"), QStringLiteral("org.velmora.Test"), QStringLiteral("Take"));
        call << value;
        m_received.reset();
        const QDBusPendingCall pending = m_client.asyncCall(call, 10000);
        if (!QTest::qWaitFor([this] { return m_received.has_value(); }, 10000))
            ADD_FAILURE() << "the value never arrived";
        return m_received.value_or(QVariant());
    }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        m_received = message.arguments().value(0);
        connection.send(message.createReply());
        return true;
    }

private:
    QDBusServer m_server;
    QDBusConnection m_client {QString()};
    QDBusConnection m_serverSide {QString()};
    std::optional<QVariant> m_received;
    bool m_ready = false;
};

class StatusItemValues : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        StatusItemWire::registerTypes();
        qDBusRegisterMetaType<Pair>();
        qDBusRegisterMetaType<QList<Pair>>();
    }
    void SetUp() override { ASSERT_TRUE(peer.ready()); }
    PeerLoop peer;
};

TEST_F(StatusItemValues, PropertiesOfAnotherShapeReadAsEmpty)
{
    struct Case
    {
        const char *name;
        QVariant pixmap;
        QVariant toolTip;
        int pixmaps;
        QString tooltip;
    };
    const QByteArray four(2 * 2 * 4, '\x7f');
    const Case cases[] = {
        {"protocol shapes; the picture whose size does not match its data is dropped",
            QVariant::fromValue(QList<Pixels> {{2, 2, four}, {3, 3, four}}),
            QVariant::fromValue(Odd {QStringLiteral("not a tooltip"), 1}), 1, QString()},
        {"pictures as plain integers", QVariant::fromValue(QList<int> {1, 2, 3}), QVariant(), 0, QString()},
        {"pictures as pairs", QVariant::fromValue(QList<Pair> {{2, 2}}), QVariant(), 0, QString()},
        {"one picture, not a list", QVariant::fromValue(Pixels {2, 2, four}), QVariant(), 0, QString()},
        {"tooltip of another structure", QVariant(), QVariant::fromValue(Pair {1, 2}), 0, QString()},
    };
    for (const Case &c : cases) {
        QVariantMap props {{QStringLiteral("Id"), QStringLiteral("app")}};
        if (c.pixmap.isValid())
            props.insert(QStringLiteral("IconPixmap"), c.pixmap);
        if (c.toolTip.isValid())
            props.insert(QStringLiteral("ToolTip"), c.toolTip);
        const QVariant arrived = peer.echo(props);
        ASSERT_TRUE(arrived.canConvert<QDBusArgument>()) << c.name;
        const StatusItem item = StatusItems::readItem(
            {QStringLiteral(":1.5"), QStringLiteral("/StatusNotifierItem")}, qdbus_cast<QVariantMap>(arrived));
        EXPECT_EQ(item.id, QStringLiteral("app")) << c.name;
        EXPECT_EQ(item.pixmaps.size(), c.pixmaps) << c.name;
        EXPECT_EQ(item.tooltip, c.tooltip) << c.name;
    }
}

// Entries of the watcher's list, and the menu property, that no call can be addressed to.
TEST(StatusItemAddress, OnlyAddressesACallCanGoToAreKept)
{
    struct Case
    {
        QString entry;
        QString service; // empty: left out
        QString path;
    };
    const Case cases[] = {
        {QStringLiteral("org.kde.StatusNotifierItem-1-1/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem-1-1"), QStringLiteral("/StatusNotifierItem")},
        {QStringLiteral(":1.42/org/ayatana/NotificationItem/app"), QStringLiteral(":1.42"),
            QStringLiteral("/org/ayatana/NotificationItem/app")},
        {QStringLiteral("org.example.App"), QStringLiteral("org.example.App"), QStringLiteral("/StatusNotifierItem")},
        {QStringLiteral("nope/StatusNotifierItem"), {}, {}},
        {QStringLiteral("nope"), {}, {}},
        {QStringLiteral("/org/ayatana/NotificationItem/app"), {}, {}},
        {QStringLiteral("org.example.App/bad-path"), {}, {}},
        {QStringLiteral("org.example.App//x"), {}, {}},
        {QString(), {}, {}},
    };
    for (const Case &c : cases) {
        const auto address = StatusItems::parseAddress(c.entry);
        ASSERT_EQ(address.has_value(), !c.service.isEmpty()) << c.entry.toStdString();
        if (!address)
            continue;
        EXPECT_EQ(address->service, c.service);
        EXPECT_EQ(address->path, c.path);
    }

    const StatusItems::Address at {QStringLiteral(":1.5"), QStringLiteral("/StatusNotifierItem")};
    const std::pair<QVariant, QString> menus[] = {
        {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/MenuBar"))), QStringLiteral("/MenuBar")},
        {QStringLiteral("/Menu"), QStringLiteral("/Menu")},
        {QStringLiteral("not a path"), QString()},
        {QStringLiteral("/Menu/"), QString()},
        {QStringLiteral("/"), QString()},
    };
    for (const auto &[menu, path] : menus)
        EXPECT_EQ(StatusItems::readItem(at, {{QStringLiteral("Menu"), menu}}).menuPath, path)
            << menu.toString().toStdString();
}

TEST_F(StatusItemValues, AMenuLayoutOfAnotherShapeIsNoMenu)
{
    for (const QVariant &odd : {QVariant::fromValue(Odd {QStringLiteral("File"), 3}), QVariant::fromValue(Pair {0, 1}),
             QVariant::fromValue(QList<int> {0, 1})}) {
        const QVariant arrived = peer.echo(odd);
        ASSERT_TRUE(arrived.canConvert<QDBusArgument>());
        const QDBusArgument argument = arrived.value<QDBusArgument>();
        EXPECT_FALSE(StatusItems::isLayout(argument)) << argument.currentSignature().toStdString();
        EXPECT_EQ(StatusItems::readLayout(argument).id, -1);
    }

    // A child of another shape among good ones is left out; the good ones stay.
    const Layout open {1, {{QStringLiteral("label"), QStringLiteral("_Open")}}, {}};
    const Layout root {0, {},
        {QDBusVariant(QVariant::fromValue(open)), QDBusVariant(QVariant::fromValue(Odd {QStringLiteral("x"), 2})),
            QDBusVariant(QStringLiteral("plain text"))}};
    const QVariant arrived = peer.echo(QVariant::fromValue(root));
    const StatusMenuEntry menu = StatusItems::readLayout(arrived.value<QDBusArgument>());
    ASSERT_EQ(menu.children.size(), 1);
    EXPECT_EQ(menu.children.first().id, 1);
    EXPECT_EQ(menu.children.first().label, QStringLiteral("&Open"));
}

} // namespace
