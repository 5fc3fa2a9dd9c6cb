#include "platform/autostart/login_item.h"
#include "support/test_env.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(XdgAutostartLoginItem, WritesAndRemovesTheDesktopEntry)
{
    const QString config = testenv::freshDir(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    XdgAutostartLoginItem item(QStringLiteral("/opt/My \"Apps\"/velmora"));
    EXPECT_FALSE(item.isEnabled());
    ASSERT_TRUE(item.setEnabled(true).ok());
    EXPECT_TRUE(item.isEnabled());
    const QByteArray entry = testenv::readFile(config + QStringLiteral("/autostart/velmora.desktop"));
    EXPECT_TRUE(entry.contains("Exec=\"/opt/My \\\"Apps\\\"/velmora\"")) << entry.constData();
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    ASSERT_TRUE(item.setEnabled(false).ok());
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.setEnabled(false).ok()); // already off
}

TEST(XdgAutostartLoginItem, HiddenEntryCountsAsOffAndAFailureIsReported)
{
    const QString config = testenv::freshDir(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    testenv::writeFile(config + QStringLiteral("/autostart/velmora.desktop"), "[Desktop Entry]\nHidden=true\n");
    XdgAutostartLoginItem item;
    EXPECT_FALSE(item.isEnabled());
    // The autostart folder is a file: enabling must fail with a message, not claim success.
    const QString blocked = testenv::freshDir(QStringLiteral("blocked"));
    testenv::writeFile(blocked + QStringLiteral("/autostart"), "file");
    qputenv("XDG_CONFIG_HOME", blocked.toUtf8());
    const Result<> r = item.setEnabled(true);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error().isEmpty());
    EXPECT_FALSE(item.isEnabled());
}
