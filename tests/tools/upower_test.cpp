// The UPower reader and the battery monitor against python-dbusmock's upower template on a
// private bus standing in for the system bus. Run by upower_run.sh under dbus-run-session.
#include "core/live_activity.h"
#include "platform/clock/manual_clock.h"
#include "platform/power/upower_power_source.h"
#include "support/wait_until.h"
#include "tools/battery_monitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.UPower");
const QString kPath = QStringLiteral("/org/freedesktop/UPower");
const QString kBattery = QStringLiteral("/org/freedesktop/UPower/devices/BAT0");

using testenv::waitUntil;

// Lets events run for ms (signals that should not come get their chance to).
void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class MockUPower
{
public:
    MockUPower()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"), QStringLiteral("upower"),
                QStringLiteral("-p"), QStringLiteral(R"({"OnBattery": true})")});
        auto *bus = QDBusConnection::systemBus().interface();
        m_ok = bus && waitUntil([bus] { return bus->isServiceRegistered(kService).value(); }, 15000);
    }
    ~MockUPower()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
        auto *bus = QDBusConnection::systemBus().interface();
        waitUntil([bus] { return !bus->isServiceRegistered(kService).value(); });
    }
    [[nodiscard]] bool ok() const { return m_ok; }

    void mock(const QString &method, const QVariantList &args)
    {
        QDBusMessage m
            = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Mock"), method);
        m.setArguments(args);
        const QDBusMessage reply = QDBusConnection::systemBus().call(m);
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }
    // The daemon's OnBattery and the battery's State, sent back to back as the daemon does
    // when the charger comes or goes.
    void setPlug(bool onBattery, uint state)
    {
        QDBusMessage daemon = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        daemon << kService << QStringLiteral("OnBattery") << QVariant::fromValue(QDBusVariant(onBattery));
        QDBusMessage battery = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("SetDeviceProperties"));
        battery << QVariant::fromValue(QDBusObjectPath(kBattery)) << QVariantMap {{QStringLiteral("State"), state}};
        QDBusPendingCall first = QDBusConnection::systemBus().asyncCall(daemon);
        QDBusPendingCall second = QDBusConnection::systemBus().asyncCall(battery);
        first.waitForFinished();
        second.waitForFinished();
        ASSERT_FALSE(first.isError()) << first.error().message().toStdString();
        ASSERT_FALSE(second.isError()) << second.error().message().toStdString();
    }
    void setBattery(const QVariantMap &properties)
    {
        mock(QStringLiteral("SetDeviceProperties"), {QVariant::fromValue(QDBusObjectPath(kBattery)), properties});
    }

private:
    QProcess m_process;
    bool m_ok = false;
};

std::optional<Activity::Battery> flashed(const LiveActivityCenter &center)
{
    const auto shown = center.entry(LiveActivityCenter::Source::flash);
    if (!shown)
        return std::nullopt;
    return std::get<Activity::Battery>(*shown);
}

} // namespace

TEST(UPowerBattery, AddChangeUnplugRemoveOneChangePerBurst)
{
    MockUPower upower;
    ASSERT_TRUE(upower.ok());
    ASSERT_TRUE(UPowerPowerSource::isAvailable(QDBusConnection::systemBus()));

    UPowerPowerSource source(QDBusConnection::systemBus());
    ManualClock clock;
    LiveActivityCenter center(clock);
    BatteryMonitor monitor(source, center);
    int changes = 0;
    QObject::connect(&source, &PowerSource::changed, [&] { ++changes; });
    monitor.start();
    ASSERT_TRUE(waitUntil([&] { return source.reads() >= 1; }));
    EXPECT_EQ(changes, 0) << "no battery yet: nothing to announce";
    EXPECT_FALSE(monitor.hasBattery());

    // A battery appears: its first read is the initial one and never flashes.
    upower.mock(QStringLiteral("AddDischargingBattery"),
        {QStringLiteral("BAT0"), QStringLiteral("Test battery"), 50.0, qint64(3600)});
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
    EXPECT_TRUE(monitor.hasBattery());
    EXPECT_EQ(monitor.percent(), 50);
    EXPECT_FALSE(monitor.isPluggedIn());
    EXPECT_EQ(monitor.minutesRemaining(), 60);
    EXPECT_FALSE(flashed(center));

    // Two properties change (one signal each): one read, one low-battery flash.
    upower.setBattery({{QStringLiteral("Percentage"), 19.4}, {QStringLiteral("TimeToEmpty"), qint64(1200)}});
    ASSERT_TRUE(waitUntil([&] { return changes == 2; }));
    pump(300);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(monitor.percent(), 19);
    EXPECT_EQ(monitor.minutesRemaining(), 20);
    EXPECT_EQ(flashed(center), (Activity::Battery {19, false}));
    clock.advance(10000);

    // Plugging in: the daemon's OnBattery, then the battery's State, on two objects; the
    // in-between "plugged in, not charging" state is never published.
    const int reads = source.reads();
    upower.setPlug(false, 1);
    ASSERT_TRUE(waitUntil([&] { return changes == 3; }));
    pump(300);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(source.reads(), reads + 1);
    EXPECT_TRUE(monitor.isPluggedIn());
    EXPECT_TRUE(monitor.isCharging());
    EXPECT_EQ(flashed(center), (Activity::Battery {19, true}));
    clock.advance(10000);

    // The battery goes: no battery, no flash.
    upower.mock(QStringLiteral("RemoveDevice"), {QVariant::fromValue(QDBusObjectPath(kBattery))});
    ASSERT_TRUE(waitUntil([&] { return changes == 4; }));
    EXPECT_FALSE(source.battery());
    EXPECT_FALSE(monitor.hasBattery());
    EXPECT_FALSE(flashed(center));
}

TEST(UPowerBattery, NotThereMeansTheKernelFolder)
{
    // Without the mock, nothing owns or can start the name on this private bus.
    EXPECT_FALSE(UPowerPowerSource::isAvailable(QDBusConnection::systemBus()));
    EXPECT_FALSE(UPowerPowerSource::isAvailable(QDBusConnection(QStringLiteral("never connected"))));
}
