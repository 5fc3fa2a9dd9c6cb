// Names and paths other programs hand over: a call built to a malformed one makes libdbus abort
// the process (a one-element name such as "nope" gets past Qt's own check).
#include "platform/dbus/peer_address.h"

#include <gtest/gtest.h>

namespace {

struct NameCase
{
    QString text;
    bool valid;
};

TEST(PeerAddress, BusNamesFollowTheBusRules)
{
    const NameCase cases[] = {
        {QStringLiteral("org.kde.StatusNotifierItem-9001-1"), true},
        {QStringLiteral(":1.42"), true},
        {QStringLiteral(":1.42.7"), true},
        {QStringLiteral("org.mpris.MediaPlayer2.vlc.instance4711"), true},
        {QStringLiteral("_a.-b"), true},
        {QStringLiteral("a.b") + QString(252, QLatin1Char('c')), true}, // 255 characters
        {QStringLiteral("a.b") + QString(253, QLatin1Char('c')), false},
        {QString(), false},
        {QStringLiteral("nope"), false},
        {QStringLiteral(":1"), false},
        {QStringLiteral(":"), false},
        {QStringLiteral(".org.example"), false},
        {QStringLiteral("org.example."), false},
        {QStringLiteral("org..example"), false},
        {QStringLiteral("1org.example"), false},
        {QStringLiteral("org.2example"), false},
        {QStringLiteral("org.example/Item"), false},
        {QStringLiteral("org.ex ample"), false},
        {QStringLiteral("org.exämple"), false},
        {QStringLiteral("org.example:1"), false},
        {QStringLiteral("org.example") + QChar(0), false},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(PeerAddress::isBusName(c.text), c.valid) << c.text.left(40).toStdString();
}

TEST(PeerAddress, ObjectPathsFollowTheBusRules)
{
    const NameCase cases[] = {
        {QStringLiteral("/"), true},
        {QStringLiteral("/StatusNotifierItem"), true},
        {QStringLiteral("/org/ayatana/NotificationItem/app_2"), true},
        {QString(), false},
        {QStringLiteral("nope"), false},
        {QStringLiteral("Menu/x"), false},
        {QStringLiteral("//"), false},
        {QStringLiteral("/Menu/"), false},
        {QStringLiteral("/a//b"), false},
        {QStringLiteral("/a-b"), false},
        {QStringLiteral("/a.b"), false},
        {QStringLiteral("/ä"), false},
        {QStringLiteral("/a b"), false},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(PeerAddress::isObjectPath(c.text), c.valid) << c.text.toStdString();
}

TEST(PeerAddress, NoCallIsBuiltToAMalformedAddress)
{
    const QString iface = QStringLiteral("org.kde.StatusNotifierItem");
    const QString method = QStringLiteral("Activate");
    const auto good
        = PeerAddress::methodCall(QStringLiteral(":1.5"), QStringLiteral("/StatusNotifierItem"), iface, method);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->service(), QStringLiteral(":1.5"));
    EXPECT_EQ(good->path(), QStringLiteral("/StatusNotifierItem"));
    EXPECT_FALSE(PeerAddress::methodCall(QStringLiteral("nope"), QStringLiteral("/StatusNotifierItem"), iface, method));
    EXPECT_FALSE(PeerAddress::methodCall(QStringLiteral(":1.5"), QStringLiteral("StatusNotifierItem"), iface, method));
}

} // namespace
