// The colour-scheme back-end against a stand-in settings portal (python-dbusmock on a private
// session bus, run under dbus-run-session) and a stand-in gsettings tool that keeps its value in
// a file and logs its calls.
#include "platform/appearance/portal_color_scheme.h"
#include "platform/dbus/session_bus.h"
#include "support/child_process.h"
#include "support/wait_until.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
using P = ColorSchemePreference;

bool serviceUp()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value();
}

class MockPortal
{
public:
    // `readCode` is the Python body of Read: it sets `ret` from `args`.
    explicit MockPortal(const QString &readCode)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"), kService, kPath,
                kSettings});
        m_ok = QTest::qWaitFor(serviceUp, 10000);
        if (!m_ok)
            return;
        QDBusMessage m = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"));
        m << kSettings << QStringLiteral("Read") << QStringLiteral("ss") << QStringLiteral("v") << readCode;
        m_ok = QDBusConnection::sessionBus().call(m).type() == QDBusMessage::ReplyMessage;
    }
    ~MockPortal()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
        (void)QTest::qWaitFor([] { return !serviceUp(); }, 5000);
    }
    [[nodiscard]] bool ok() const { return m_ok; }
    void emitChanged(const QString &group, const QString &key, uint value) const
    {
        QDBusMessage m = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
        m << kSettings << QStringLiteral("SettingChanged") << QStringLiteral("ssv")
          << QVariant::fromValue(QVariantList {group, key, QVariant::fromValue(QDBusVariant(value))});
        QDBusConnection::sessionBus().call(m);
    }

private:
    testenv::ChildProcess m_process;
    bool m_ok = false;
};

// A gsettings stand-in: the key's value lives in <dir>/value, "writable" answers <dir>/writable,
// a file <dir>/refuse makes writes fail; every call is appended to <dir>/calls.
class FakeGSettings
{
public:
    FakeGSettings(const QString &value, bool writable)
    {
        write(QStringLiteral("value"), value);
        write(QStringLiteral("writable"), writable ? QStringLiteral("true") : QStringLiteral("false"));
        write(QStringLiteral("gsettings"),
            QStringLiteral("#!/bin/sh\n"
                           "d=$(dirname \"$0\")\n"
                           "echo \"$*\" >> \"$d/calls\"\n"
                           "case \"$1\" in\n"
                           "  writable) cat \"$d/writable\" ;;\n"
                           "  get) echo \"'$(cat \"$d/value\")'\" ;;\n"
                           "  set) if [ -e \"$d/refuse\" ]; then echo 'dconf: permission denied' >&2; exit 1; fi;"
                           " printf %s \"$4\" > \"$d/value\" ;;\n"
                           "esac\n"));
        QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    [[nodiscard]] QString program() const { return m_dir.filePath(QStringLiteral("gsettings")); }
    [[nodiscard]] QString read(const QString &name) const
    {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void write(const QString &name, const QString &text) const
    {
        QFile f(m_dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST(PortalColorScheme, ReadsValuesAsThePortalSendsThem)
{
    struct Case
    {
        QVariant value;
        std::optional<P> expected;
    };
    const Case cases[] = {
        {QVariant(0u), P::NoPreference},
        {QVariant(1u), P::Dark},
        {QVariant(2u), P::Light},
        {QVariant(3u), std::nullopt},
        {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u)))), P::Dark},
        {QVariant(QStringLiteral("dark")), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PortalColorScheme::fromPortalValue(c.value), c.expected) << c.value.typeName();

    EXPECT_EQ(PortalColorScheme::fromGSettingsValue(QStringLiteral("'prefer-dark'\n")), P::Dark);
    EXPECT_EQ(PortalColorScheme::fromGSettingsValue(QStringLiteral("'prefer-light'")), P::Light);
    EXPECT_EQ(PortalColorScheme::fromGSettingsValue(QStringLiteral("'default'")), P::NoPreference);
    EXPECT_EQ(PortalColorScheme::fromGSettingsValue(QStringLiteral("'something-else'")), std::nullopt);
}

TEST(PortalColorScheme, FollowsThePortalAndIgnoresOtherKeys)
{
    // Read answers the way older portals do: a variant inside the variant.
    MockPortal portal(QStringLiteral("ret = dbus.UInt32(1, variant_level=2) if args[1] == 'color-scheme' else 0"));
    ASSERT_TRUE(portal.ok());
    FakeGSettings tool(QStringLiteral("default"), true);
    SessionBus bus {QDBusConnection::sessionBus()};
    PortalColorScheme scheme(bus, tool.program());
    QSignalSpy changed(&scheme, &ColorScheme::changed);
    scheme.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.preference() == P::Dark; }, 10000));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.canChange(); }, 10000));
    EXPECT_TRUE(scheme.description().contains(QLatin1String("portal")));

    portal.emitChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 2);
    portal.emitChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 2);
    portal.emitChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.preference() == P::Light; }, 10000));
    EXPECT_EQ(changed.count(), 2);
    // The same value again is no change.
    portal.emitChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
    portal.emitChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.preference() == P::NoPreference; }, 10000));
    EXPECT_EQ(changed.count(), 3);
    // Without a portal the desktop key was never read.
    EXPECT_FALSE(tool.read(QStringLiteral("calls")).contains(QLatin1String("get ")));
}

TEST(PortalColorScheme, WritesThroughTheDesktopSettingAndReportsRefusal)
{
    MockPortal portal(QStringLiteral("ret = dbus.UInt32(0, variant_level=1)"));
    ASSERT_TRUE(portal.ok());
    FakeGSettings tool(QStringLiteral("default"), true);
    SessionBus bus {QDBusConnection::sessionBus()};
    PortalColorScheme scheme(bus, tool.program());
    scheme.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.canChange(); }, 10000));

    QObject context;
    std::optional<Result<>> outcome;
    scheme.setPreference(P::Dark, &context, [&](Result<> r) { outcome = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
    EXPECT_TRUE(outcome->ok()) << outcome->error().toStdString();
    EXPECT_EQ(scheme.preference(), P::Dark);
    EXPECT_EQ(tool.read(QStringLiteral("value")), QStringLiteral("prefer-dark"));
    EXPECT_TRUE(tool.read(QStringLiteral("calls"))
                    .contains(QLatin1String("set org.gnome.desktop.interface color-scheme prefer-dark\n")));

    // A refused write is a failure with the tool's reason, and the preference stays.
    tool.write(QStringLiteral("refuse"), QStringLiteral("1"));
    outcome.reset();
    scheme.setPreference(P::Light, &context, [&](Result<> r) { outcome = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
    EXPECT_FALSE(outcome->ok());
    EXPECT_TRUE(outcome->error().contains(QLatin1String("permission denied"))) << outcome->error().toStdString();
    EXPECT_EQ(scheme.preference(), P::Dark);

    // A caller that went away is not called back: the write is done and taken in (the preference
    // follows it), and that is all.
    QFile::remove(QFileInfo(tool.program()).dir().filePath(QStringLiteral("refuse")));
    bool called = false;
    {
        QObject gone;
        scheme.setPreference(P::Light, &gone, [&](Result<>) { called = true; });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.preference() == P::Light; }, 10000));
    ASSERT_TRUE(testenv::drainQueued());
    EXPECT_FALSE(called);
}

TEST(PortalColorScheme, WithoutAPortalReadsTheDesktopKeyOnce)
{
    ASSERT_FALSE(serviceUp());
    FakeGSettings tool(QStringLiteral("prefer-light"), true);
    SessionBus bus {QDBusConnection::sessionBus()};
    PortalColorScheme scheme(bus, tool.program());
    scheme.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.preference() == P::Light; }, 10000));
    EXPECT_TRUE(scheme.canChange());
}

TEST(PortalColorScheme, WithoutADesktopSettingWritesFail)
{
    struct Case
    {
        const char *what;
        bool toolPresent;
    };
    for (const Case c : {Case {"read-only key", true}, Case {"no gsettings", false}}) {
        SCOPED_TRACE(c.what);
        FakeGSettings tool(QStringLiteral("prefer-dark"), false);
        SessionBus bus {QDBusConnection::sessionBus()};
        PortalColorScheme scheme(bus, c.toolPresent ? tool.program() : tool.program() + QStringLiteral("-missing"));
        scheme.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.writableKnown(); }, 10000));
        if (c.toolPresent) {
            EXPECT_TRUE(tool.read(QStringLiteral("calls")).contains(QLatin1String("writable")));
        }
        EXPECT_FALSE(scheme.canChange());
        QObject context;
        std::optional<Result<>> outcome;
        scheme.setPreference(P::Dark, &context, [&](Result<> r) { outcome = r; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
        EXPECT_FALSE(outcome->ok());
        EXPECT_EQ(scheme.preference(), P::NoPreference);
        EXPECT_FALSE(tool.read(QStringLiteral("calls")).contains(QLatin1String("set ")));
    }
}
